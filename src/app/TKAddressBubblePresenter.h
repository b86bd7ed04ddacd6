#pragma once
// Pops the address bubble over the passenger on the home page when the current-address
// service has a new address: the map facade's part of that service, registered at start-up.
#include <memory>

#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"

class TKAddressBubblePresenter : public TKCurrentAddressDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit TKAddressBubblePresenter(Passkey) {}
    static std::shared_ptr<TKAddressBubblePresenter> create();

    // Makes the one presenter the service's delegate (kept for the process).
    static void install();

    TKMapState currentAddressMapState() override;
    void currentAddressShowBubble(bool launchTiming) override;
};

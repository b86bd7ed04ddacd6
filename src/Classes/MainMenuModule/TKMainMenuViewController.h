#pragma once
// The home page. So far it stands only for what the map asks of it: it is the map's delegate
// while it exists, and it declares no order (23) on the idle map (10). The page itself comes
// with the ordering screens.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/TuKaKit/LocationMapService/TKModifyCurrentAddressDelegate.h"

class TKMainMenuViewController : public TKModifyCurrentAddressDelegate,
                                 public std::enable_shared_from_this<TKMainMenuViewController> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Makes itself the delegate of the map.
    static std::shared_ptr<TKMainMenuViewController> create();
    explicit TKMainMenuViewController(Passkey) {}
    ~TKMainMenuViewController() override;

    std::int32_t getOrderType() const { return 23; }
    std::int32_t getCommonState() const { return 10; }

    void modifyAddressClicked() override;
    void modifyRecordTextClicked() override;
    void pushDriverPage(const std::string& driverId) override;
};

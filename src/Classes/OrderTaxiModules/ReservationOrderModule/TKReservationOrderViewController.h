#pragma once
// The reservation form. So far only the pair it declares to the map: a reservation (22) on the
// idle map (10). The form itself comes with the ordering screens.
#include <cstdint>
#include <memory>

class TKReservationOrderViewController {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKReservationOrderViewController> create() {
        return std::make_shared<TKReservationOrderViewController>(Passkey{});
    }
    explicit TKReservationOrderViewController(Passkey) {}

    std::int32_t getOrderType() const { return 22; }
    std::int32_t getCommonState() const { return 10; }
};

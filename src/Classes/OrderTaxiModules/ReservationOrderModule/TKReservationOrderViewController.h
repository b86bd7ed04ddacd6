#pragma once
// The reservation page: a small stand-in until the page is built. It declares its pair to the
// map: a reservation (22) on the idle map (10).
#include <cstdint>
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKReservationOrderViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKReservationOrderViewController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {}) {
        return std::make_shared<TKReservationOrderViewController>(Passkey{}, std::move(superView),
                                                                 std::move(navigationController));
    }
    TKReservationOrderViewController(Passkey key, plat::ViewPtr superView,
                                     std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

    void viewWillAppearTK(bool animated) override {
        TKOrderViewController::viewWillAppearTK(animated);
        setBackButton();
    }

    std::int32_t getOrderType() const override { return 22; }
    std::int32_t getCommonState() const override { return 10; }
};

#pragma once
// a small stand-in until the page is built: the wait for the taxi of a real-time order. It
// takes the order from the shared state and only declares its order type and map state.
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKRealTimeWaitTaxiViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKRealTimeWaitTaxiViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKRealTimeWaitTaxiViewController(Passkey key, plat::ViewPtr superView,
                                     std::weak_ptr<plat::NavigationController> navigationController);

    std::int32_t getOrderType() const override { return 20; }
    std::int32_t getCommonState() const override { return 15; }
};

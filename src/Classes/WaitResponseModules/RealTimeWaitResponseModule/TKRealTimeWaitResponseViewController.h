#pragma once
// The real-time wait for drivers' responses: a small stand-in until the page is built.
#include <cstdint>
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKRealTimeWaitResponseViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKRealTimeWaitResponseViewController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {}) {
        return std::make_shared<TKRealTimeWaitResponseViewController>(Passkey{}, std::move(superView), std::move(navigationController));
    }
    TKRealTimeWaitResponseViewController(Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

    std::int32_t orderType() const { return orderType_; }
    void setOrderType(std::int32_t v) { orderType_ = v; }

    std::int32_t getOrderType() const override { return orderType_; }
    std::int32_t getCommonState() const override { return 13; }

private:
    std::int32_t orderType_ = 20;
};

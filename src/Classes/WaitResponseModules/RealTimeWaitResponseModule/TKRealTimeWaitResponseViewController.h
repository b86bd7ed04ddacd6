#pragma once
// The page that follows a sent real-time order while drivers answer: a small stand-in until the
// page is built. It keeps what its creator hands it and declares the order to the map.
#include <cstdint>
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKRealTimeWaitResponseViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKRealTimeWaitResponseViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController);
    TKRealTimeWaitResponseViewController(Passkey key, plat::ViewPtr superView,
                                         std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

    // 20 a voice order, 21 an order with a destination.
    std::int32_t getOrderType() const override { return orderType_; }
    std::int32_t getCommonState() const override { return 13; }

    std::int32_t orderType() const { return orderType_; }
    void setOrderType(std::int32_t v) { orderType_ = v; }
    bool innerTextCall() const { return innerTextCall_; }
    void setTextCall(bool v) { innerTextCall_ = v; }
    bool innerSlideCall() const { return innerSlideCall_; }
    void setSlideCall(bool v) { innerSlideCall_ = v; }
    std::int32_t currentTip() const { return currentTip_; }
    // Also the shared state's tip.
    void setCurrentTip(std::int32_t tip);

private:
    std::int32_t orderType_ = 20;
    bool innerTextCall_ = false;
    bool innerSlideCall_ = false;
    std::int32_t currentTip_ = 0;
};

#pragma once
// a small stand-in until the page is built: the resend screen of a real-time order nobody took.
// It keeps what the waiting page hands it and declares its order type and map state.
#include <cstdint>
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKWaitResponseRetryViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKWaitResponseRetryViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKWaitResponseRetryViewController(Passkey key, plat::ViewPtr superView,
                                      std::weak_ptr<plat::NavigationController> navigationController);

    void setOrderType(std::int32_t v) { orderType_ = v; }
    void setTextCall(bool v) { innerTextCall_ = v; }
    void setSlideCall(bool v) { innerSlideCall_ = v; }
    bool innerTextCall() const { return innerTextCall_; }
    bool innerSlideCall() const { return innerSlideCall_; }
    std::int32_t orderType() const { return orderType_; }

    std::int32_t getOrderType() const override { return orderType_; }
    std::int32_t getCommonState() const override { return 14; }

private:
    std::int32_t orderType_ = 20;
    bool innerTextCall_ = false;
    bool innerSlideCall_ = false;
};

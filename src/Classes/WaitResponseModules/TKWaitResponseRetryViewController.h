#pragma once
// The resend screen of a real-time order nobody took: the tip panel, whose "重发" sends the same
// order again with the tip chosen and returns to the waiting page for a fresh countdown, and the
// bar's "取消订单", which gives up and returns to the home page (the order is left to run out on
// the server). Main thread only.
#include <cstdint>
#include <memory>

#include "Classes/OrderTaxiModules/View/TKTipView.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKWaitResponseRetryViewController : public TKOrderViewController, public TKTipViewDelegate {
public:
    static constexpr const char* kTitle = "重发订单";

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKWaitResponseRetryViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKWaitResponseRetryViewController(Passkey key, plat::ViewPtr superView,
                                      std::weak_ptr<plat::NavigationController> navigationController);

    // Copied from the waiting page before the push.
    void setOrderType(TKOrderType v) { orderType_ = v; }
    void setTextCall(bool v) { innerTextCall_ = v; }
    void setSlideCall(bool v) { innerSlideCall_ = v; }
    bool innerTextCall() const { return innerTextCall_; }
    bool innerSlideCall() const { return innerSlideCall_; }
    TKOrderType orderType() const { return orderType_; }

    TKOrderType getOrderType() const override { return orderType_; }
    TKMapState getCommonState() const override { return TKMapState::Resend; }
    void viewWillAppearTK(bool animated) override;

    // No request: back to the home page.
    void cancelButtonClicked(plat::Control& sender);
    // Resends with the amount at the slider's index.
    void tipViewSenderClicked(TKTipView& tipView, int selected) override;
    void tkApiAccessReCallModel(TKApiAccess& api, Ptr<TKRequestModel> model) override;

    std::shared_ptr<TKTipView> tipView() const { return std::dynamic_pointer_cast<TKTipView>(bottomView()); }

private:
    std::shared_ptr<TKWaitResponseRetryViewController> self() {
        return std::static_pointer_cast<TKWaitResponseRetryViewController>(shared_from_this());
    }

    TKOrderType orderType_ = TKOrderType::RealTimeVoice;
    bool innerTextCall_ = false;
    bool innerSlideCall_ = false;
};

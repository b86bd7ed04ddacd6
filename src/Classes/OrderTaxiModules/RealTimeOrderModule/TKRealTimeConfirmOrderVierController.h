#pragma once
// The confirm page of a real-time order, the last page before the order reaches the server.
// The home page pushes it after a voice call (no destination), a text call or a slide call onto
// a saved address (with one). Its panel is the tip selector; on send it fixes the tip, checks
// the city, the position and the login, waits up to 11 ticks of the home page's tick for the
// current address, keeps a local copy of the order for crash recovery, sends it, and on success
// goes on to the page that waits for drivers.
//
// Making the page marks an order as being made (the shared state's isOrdering); only going back
// clears it. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewControllerDelegate.h"
#include "Classes/OrderTaxiModules/View/TKTipView.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKRealTimeConfirmOrderVierController : public TKOrderViewController,
                                             public TKTipViewDelegate,
                                             public TKLoginViewControllerDelegate {
public:
    static constexpr const char* kTitle = "确认叫车";
    static constexpr const char* kSendingText = "正在发送订单";
    static constexpr const char* kNoAddressText = "似乎不知道您的位置，请稍等再试试看~";
    static constexpr int kMaxWaitCurrentPosCount = 11;  // ticks
    static constexpr int kLoginEnterType = 4;
    static constexpr double kSendDelayAfterLogin = 0.5;

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKRealTimeConfirmOrderVierController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKRealTimeConfirmOrderVierController(Passkey key, plat::ViewPtr superView,
                                         std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}
    ~TKRealTimeConfirmOrderVierController() override;

    // ---- set by the home page, in this order, before the push ----
    // The destination (nil for a voice call); also the shared state's commonAddressOrderModel.
    void setModel(std::shared_ptr<TKAddressModel> model);
    void setTextCall(bool textCall);
    void setSlideCall(bool slideCall);

    // 21 and 12 with a destination, 20 and 11 without.
    TKOrderType getOrderType() const override {
        return innerAddrRecommendModel_ ? TKOrderType::RealTimeText : TKOrderType::RealTimeVoice;
    }
    TKMapState getCommonState() const override {
        return innerAddrRecommendModel_ ? TKMapState::ConfirmText : TKMapState::ConfirmVoice;
    }

    void viewWillAppearTK(bool animated) override;
    void viewDidAppearTK(bool animated) override;
    void viewWillDisappearTK(bool animated) override;
    void backButtonClicked(plat::Control& sender) override;

    void tipViewSenderClicked(TKTipView& tipView, int index) override;
    bool shouldUsePollingTimer() const override { return shouldUsePollingCurrentPos_; }
    void polling() override;
    void loginViewControllerSuccessed(TKLoginViewController& login, int loginEnterType) override;
    void tkApiAccessNewOrderModel(TKApiAccess& access, Ptr<TKOrderModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    // Writes the local copy of the order, then sends it; nothing while a send is under way.
    void sendOrder();
    // Starts or stops the wait for the current address; the count starts again at 0.
    void enablePolling(bool enable);

    // ---- fields ----
    const std::shared_ptr<TKAddressModel>& innerAddrRecommendModel() const { return innerAddrRecommendModel_; }
    void setInnerAddrRecommendModel(std::shared_ptr<TKAddressModel> v) { innerAddrRecommendModel_ = std::move(v); }
    bool innerTextCall() const { return innerTextCall_; }
    bool innerSlideCall() const { return innerSlideCall_; }
    const std::shared_ptr<TKApiAccess>& realOrderApiAccess() const { return realOrderApiAccess_; }
    bool hasReverseGeoCoding() const { return hasReverseGeoCoding_; }
    bool shouldUsePollingCurrentPos() const { return shouldUsePollingCurrentPos_; }
    int waitCurrentPosCount() const { return waitCurrentPosCount_; }
    std::shared_ptr<TKTipView> tipView() const { return std::dynamic_pointer_cast<TKTipView>(bottomView()); }

private:
    // "vc_" for a voice call, "tc_" for a text call, "sc_" for a slide call, before the name.
    std::string callEvent(const char* name) const;
    void presentLogin();

    std::shared_ptr<TKAddressModel> innerAddrRecommendModel_;
    bool innerTextCall_ = false;
    bool innerSlideCall_ = false;
    std::shared_ptr<TKApiAccess> realOrderApiAccess_;
    bool hasReverseGeoCoding_ = false;
    bool shouldUsePollingCurrentPos_ = false;
    int waitCurrentPosCount_ = 0;
    bool orderUnderWay_ = false;
};

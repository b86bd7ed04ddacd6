#pragma once
// The page shown once a driver has taken a real-time order, until the passenger is aboard or
// ends the order: the driver's card under the bar, the taxi on the map with its distance and
// minutes, the arrival tip (once per page), the "我已上车" panel and the share tip. It polls the
// order status every coor_interval ticks of the home page's one-second tick, and at once on
// every appearance. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "Classes/MoreModules/View/TKShareTipView.h"
#include "Classes/WaitTaxiModules/TKWaitTaxiBaseViewController.h"
#include "Classes/WaitTaxiModules/View/TKDriverInfoView.h"
#include "Classes/WaitTaxiModules/View/TKRealTimeWaitTaxiBottomView.h"

class TKSnsContentModel;

class TKRealTimeWaitTaxiViewController : public TKWaitTaxiBaseViewController,
                                         public TKRealTimeWaitTaxiBottomViewDelegate,
                                         public PullableViewDelegate {
public:
    static constexpr const char* kTitle = "等待接驾";
    static constexpr int kStatusWaitSeconds = 98;
    static constexpr double kShareTipDelay = 3.0;
    static constexpr double kTipRetractDelay = 600.0;
    // Distances in km.
    static constexpr double kShortDistance = 0.201;
    static constexpr double kRealDistanceFloor = 0.15;

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKRealTimeWaitTaxiViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController);
    TKRealTimeWaitTaxiViewController(Passkey key, plat::ViewPtr superView,
                                     std::weak_ptr<plat::NavigationController> navigationController);
    ~TKRealTimeWaitTaxiViewController() override;

    std::int32_t getOrderType() const override { return 20; }
    std::int32_t getCommonState() const override { return 15; }
    bool shouldUsePollingTimer() const override { return true; }
    void polling() override;
    void viewWillAppearTK(bool animated) override;
    void viewDidAppearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;

    // Replies.
    void tkApiAccessGetOrderStatusModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override;
    void tkApiAccessOrderStatusPosModel(TKApiAccess& api, Ptr<TKOrderStatusPosModel> model) override;
    void tkApiAccessSnsContentModel(TKApiAccess& api, Ptr<TKSnsContentModel> model) override;
    bool answersSnsContentModel() const override { return true; }
    // Silent but for the share content (21) and the travel time (31).
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    void realTimeWaitTaxiBottomViewConfirmBoard(TKRealTimeWaitTaxiBottomView& view) override;
    void finishOrder(plat::Control& sender);
    void handleDrag(plat::GestureRecognizer& recognizer);

    // The share tip.
    void createShareView();
    void removeShareView();
    void popShareTip();
    void initPop();
    void pushTip();
    void removeTip();
    void pullableViewDidChangeState(PullableView& view, bool opened) override;

    void popArriveTip();
    // The driver card's frame, hidden (under the bar) or shown.
    plat::Rect frameOfOptionView(bool hidden) const;
    void createDriverInfoView();
    void removeDriverInfoView();
    void createStatusBar();
    void removeStatusBar();
    void getSnsConfig();

    // ---- state ----
    bool hasDrop() const { return hasDrop_; }
    bool isShortDistance() const { return isShortDistance_; }
    bool isNeedPopTip() const { return isNeedPopTip_; }
    bool isPopArrive() const { return isPopArrive_; }
    bool isPopShare() const { return isPopShare_; }
    bool isAppear() const { return isAppear_; }
    bool isFirst() const { return isFirst_; }
    int tickCount() const { return tickCount_; }
    const std::shared_ptr<TKDriverInfoView>& driverInfoView() const { return driverInfoView_; }
    const std::shared_ptr<TKShareTipView>& shareTipView() const { return shareTipView_; }
    const std::shared_ptr<TKSnsContentModel>& snsContentModel() const { return snsContentModel_; }
    const plat::ViewPtr& statusBar() const { return statusBar_; }

protected:
    std::shared_ptr<TKSnsContentModel> shareContent() const override { return snsContentModel_; }

private:
    std::shared_ptr<TKRealTimeWaitTaxiViewController> self();
    bool isIOS7() const;

    bool hasDrop_ = false;
    bool isShortDistance_ = false;
    bool isNeedPopTip_ = false;
    bool isPopArrive_ = false;
    bool isPopShare_ = false;
    bool isAppear_ = false;
    bool isFirst_ = false;
    int tickCount_ = 0;
    std::shared_ptr<TKDriverInfoView> driverInfoView_;
    std::shared_ptr<TKShareTipView> shareTipView_;
    std::shared_ptr<TKSnsContentModel> snsContentModel_;
    plat::ViewPtr statusBar_;
};

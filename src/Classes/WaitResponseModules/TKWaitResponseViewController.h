#pragma once
// Base of the pages that wait for a driver to take a freshly sent order: the bar's "取消订单"
// with its confirmation, the tip panel on which the passenger can only raise the tip, the
// replies that reveal that a driver took the order first (then on to the wait for the taxi),
// and the network text of the waiting HUD. Counting, polling and the next page are the
// subclasses' (see the hooks). While the passenger's cancel is under way the page neither polls
// nor acts on a status: the cancel's answer decides. Under its own resend screen the page still
// follows its order: a driver taking it, or its end, leads on from there. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/OrderTaxiModules/View/TKTipView.h"
#include "Classes/TuKaKit/CommonView/TKAlertViewDelegate.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "platform/foundation/NotificationCenter.h"

class TKWaitResponseViewController : public TKOrderViewController,
                                     public TKTipViewDelegate,
                                     public TKAlertViewDelegate {
public:
    // The panel's lowest points hold its confirm button, kept below the screen edge until the
    // tip is moved.
    static constexpr float kConfirmButtonHeight = 55;
    static constexpr const char* kTakenBeforeRaiseText = "师傅接的是你本次加价前的订单~";
    static constexpr const char* kTakenBeforeCancelText =
        "刚刚有司机抢单，订单取消失败；如您已无需用车，记得联系司机协商哦～";
    // What a reply model says when the server sent no message.
    static constexpr const char* kReplyBusyText = "系统忙碌中";

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKWaitResponseViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKWaitResponseViewController(Passkey key, plat::ViewPtr superView,
                                 std::weak_ptr<plat::NavigationController> navigationController);

    void viewWillAppearTK(bool animated) override;
    // Pushes the next page held back while the resend screen slid in.
    void viewDidDisappearTK(bool keepBarItems) override;
    plat::Rect getBottomFrame() const;
    // Moved down by the confirm button's height while it is hidden.
    void setBottomViewFrame(const plat::Rect& frame) override;
    // The chosen index becomes the floor; the confirm button goes at once.
    void setInnerSelectedIndexAndHide();
    // Amount in yuan; called before the page appears, and again when a resend screen returns.
    virtual void setCurrentTip(std::int32_t tip);
    // The tip (yuan) the order was sent or last raised with.
    std::int32_t currentTip() const { return currentTip_; }
    void hideConfirmButton(bool animated);
    std::shared_ptr<TKTipListModel> getOrderTipListModel() const;
    // "网络弱 努力更新中" when not reachable, else "订单状态更新中~".
    static std::string getTextForNetworkStatus(unsigned status);
    // The configured poll interval in ticks; one below 1 falls back to the default.
    static std::int32_t pollInterval();
    // A resend screen's successful resend: the taxis light up again, the waiting page below
    // takes the tip resent as its floor, and the resend screen goes.
    static void resumeWaitingBelow(TKOrderViewController& resendPage, std::int32_t tip);

    // ---- hooks of the subclasses ----
    virtual std::optional<std::string> getOrderCityName() const { return std::nullopt; }
    virtual std::optional<std::string> getOid() const { return std::nullopt; }
    virtual void saveTipWithIndex(std::int32_t) {}
    virtual void saveOrderStatus(const std::shared_ptr<TKOrderStatusModel>&) {}
    // Answers true when it stayed (in the background).
    virtual bool pushWaitTaxiIfForegroundWithStatusModel(const std::shared_ptr<TKOrderStatusModel>&) { return true; }
    // The final phase of the wait.
    virtual bool checkTimeout() const { return false; }
    // The resend screen this page pushes when nobody takes the order.
    virtual bool isOwnResendScreen(const TKOrderViewController&) const { return false; }

    // ---- events ----
    void tipViewChangedTip(TKTipView& tipView, std::int32_t selected) override;
    void tipViewSenderClicked(TKTipView& tipView, std::int32_t selected) override;
    void cancelOrder(plat::Control& sender);
    std::optional<bool> alertView(TKAlertView& alertView, int clickedIndex) override;
    void tkApiAccessChangeTipModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override;
    void tkApiAccessCancelOrderModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& api, const std::optional<plat::HttpError>& error,
                                          int type) override;
    void reachabilityChanged(const plat::Notification& notification);

    // ---- fields ----
    std::int32_t innerCurrentSelectIndex() const { return innerCurrentSelectIndex_; }
    bool showConfirmButton() const { return showConfirmButton_; }
    std::int32_t selectedIndex() const { return selectedIndex_; }
    bool hasNofityRecallOrder() const { return hasNofityRecallOrder_; }
    // The passenger's cancel has been sent and not yet answered.
    bool cancelUnderWay() const { return cancelUnderWay_; }
    void setHasNofityRecallOrder(bool v) { hasNofityRecallOrder_ = v; }
    std::shared_ptr<TKTipView> tipView() const { return std::dynamic_pointer_cast<TKTipView>(bottomView()); }

protected:
    // The rest of initWithSuperView:navigationController:, once the page is owned.
    void observeReachability();
    bool isTop();
    // The page's own resend screen is on top, right above it (also while it slides in).
    bool coveredByOwnResendScreen() const;
    // Pushes the order's next page over this one; from under its own resend screen, the resend
    // screen goes first (once it has finished sliding in): the order is no longer to resend.
    void pushNextPage(const std::shared_ptr<TKOrderViewController>& next);
    // The server says the order is over: nothing of it is kept and the order flow ends at home.
    void endOrderFlow();
    // A status reply saying the order is over: home, in the foreground.
    void orderEnded();
    // The stored status says a driver holds the order (1 to 3).
    static bool driverHoldsOrder();
    static bool inBackground();
    // The resend suggestion, once per appearance.
    void scheduleRecallOnce();
    std::shared_ptr<TKWaitResponseViewController> self() {
        return std::static_pointer_cast<TKWaitResponseViewController>(shared_from_this());
    }

private:
    // A driver took the order before the raise or the cancel: his message, then on.
    void takenFirst(const std::shared_ptr<TKOrderStatusModel>& model, const char* fallback);

    std::int32_t innerCurrentSelectIndex_ = 0;
    bool showConfirmButton_ = false;
    std::int32_t selectedIndex_ = 0;
    std::int32_t currentTip_ = 0;
    bool hasNofityRecallOrder_ = false;
    bool cancelUnderWay_ = false;
    std::shared_ptr<TKOrderViewController> nextPage_;
    plat::ObserverToken reachabilityObserver_;
};

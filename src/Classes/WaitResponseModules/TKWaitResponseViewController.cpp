/*
 * Backs the shared waiting page: the tip panel with its hidden confirm button, the cancel
 * confirmation, and the replies to tip raises and cancels. The panel's floor,
 * innerCurrentSelectIndex_, and the live selection, selectedIndex_, decide whether the confirm
 * button shows. setBottomViewFrame shifts the panel by the button height whenever
 * showConfirmButton_ is false. A cancel sets cancelUnderWay_ until its reply or failure arrives. A
 * next page that must wait for the resend screen to finish sliding is kept in nextPage_ and pushed
 * from viewDidDisappearTK. Ending the flow drops requests, clears the stored order id and returns
 * to root.
 */
#include "Classes/WaitResponseModules/TKWaitResponseViewController.h"

#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"

namespace {
// Failure type that tkApiAccessFailWithErrorWithType handles as the failed cancel request.
constexpr int kCancelType = 20;
// Failure type handled as the failed tip change: only the HUD goes.
constexpr int kChangeTipType = 37;
// Duration passed to ViewAnimation::animate for every confirm-button slide.
constexpr double kSlide = 0.3;
}  // namespace

std::shared_ptr<TKWaitResponseViewController> TKWaitResponseViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKWaitResponseViewController>(Passkey{}, std::move(superView),
                                                               std::move(navigationController));
    // The observer captures a weak_ptr from shared_from_this, so it can only be registered after
    // make_shared, not in the constructor.
    page->observeReachability();
    return page;
}

TKWaitResponseViewController::TKWaitResponseViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

void TKWaitResponseViewController::observeReachability() {
    // Weak capture: the notification center must not keep a popped page alive, and a dead page
    // ignores the notification.
    std::weak_ptr<TKWaitResponseViewController> weak = self();
    reachabilityObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::kReachabilityChangedNotification, [weak](const plat::Notification& n) {
            if (auto page = weak.lock()) page->reachabilityChanged(n);
        });
}

void TKWaitResponseViewController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    setLeftButton(nullptr);
    auto cancel = setRightButtonTitle("取消订单", 85);
    cancel->addTarget(self(), &TKWaitResponseViewController::cancelOrder, plat::control::TouchUpInside);
    setTitle("等待抢单");
    // Reset on every appearance so scheduleRecallOnce can register the recall notification once
    // per appearance.
    hasNofityRecallOrder_ = false;
    // The panel is built only once; later appearances keep it, with its floor and selection.
    if (!bottomView()) {
        auto panel = TKTipView::create(getBottomFrame());
        panel->setModel(getOrderTipListModel(), 0);
        panel->setDelegate(std::weak_ptr<TKTipViewDelegate>(self()));
        panel->setConfirmButtonTitle("确定");
        if (superView()) superView()->addSubview(panel);
        setBottomView(panel);
        // A floor of 0 leaves every index enabled; from 1 up, the panel is told the floor set by
        // setCurrentTip or a successful raise.
        if (innerCurrentSelectIndex_ >= 1) panel->setDisableMaxIndex(innerCurrentSelectIndex_);
    }
    if (!apiAccess()) createApiAccess();
}

void TKWaitResponseViewController::viewDidDisappearTK(bool keepBarItems) {
    TKOrderViewController::viewDidDisappearTK(keepBarItems);
    // The pending page is taken out so it is pushed at most once.
    auto next = std::move(nextPage_);
    nextPage_.reset();
    // Nothing is pending, or the page is already leaving; either way nothing is pushed.
    if (!next || hasBegunToLeave()) return;
    // The resend screen has slid in: now it can go, and the next page come.
    std::weak_ptr<TKWaitResponseViewController> weak = self();
    // After the deferral the page may be gone or leaving, so both are checked again inside the
    // block.
    plat::RunLoop::main().performAfter(0, [weak, next] {
        auto page = weak.lock();
        auto stack = page ? page->navigationBarTK() : nullptr;
        if (!stack || page->hasBegunToLeave()) return;
        // The resend screen is popped only if it is still right above this page; otherwise the
        // next page is simply pushed.
        if (page->coveredByOwnResendScreen()) stack->popViewControllerAnimated(true);
        stack->pushViewController(next, true, page);
    }, this);
}

std::shared_ptr<TKTipListModel> TKWaitResponseViewController::getOrderTipListModel() const {
    // Without a city name from the subclass hook, the lookup uses nullopt.
    return TKGlobalSetting::sharedInstance()->getCityModelByCityName(getOrderCityName());
}

plat::Rect TKWaitResponseViewController::getBottomFrame() const {
    // The panel height comes from the city's tip list, and pointOfBottomView places that size at
    // the bottom of the page.
    const plat::Size size = TKTipView::sizeByModel(getOrderTipListModel());
    return {pointOfBottomView(size), size};
}

void TKWaitResponseViewController::setBottomViewFrame(const plat::Rect& frame) {
    plat::Rect moved = frame;
    // Example: a panel frame at y 400 is set at y 455 while the button is hidden, which keeps the
    // 55-point confirm strip below the screen edge.
    if (!showConfirmButton_) moved.origin.y += kConfirmButtonHeight;
    TKOrderViewController::setBottomViewFrame(moved);
}

void TKWaitResponseViewController::setInnerSelectedIndexAndHide() {
    // The current selection becomes the floor, so moving the slider back to it later hides the
    // button again.
    innerCurrentSelectIndex_ = selectedIndex_;
    if (auto panel = tipView()) panel->setDisableMaxIndex(innerCurrentSelectIndex_);
    hideConfirmButton(false);
}

void TKWaitResponseViewController::setCurrentTip(std::int32_t tip) {
    currentTip_ = tip;
    auto list = getOrderTipListModel();
    // With no tip list the selection becomes -1; otherwise it is whatever getIndexForTip gives for
    // the amount.
    selectedIndex_ = list ? list->getIndexForTip(tip) : -1;
    setInnerSelectedIndexAndHide();
}

void TKWaitResponseViewController::hideConfirmButton(bool animated) {
    // Already hidden: nothing to move, so repeated calls don't re-animate.
    if (!showConfirmButton_) return;
    showConfirmButton_ = false;
    const plat::Rect frame = getBottomFrame();
    // showConfirmButton_ is already false here, so setBottomViewFrame pushes the frame down by the
    // button height.
    if (!animated) return setBottomViewFrame(frame);
    std::weak_ptr<TKWaitResponseViewController> weak = self();
    plat::ViewAnimation::animate(kSlide, [weak, frame] {
        if (auto page = weak.lock()) page->setBottomViewFrame(frame);
    });
}

void TKWaitResponseViewController::tipViewChangedTip(TKTipView&, std::int32_t selected) {
    selectedIndex_ = selected;
    // Returning to the floor hides the button instead of showing it.
    if (selected == innerCurrentSelectIndex_) return hideConfirmButton(true);
    // Set before the animation so setBottomViewFrame leaves the frame unshifted and the button
    // rises into view.
    showConfirmButton_ = true;
    const plat::Rect frame = getBottomFrame();
    std::weak_ptr<TKWaitResponseViewController> weak = self();
    plat::ViewAnimation::animate(kSlide, [weak, frame] {
        if (auto page = weak.lock()) page->setBottomViewFrame(frame);
    });
}

void TKWaitResponseViewController::tipViewSenderClicked(TKTipView&, std::int32_t selected) {
    // With the selection still on the floor there is nothing to raise, so no request is sent.
    if (selectedIndex_ == innerCurrentSelectIndex_) return;
    // The amount is looked up by index in the order's city, not the app's current city.
    const std::int32_t tip = TKGlobalSetting::sharedInstance()->getTipByIndex(selected, getOrderCityName());
    createProgressHUD("努力加小费中~");
    TukAnalytics::didEvent("wr_change_tip");
    if (!apiAccess()) createApiAccess();
    apiAccess()->changeTip(tip, getOid());
}

void TKWaitResponseViewController::tkApiAccessChangeTipModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) {
    removeProgressHUD();
    // What the passenger is told belongs to the page on top: under another page it would
    // speak over that page.
    const bool top = isTop();
    // On success the selection becomes the new floor and is saved through the subclass hook.
    if (model && model->isValid()) {
        setInnerSelectedIndexAndHide();
        saveTipWithIndex(selectedIndex_);
        hideConfirmButton(true);
        if (top) PromptCenter::sharedInstance()->addType(0, "加小费成功");
    } else if (model && model->errorCode() == 1002 && model->driver()) {
        takenFirst(model, kTakenBeforeRaiseText);
    } else if (top) {
        showErrorModel(model, true);
    }
}

void TKWaitResponseViewController::cancelOrder(plat::Control&) {
    AudioManager::sharedInstance()->startPlayAudioFile("sfx_click");
    TukAnalytics::didEvent("wr_order_cancel");
    // Index 0, the "不取消" button, is set as the escape index only when the alert was actually
    // shown.
    if (TKAlertView::showWithTitle("", "确定要取消订单？", std::weak_ptr<TKAlertViewDelegate>(self()), "不取消", "确定取消"))
        TKAlertView::setEscapeIndex(0);
}

std::optional<bool> TKWaitResponseViewController::alertView(TKAlertView&, int clickedIndex) {
    auto stack = navigationBarTK();
    // Index 1 is "确定取消". A page that is no longer on top ignores it, so an alert answered late
    // doesn't cancel an order another page now follows.
    if (clickedIndex == 1 && stack && stack->isTopViewController(shared_from_this())) {
        TukAnalytics::didEvent("wr_order_confirm_cancel");
        // Set before the request so polling and status handling stop at once.
        cancelUnderWay_ = true;
        if (!apiAccess()) createApiAccess();
        apiAccess()->cancelOrderByToken(TKGlobalSetting::sharedInstance()->getPassengerUserToken(), getOid(), 1);
        // Made now, the indicator would land on the alert's own window, which closes on return.
        std::weak_ptr<TKWaitResponseViewController> weak = self();
        // Checking cancelUnderWay_ stops a HUD from opening after a reply or failure arrived
        // first, since nothing would remove that HUD.
        plat::RunLoop::main().performAfter(0, [weak] {
            auto page = weak.lock();
            if (page && page->cancelUnderWay_ && page->isTop()) page->createProgressHUD("订单状态更新中");
        }, this);
    }
    // Every button index gets true.
    return true;
}

void TKWaitResponseViewController::tkApiAccessCancelOrderModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) {
    removeProgressHUD();
    // Whatever the answer, the page waits no more for it: home, on to the driver, or waiting again.
    cancelUnderWay_ = false;
    if (model && model->isValid()) {
        PromptCenter::sharedInstance()->addType(0, "取消订单成功");
        endOrderFlow();
    } else if (model && (model->errorCode() == 1002 || model->errorCode() == 1003) && model->driver()) {
        takenFirst(model, kTakenBeforeCancelText);
    } else {
        showErrorModel(model, true);
    }
}

void TKWaitResponseViewController::takenFirst(const std::shared_ptr<TKOrderStatusModel>& model, const char* fallback) {
    // The message goes out only when a stack delegate exists; the status is saved and the page
    // moves on either way.
    if (auto home = stackDelegate()) {
        // The reply model puts "系统忙碌中" in place of a missing message; here the server is
        // not busy, a driver was quicker, and the page's own text says so.
        const auto& message = model->errorMsg();
        // Example: an errorMsg equal to "系统忙碌中" or an empty one falls back to the page's own text.
        const bool hasMessage = message && !message->empty() && *message != kReplyBusyText;
        home->orderViewControllerShowMsg(*this, hasMessage ? *message : std::string(fallback));
    }
    saveOrderStatus(model);
    // Status 1 is inside the range 1 to 3 that driverHoldsOrder treats as held.
    if (auto status = TKGlobalSetting::sharedInstance()->orderStatus()) status->setStatus(1);
    pushWaitTaxiIfForegroundWithStatusModel(model);
}

void TKWaitResponseViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&,
                                                                    int type) {
    if (type == kCancelType) {
        // Clearing the flag lets polling and status handling resume after a failed cancel.
        cancelUnderWay_ = false;
        removeProgressHUD();
        PromptCenter::sharedInstance()->addType(1, "取消失败");
    } else if (type == kChangeTipType) {
        // The floor and the shown confirm button stay, so the passenger can send the raise again.
        removeProgressHUD();
    }
}

void TKWaitResponseViewController::reachabilityChanged(const plat::Notification& notification) {
    auto monitor = plat::Reachability::fromNotification(notification);
    if (!monitor) return;
    const unsigned status = monitor->currentReachabilityStatus();
    // The label changes only in the timeout phase, and only while a HUD is shown.
    if (checkTimeout() && progressHUD()) progressHUD()->setLabelText(getTextForNetworkStatus(status));
}

std::string TKWaitResponseViewController::getTextForNetworkStatus(unsigned status) {
    return status == plat::NotReachable ? "网络弱 努力更新中" : "订单状态更新中~";
}

std::int32_t TKWaitResponseViewController::pollInterval() {
    auto config = TKGlobalSetting::sharedInstance()->configModel();
    // The default is used when no configuration has been stored.
    return config ? config->safePollInterval() : TKConfigModel::kDefaultPollInterval;
}

void TKWaitResponseViewController::resumeWaitingBelow(TKOrderViewController& resendPage, std::int32_t tip) {
    auto map = TKMapViewManager::sharedInstance();
    // The highlight index is reset to 0 before the annotation is shown again.
    map->setHighlightIndex(0);
    map->showHighlightAnnotation();
    auto stack = resendPage.navigationBarTK();
    if (!stack) return;
    // The page right below the resend screen gets the resent tip as its floor before the pop
    // reveals it.
    if (auto waiting = std::dynamic_pointer_cast<TKWaitResponseViewController>(stack->preOrderViewController()))
        waiting->setCurrentTip(tip);
    stack->popViewControllerAnimated(true);
}

bool TKWaitResponseViewController::isTop() {
    auto stack = navigationBarTK();
    // The page is on top only if this very object is the stack's top view controller.
    return stack && stack->isTopViewController(shared_from_this());
}

bool TKWaitResponseViewController::coveredByOwnResendScreen() const {
    auto stack = navigationBarTK();
    if (!stack || hasBegunToLeave()) return false;
    auto top = stack->topOrderViewController();
    // The top must be this page's own resend screen, and this page must sit directly below it.
    return top && stack->preOrderViewController().get() == this && isOwnResendScreen(*top);
}

void TKWaitResponseViewController::pushNextPage(const std::shared_ptr<TKOrderViewController>& next) {
    auto stack = navigationBarTK();
    // No stack or no page: nothing is pushed.
    if (!stack || !next) return;
    if (coveredByOwnResendScreen()) {
        // Two slides at once would leave the pages' hooks out of order: the resend screen first
        // finishes sliding in, and this page's disappearance pushes the next one.
        if (stack->isSliding()) {
            nextPage_ = next;
            return;
        }
        stack->popViewControllerAnimated(true);
    }
    // Reached directly when not covered, or after popping a resend screen that had finished
    // sliding in.
    stack->pushViewController(next, true, shared_from_this());
}

void TKWaitResponseViewController::endOrderFlow() {
    auto keep = shared_from_this();  // the way home drops this page from the stack
    // The page polls no more and nothing under way comes back.
    dropServerRequests();
    // The cleared pending page keeps viewDidDisappearTK from pushing it during the way home.
    nextPage_.reset();
    TKGlobalSetting::sharedInstance()->removeLastOrderId();
    // Posted before the pop.
    plat::NotificationCenter::defaultCenter().post("kBackToRoot");
    if (auto stack = navigationBarTK()) stack->popToRootViewAnimated(true);
}

void TKWaitResponseViewController::orderEnded() {
    // Only the page that follows its order; one a later page covers has handed it over.
    if (!isTop() && !coveredByOwnResendScreen()) return;
    // The order id is cleared even in the background, where the page stays.
    TKGlobalSetting::sharedInstance()->removeLastOrderId();
    // In the background no page changes; the next poll in the foreground hears it again.
    if (!inBackground()) endOrderFlow();
}

bool TKWaitResponseViewController::driverHoldsOrder() {
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    // Held means a stored status of 1, 2 or 3 inclusive; a missing status counts as not held.
    return status && status->status() >= 1 && status->status() <= 3;
}

bool TKWaitResponseViewController::inBackground() {
    return plat::Application::shared().state() == plat::ApplicationState::Background;
}

void TKWaitResponseViewController::scheduleRecallOnce() {
    // Once per appearance: viewWillAppearTK clears the flag.
    if (hasNofityRecallOrder_) return;
    hasNofityRecallOrder_ = true;
    TKLocalNotifier::sharedInstance()->registerRecallOrder();
}

/*
 * Backs the real-time page that waits for the taxi after a driver took the order. Each tick goes
 * to polling, which asks the server for the order status every coorInterval ticks. The status
 * reply updates the shared status, the map, the travel-time query and the arrival tip. On first
 * appearance the driver card slides down from above the bar; later appearances place it directly.
 * Confirming boarding drops requests and pushes the evaluation page, and "我未上车" pushes the
 * finish-order page. The card, the share view and the status bar are torn down on disappearance
 * and rebuilt on appearance.
 */
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"

#include <fmt/format.h>

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/FinishOrderModule/TKFinishOrderViewController.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/WeakCall.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// The file passed to the log is always this one; the function and line come from the caller.
void saveLog(const std::string& text, const char* func, int line) {
    OVLoger::GetInstance()->addLog(text, __FILE__, func, line, 0, true);
}

}  // namespace

std::shared_ptr<TKRealTimeWaitTaxiViewController> TKRealTimeWaitTaxiViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    // Unlike the waiting page, nothing needs to be set up after construction.
    return std::make_shared<TKRealTimeWaitTaxiViewController>(Passkey{}, std::move(superView),
                                                              std::move(navigationController));
}

TKRealTimeWaitTaxiViewController::TKRealTimeWaitTaxiViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKWaitTaxiBaseViewController(key, std::move(superView), std::move(navigationController)) {}

std::shared_ptr<TKRealTimeWaitTaxiViewController> TKRealTimeWaitTaxiViewController::self() {
    return std::static_pointer_cast<TKRealTimeWaitTaxiViewController>(shared_from_this());
}

// ---- appearance ----

void TKRealTimeWaitTaxiViewController::viewWillAppearTK(bool animated) {
    TKWaitTaxiBaseViewController::viewWillAppearTK(animated);
    // No left button: one left by the page below (the home page's menu, after a rescue) fades out.
    setLeftButton(nullptr);
    setTitle(std::string(kTitle));
    auto finish = setRightButtonTitle(std::string("我未上车"), 85);
    finish->addTarget(self(), &TKRealTimeWaitTaxiViewController::finishOrder, plat::control::TouchUpInside);
    // The panel is built once, and only when there is a superview to hold it.
    if (!bottomView() && superView()) {
        // The panel has a fixed 320 by 54 size placed at the page bottom.
        auto panel = TKRealTimeWaitTaxiBottomView::create({pointOfBottomView({320, 54}), {320, 54}});
        panel->setDelegate(self());
        panel->setIsShortDistance(isShortDistance_);
        superView()->addSubview(panel);
        setBottomView(panel);
        // An open share bar and its dimming layer stay above the new panel.
        bringShareLayersToFront();
    }
    if (isIOS7()) createStatusBar();
    saveLog(fmt::format("_hasDrop={}", hasDrop_ ? 1 : 0), __func__, __LINE__);
    // hasDrop_ is set on the first appearance. From then on the card is rebuilt at its shown frame
    // without the slide.
    if (hasDrop_) {
        saveLog(fmt::format("_hasDrop={} createDriverInfoView", hasDrop_ ? 1 : 0), __func__, __LINE__);
        createDriverInfoView();
        if (driverCard_) {
            driverCard_->setFrame(frameOfOptionView(false));
            driverCard_->setModel(storedDriver());
        }
    }
    // A zero count makes the first polling call after appearance send a request, since 0 modulo
    // any interval is 0.
    tickCount_ = 0;
    TKShareHelper::initUmengAppKey();
}

void TKRealTimeWaitTaxiViewController::viewDidAppearTK(bool animated) {
    // The kit may have lost its key since the first set-up of this run.
    plat::SocialShare::shared().setAppKey(TKShareHelper::umengAppKey());
    TKWaitTaxiBaseViewController::viewDidAppearTK(animated);
    isAppear_ = true;
    // The client may have been dropped, for example after boarding, so it is recreated on
    // appearance.
    if (!apiAccess()) {
        createApiAccess();
        // Once per page: asked again only when the client that asked went away unanswered.
        if (!shareContentAnswered_) getSnsConfig();
    }
    // With the tick count at zero, this call sends a status request at once.
    polling();
    // First appearance: the card starts at the hidden frame and animates down to the shown one
    // over 0.3 seconds.
    if (!hasDrop_) {
        hasDrop_ = true;
        saveLog(fmt::format("_hasDrop={}", 1), __func__, __LINE__);
        createDriverInfoView();
        if (driverCard_) {
            driverCard_->setModel(storedDriver());
            driverCard_->setFrame(frameOfOptionView(true));
            std::weak_ptr<TKDriverInfoView> card = driverCard_;
            const plat::Rect shown = frameOfOptionView(false);
            // weakCall keeps the animation from holding the card alive if the page removes it
            // before the animation ends.
            plat::ViewAnimation::animate(0.3, plat::weakCall(card, [shown](auto& c) { c.setFrame(shown); }));
        }
    }
    createShareView();
    // The next reply that goes to the travel-time path centers the map on the driver once.
    isFirst_ = true;
}

void TKRealTimeWaitTaxiViewController::viewDidDisappearTK(bool keepBarItems) {
    TKWaitTaxiBaseViewController::viewDidDisappearTK(keepBarItems);
    isAppear_ = false;
    // Rebuilt in the appearance handlers, so nothing of the card or share bar stays behind a
    // covering page.
    removeDriverInfoView();
    removeShareView();
    removeStatusBar();
}

// ---- the tick and the status ----

void TKRealTimeWaitTaxiViewController::polling() {
    // A tick while the page still slides in comes before its server client: counting it would
    // cost the poll its appearance makes at once.
    if (!apiAccess()) return;
    // A configuration that never came, or one that says 0, must not stop (or break) the polls.
    if (tickCount_ % coorInterval() == 0) {
        OVConsoleLog("-----------------------实时等待接驾");
        auto status = TKGlobalSetting::sharedInstance()->orderStatus();
        // A known status is sent only when the stored status carries a driver; otherwise it is 0.
        const int known = status && status->driver() ? status->status() : 0;
        apiAccess()->getOrderStatusByOid(TKGlobalSetting::sharedInstance()->getOrderOid(), known, kStatusWaitSeconds);
    }
    // Counted after the check, so the tick that sends is tick 0.
    ++tickCount_;
}

void TKRealTimeWaitTaxiViewController::tkApiAccessGetOrderStatusModel(TKApiAccess& api,
                                                                      Ptr<TKOrderStatusModel> model) {
    // Covered (the driver's page, the pages after boarding) the page waits for its next
    // appearance's poll.
    if (!isTopPage()) return;
    auto stored = sharedStatus();
    // A missing or valid reply updates the stored position; an invalid one leaves it.
    if (!model || model->isValid()) stored->setPos(model ? model->pos() : nullptr);
    TKMapViewManager::sharedInstance()->waitOnBoardReal();

    auto pos = model ? model->pos() : nullptr;
    if (wantsTravelTime(pos)) {
        // The count is reset, so the next tick polls again at once.
        tickCount_ = 0;
        if (isFirst_) {
            isFirst_ = false;
            showOnMap(pos);
        }
        askTravelTime(api, pos);
    } else {
        stored->setPos(pos);
        showOnMap(pos);
    }

    // The arrival tip shows only when updateShortDistance gives a value, and that value is true or
    // the status is 2.
    if (const auto isShort = updateShortDistance(pos); isShort && (*isShort || model->status() == 2)) popArriveTip();
    // A reply without a driver keeps the stored one.
    if (model && model->driver()) stored->setDriver(model->driver());
}

// ---- arrival and boarding ----

std::optional<plat::Date> TKRealTimeWaitTaxiViewController::onBoardReminderDate() const {
    // The reminder date is the time stored for the current order id, if there is one.
    return TKOrderHelper::strivedTimeForOid(TKGlobalSetting::sharedInstance()->getOrderOid());
}

void TKRealTimeWaitTaxiViewController::realTimeWaitTaxiBottomViewConfirmBoard(TKRealTimeWaitTaxiBottomView&) {
    TukAnalytics::didEvent("co_on_board");
    const std::optional<std::string> oid = TKGlobalSetting::sharedInstance()->getOrderOid();
    // The order id and its on-board notification are cleared so no boarding reminder fires after
    // the passenger has boarded.
    TKOrderHelper::removeOrderOid(oid);
    TKLocalNotifier::sharedInstance()->cancelOnBoardNotificationForOid(oid, 0);
    if (auto d = stackDelegate()) d->orderViewControllerWithOid(*this, oid.value_or(""));
    // Aboard: a reply about the taxi still on its way would remind of boarding again.
    dropServerRequests();
    pushNext(TKEvaluateDriverViewController::create(superView(), navigationController()));
    TKOrderHelper::toWaitRealOrder(3);
    TKMapViewManager::sharedInstance()->keepOrderView();
}

void TKRealTimeWaitTaxiViewController::finishOrder(plat::Control&) {
    // Sends the "d_finish_order_real" event name and the finish page to the base class's shared
    // finish path.
    pushFinishOrder("d_finish_order_real", TKFinishOrderViewController::create(superView(), navigationController()));
}

// ---- the driver card and the status strip ----

plat::Rect TKRealTimeWaitTaxiViewController::frameOfOptionView(bool hidden) const {
    // Example: hidden on iOS 7 gives y -16, and shown without iOS 7 gives y 44.
    const float y = (hidden ? -36.0f : 44.0f) + (isIOS7() ? 20.0f : 0.0f);
    // Without a superview the width falls back to 320.
    const float width = superView() ? superView()->bounds().width() : 320;
    return {0, y, width, 80};
}

void TKRealTimeWaitTaxiViewController::createDriverInfoView() {
    createDriverCard(frameOfOptionView(false), "tk_real_wait_taxi");
}

void TKRealTimeWaitTaxiViewController::removeDriverInfoView() {
    // The card and its holder are logged before the card is dropped, while both can still be read.
    saveLog(fmt::format("self.driverInfoView={}", driverCard_ ? "TKDriverInfoView" : "(null)"), __func__, __LINE__);
    auto holder = driverCard_ ? driverCard_->superview() : nullptr;
    saveLog(fmt::format("self.driverInfoView superview={}", holder ? holder->className() : "(null)"), __func__,
            __LINE__);
    dropDriverCard();
}

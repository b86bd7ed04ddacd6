/*
 * Drives the reservation wait page: viewWillAppearTK builds the bar button, driver card, bottom
 * panel, share tip and status strip, viewDidAppearTK opens the server client and asks for share
 * content, and viewDidDisappearTK tears them down. polling() runs on the base's timer. While
 * departure is over kRealTimeWindow away, it refreshes the countdown panel every
 * kCountDownRefreshTicks ticks. Inside the window it swaps in the boarding panel once and asks for
 * the order status every coorInterval() ticks. Each status reply updates the shared status and the
 * map, pops the arrival tip on a short distance, and on status 2 boards the passenger.
 */
#include "Classes/WaitTaxiModules/ReservationWaitTaxiModule/TKReservationWaitTaxiViewController.h"

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/FinishOrderModule/TKFinishOrderViewController.h"
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The reservation's departure text from the global pre-order, or nullopt when no pre-order is
// stored.
std::optional<std::string> departureText() {
    auto pre = TKGlobalSetting::sharedInstance()->preOrder();
    return pre ? pre->time() : std::nullopt;
}

}  // namespace

std::shared_ptr<TKReservationWaitTaxiViewController> TKReservationWaitTaxiViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    return std::make_shared<TKReservationWaitTaxiViewController>(Passkey{}, std::move(superView),
                                                                 std::move(navigationController));
}

TKReservationWaitTaxiViewController::TKReservationWaitTaxiViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKWaitTaxiBaseViewController(key, std::move(superView), std::move(navigationController)) {}

// ---- appearance ----

void TKReservationWaitTaxiViewController::viewWillAppearTK(bool animated) {
    TKWaitTaxiBaseViewController::viewWillAppearTK(animated);
    setTitle(std::string(kTitle));
    initStyle();
    // Reset after initStyle, whose polling() call may already have advanced the counter, so the
    // timer's next tick counts from zero and acts at once.
    tickCount_ = 0;
    setBackToMyOrderButton();
    TKShareHelper::initUmengAppKey();
}

void TKReservationWaitTaxiViewController::initStyle() {
    // Tapping the bar's right button leads to the finish-order page through finishOrder.
    auto finish = setRightButtonTitle(std::string("我未上车"), 85);
    finish->addTarget(self(), &TKReservationWaitTaxiViewController::finishOrder, plat::control::TouchUpInside);

    // The card sits under the 44-point bar, 20 points lower on iOS 7 and later, where the status
    // strip takes the top 20 points.
    createDriverCard({0, 44.0f + (isIOS7() ? 20.0f : 0.0f), 320, 80}, "tk_reservation_wait_taxi");
    // Filled from the driver already held in the global order status, so the card shows before any
    // reply.
    if (driverCard_) driverCard_->setModel(storedDriver());

    // A panel that still exists is reused as is; only a fresh build chooses between the boarding
    // panel and the countdown panel.
    if (!bottomView()) {
        if (shouldInRealTimeForCurrentTime()) {
            configRealOrderView();
        } else {
            const float height = superView() ? superView()->bounds().height() : 0;
            setBottomView(TKReservationWaitTaxiBottomView::create({0, height - 54, 320, 54}));
        }
        // Fills the new panel at once; a poll that finds no server client yet (it is opened in
        // viewDidAppearTK) sends no request.
        polling();
        if (superView() && bottomView()) superView()->addSubview(bottomView());
        bringShareLayersToFront();
    }
    createShareView();
    if (isIOS7()) createStatusBar();
}

void TKReservationWaitTaxiViewController::viewDidAppearTK(bool animated) {
    TKWaitTaxiBaseViewController::viewDidAppearTK(animated);
    isAppear_ = true;
    if (!apiAccess()) createApiAccess();
    getSnsConfig();
    // Lets the first reply that asks for a travel time after each appearance still put the taxi on
    // the map.
    isFirst_ = true;
}

void TKReservationWaitTaxiViewController::viewDidDisappearTK(bool keepBarItems) {
    TKWaitTaxiBaseViewController::viewDidDisappearTK(keepBarItems);
    isAppear_ = false;
    // With the client gone, no reply acts while another page covers this one; viewDidAppearTK
    // makes a new one.
    removeApiAccess();
    removeDriverInfo();
    if (shareTipView_) {
        shareTipView_->setHidden(true);
        // This page gives no delegate to a freshly made panel, so createShareView sets it again
        // when the panel reappears.
        shareTipView_->setDelegate({});
    }
    removeStatusBar();
}

void TKReservationWaitTaxiViewController::removeDriverInfo() { dropDriverCard(); }

// ---- countdown or boarding ----

int TKReservationWaitTaxiViewController::secondsToDeparture() {
    const auto text = departureText();
    return static_cast<int>(TKDateUtil::hourFromDateTime(text.value_or("")));
}

bool TKReservationWaitTaxiViewController::shouldInRealTimeForCurrentTime() const {
    // For example, a departure 5400 seconds away gives false and keeps the countdown, while 3600
    // or 3000 gives true and follows the taxi.
    return secondsToDeparture() <= kRealTimeWindow;
}

// The panel's delegate is this page, so its confirm button calls
// realTimeWaitTaxiBottomViewConfirmBoard.
std::shared_ptr<TKRealTimeWaitTaxiBottomView> TKReservationWaitTaxiViewController::makeBoardingPanel() {
    const float height = superView() ? superView()->bounds().height() : 0;
    auto panel = TKRealTimeWaitTaxiBottomView::create({0, height - 54, 320, 54});
    panel->setDelegate(self());
    // Carries over the last short-distance answer, because updateShortDistance only reaches a
    // panel already in place.
    panel->setIsShortDistance(isShortDistance_);
    return panel;
}

void TKReservationWaitTaxiViewController::configRealOrderView() {
    setBottomView(makeBoardingPanel());
    auto& defaults = plat::UserDefaults::standard();
    // A TK_kCrashSign of 1 means the recovery record was already written, so later switches skip
    // it.
    if (defaults.integer("TK_kCrashSign") == 1) return;
    TKOrderHelper::toWaitReservationOrder(1);
    defaults.setInteger("TK_kCrashSign", 1);
    defaults.synchronize();
}

void TKReservationWaitTaxiViewController::polling() {
    const bool realTime = shouldInRealTimeForCurrentTime();
    // The cast succeeds only while the countdown panel is up, so the swap happens once; afterwards
    // only the poll below runs.
    if (realTime && std::dynamic_pointer_cast<TKReservationWaitTaxiBottomView>(bottomView())) {
        removeBottomView();
        configRealOrderView();
        if (superView()) superView()->addSubview(bottomView());
        // The boarding panel comes in under an open share bar, as on an appearance.
        bringShareLayersToFront();
        // Restarting at 0 sends the status request below in this same tick.
        tickCount_ = 0;
    }
    if (realTime) {
        // With an interval of 5, requests go out at ticks 0, 5, 10 and so on.
        if (tickCount_ % coorInterval() == 0) {
            OVConsoleLog("-----------------------预约等待接驾");
            auto status = TKGlobalSetting::sharedInstance()->orderStatus();
            // The request carries the last known status, or 0 when none is stored.
            if (auto api = apiAccess())
                api->getOrderStatusByOid(TKGlobalSetting::sharedInstance()->getOrderOid(), status ? status->status() : 0,
                                         kStatusWaitSeconds);
        }
    } else if (tickCount_ % kCountDownRefreshTicks == 0) {
        // At ticks 0, 60, 120 and so on, the countdown panel gets the seconds left.
        if (auto panel = std::dynamic_pointer_cast<TKReservationWaitTaxiBottomView>(bottomView()))
            panel->setDifferenceSeconds(secondsToDeparture());
    }
    ++tickCount_;
}

// ---- the taxi ----

void TKReservationWaitTaxiViewController::tkApiAccessGetOrderStatusModel(TKApiAccess& api,
                                                                         Ptr<TKOrderStatusModel> model) {
    auto keep = shared_from_this();  // boarding pushes the next page
    // Covered (the driver's page, the pages after boarding) the page waits for its next
    // appearance's poll.
    if (!isTopPage()) return;
    // Only a reply that says nothing went wrong (or none at all) replaces the taxi's place.
    if (!model || model->isValid()) sharedStatus()->setPos(model ? model->pos() : nullptr);
    TKMapViewManager::sharedInstance()->waitOnBoardReser();

    auto pos = model ? model->pos() : nullptr;
    // A far taxi with real distance enabled asks for a road travel time, and the map only gets the
    // raw values on the first such reply after an appearance. A nearer taxi is shown straight
    // away.
    if (wantsTravelTime(pos)) {
        if (isFirst_) {
            isFirst_ = false;
            showOnMap(pos);
        }
        askTravelTime(api, pos);
    } else {
        showOnMap(pos);
    }

    const std::int32_t status = model ? model->status() : 0;
    // Any other status, including a missing reply, only checks the distance; popArriveTip shows at
    // most once per page.
    if (status != 2) {
        if (const auto isShort = updateShortDistance(pos); isShort && *isShort) popArriveTip();
        return;
    }
    // Status 2 pops the arrival tip, which does nothing if it already showed, and boards at once.
    popArriveTip();
    onAboard();
}

std::optional<plat::Date> TKReservationWaitTaxiViewController::onBoardReminderDate() const {
    const auto text = departureText();
    return text ? TKDateUtil::dateFromDateTime(*text) : std::nullopt;
}

bool TKReservationWaitTaxiViewController::shouldPopShareTip() const {
    // An entrance value of 1 suppresses the share tip; every other value allows it.
    return TKGlobalSetting::sharedInstance()->entrance() != 1;
}

// ---- boarding and leaving ----

void TKReservationWaitTaxiViewController::realTimeWaitTaxiBottomViewConfirmBoard(TKRealTimeWaitTaxiBottomView&) {
    // Calls toWaitReservationOrder with 3 and cancels the kind-1 on-board reminder, the kind this
    // page registers, before boarding.
    TukAnalytics::didEvent("co_on_board");
    const auto& oid = TKGlobalSetting::sharedInstance()->getOrderOid();
    TKOrderHelper::removeOrderOid(oid);
    TKOrderHelper::toWaitReservationOrder(3);
    TKLocalNotifier::sharedInstance()->cancelOnBoardNotificationForOid(oid, 1);
    onAboard();
}

void TKReservationWaitTaxiViewController::onAboard() {
    // A reply still on its way once the evaluation page is pushed must not board twice.
    auto stack = navigationBarTK();
    if (!stack || !stack->isTopViewController(shared_from_this())) return;
    const auto oid = TKGlobalSetting::sharedInstance()->getOrderOid();
    if (auto d = stackDelegate()) d->orderViewControllerWithOid(*this, oid.value_or(""));
    TKLocalNotifier::sharedInstance()->cancelLocalNotificationForOrderID(oid);
    // Dropped before the push so no reply about the taxi lands after boarding.
    dropServerRequests();
    pushNext(TKEvaluateDriverViewController::create(superView(), navigationController()));
}

void TKReservationWaitTaxiViewController::finishOrder(plat::Control&) {
    pushFinishOrder("d_finish_order_pre", TKFinishOrderViewController::create(superView(), navigationController()));
}

void TKReservationWaitTaxiViewController::backToMyOrderButtonClicked(plat::Control& sender) {
    // The crash-recovery order is removed before the base leads back to the order history.
    TKOrderHelper::removeCrashOrder();
    TKWaitTaxiBaseViewController::backToMyOrderButtonClicked(sender);
}

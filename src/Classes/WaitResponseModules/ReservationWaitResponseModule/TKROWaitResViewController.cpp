/*
 * Drives the wait for a driver to take a reservation from the home page's timer and from the
 * status replies. Each appearance restarts the countdown and types the shared order model 22.
 * Unless the page was reopened from the history without a resend, it then runs one tick at once
 * and builds the bubble that shows seconds and taxi counts. polling asks for the status and picks
 * the next page. Replies store a taken order, register reminders through rememberTaken, tell the
 * passenger through tellTaken and hand over to the reservation's wait for the taxi. The
 * reservation itself lives in TKGlobalSetting, and reservation() makes an empty one on demand.
 */
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitResViewController.h"

#include <fmt/format.h>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitRetryViewController.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "Classes/WaitTaxiModules/ReservationWaitTaxiModule/TKReservationWaitTaxiViewController.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Device.h"

#define TK_WAIT_LOG(text) OVLoger::GetInstance()->addLog((text), __FILE__, __func__, __LINE__, 0, true)

namespace {

// Absent driver fields become empty text in logs and notification strings.
std::string waitText(const std::optional<std::string>& s) { return s.value_or(""); }

}  // namespace

std::shared_ptr<TKROWaitResViewController> TKROWaitResViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKROWaitResViewController>(Passkey{}, std::move(superView),
                                                            std::move(navigationController));
    // Only reachability is set up here; lookOrderStatus polls through whatever apiAccess() returns
    // and skips the request when it is null.
    page->observeReachability();
    return page;
}

TKROWaitResViewController::TKROWaitResViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKWaitResponseViewController(key, std::move(superView), std::move(navigationController)) {}

// Lazily stores an empty reservation in the shared setting, so callers never get null and all of
// them share one object.
std::shared_ptr<TKPreOrderModel> TKROWaitResViewController::reservation() {
    auto setting = TKGlobalSetting::sharedInstance();
    if (!setting->preOrder()) setting->setPreOrder(std::make_shared<TKPreOrderModel>());
    return setting->preOrder();
}

void TKROWaitResViewController::setCurrentTip(std::int32_t tip) {
    TKWaitResponseViewController::setCurrentTip(tip);
    // The tip goes both to the page and to the reservation.
    reservation()->setTip(tip);
}

// ---- appearance ----

void TKROWaitResViewController::viewWillAppearTK(bool animated) {
    TKWaitResponseViewController::viewWillAppearTK(animated);
    // Each appearance restarts from 389 ticks, and the shared order model is created if missing
    // before it is typed 22.
    countDownObject_ = TKCountDownObject::countDownObjectWithMaxCount(kCountDown);
    auto setting = TKGlobalSetting::sharedInstance();
    if (!setting->orderModel()) setting->setOrderModel(std::make_shared<TKOrderModel>());
    setting->orderModel()->setType(22);
}

void TKROWaitResViewController::viewDidAppearTK(bool animated) {
    TKWaitResponseViewController::viewDidAppearTK(animated);
    auto setting = TKGlobalSetting::sharedInstance();
    // Entrance 1 without a recall click pushes the resend screen unanimated and returns before any
    // tick runs or the bubble is made.
    if (setting->entrance() == 1 && !setting->isClickRecall()) {
        // Reopened from the order history: the passenger decides first whether to resend.
        if (auto stack = navigationBarTK())
            stack->pushViewController2(TKROWaitRetryViewController::create(superView(), navigationController()), false,
                                       shared_from_this());
        return;
    }
    hasOrderTimeOut_ = false;
    // One tick runs now instead of waiting for the timer; the bubble is made after it, so this
    // first tick's seconds are not shown.
    polling();
    createBubble();
}

void TKROWaitResViewController::viewWillDisappearTK(bool animated) {
    TKWaitResponseViewController::viewWillDisappearTK(animated);
    // HUD and bubble sit on the shared super view, so both go when the page leaves.
    removeProgressHUD();
    removeBubble();
}

void TKROWaitResViewController::viewDidDisappearTK(bool keepBarItems) {
    TKWaitResponseViewController::viewDidDisappearTK(keepBarItems);
    // Under its own resend screen the page still hears what its last poll says of the order.
    if (!coveredByOwnResendScreen()) removeApiAccess();
}

void TKROWaitResViewController::createBubble() {
    // Removing first keeps repeated appearances from stacking bubbles.
    removeBubble();
    if (!superView()) return;
    const float height = superView()->bounds().height();
    const float panel = getBottomFrame().size.height;
    const float statusBar = plat::Device::current().systemVersionNumber() >= 7.0 ? 20.0f : 0.0f;
    // Centres the bubble between the top 44 points plus status bar and the bottom panel. For
    // example, height 568, panel 100 and a 20-point status bar give y = (568 − 100 − 44 − 20 − 50)
    // / 2 + 64 = 241.
    const float y = (height - panel - 44 - statusBar - kBubbleHeight) / 2 + 44 + statusBar;
    waitResponseView_ = TKWaitResponseBubbleView::create({kBubbleX, y, kBubbleWidth, kBubbleHeight});
    superView()->addSubview(waitResponseView_);
}

void TKROWaitResViewController::removeBubble() {
    // Detaches only when attached, then drops the pointer; with no bubble it does nothing.
    if (waitResponseView_ && waitResponseView_->superview()) waitResponseView_->removeFromSuperview();
    waitResponseView_.reset();
}

// ---- the tick ----

void TKROWaitResViewController::polling() {
    // While the cancel is under way its answer decides what comes next.
    if (!countDownObject_ || cancelUnderWay()) return;
    // There is no on-top check here: the tick runs whenever the timer calls it.
    const std::int32_t remain = countDownObject_->getRemainCount();
    const std::int32_t past = countDownObject_->getPastCount();
    const std::int32_t shown = remain - kFinalPhase;
    // The bubble is updated before the end check, so it can show a negative count; with 389
    // remaining it shows 89.
    if (waitResponseView_) waitResponseView_->setRemainsSeconds(shown);
    TK_WAIT_LOG(fmt::format("remainCount={},count={}", remain, past));

    // The end comes only when remain is below 0, so the tick with 0 left still runs the final
    // phase.
    if (remain < 0) return pushRORetryOrWaitTaxiVC();
    // A driver holding the order ends the wait at once; returning before minus leaves the count
    // where it was.
    if (!inBackground() && driverHoldsOrder()) {
        TKMapViewManager::sharedInstance()->offLightTheDriver();
        pushWaitTaxi();
        TKOrderHelper::toWaitOrderWithType(TKOrderType::Reservation);
        return;
    }
    // Before the final phase the status is asked every poll interval. Within it the status is
    // asked every tick under the HUD, and a timeout flag set by a reply turns into the resend
    // screen.
    if (shown >= 1) {
        if (past % pollInterval() == 0) lookOrderStatus(past);
    } else {
        lookOrderStatus(past);
        if (!progressHUD())
            createProgressHUD(getTextForNetworkStatus(TKGlobalSetting::sharedInstance()->networkStatus()));
        if (hasOrderTimeOut_) pushRORetryOrWaitTaxiVC();
    }
    countDownObject_->minus(1);
}

void TKROWaitResViewController::lookOrderStatus(std::int32_t past) {
    const auto oid = getOid();
    // No order id, or an empty one, means no request and no log.
    if (!oid || oid->empty()) return;
    TK_WAIT_LOG(fmt::format("getOrderStatus, count={}", past));
    if (auto api = apiAccess()) api->getOrderStatusByOid(oid, 0, past);
}

void TKROWaitResViewController::pushWaitTaxi() {
    if (!navigationBarTK()) return;
    pushNextPage(TKReservationWaitTaxiViewController::create(superView(), navigationController()));
}

// In the background a recall is scheduled unless a driver holds the order. In the foreground the
// driver light and the HUD go first, and the wait for the taxi is preferred over the resend
// screen.
void TKROWaitResViewController::pushRORetryOrWaitTaxiVC() {
    if (inBackground()) {
        if (!driverHoldsOrder()) scheduleRecallOnce();
        return;
    }
    TKMapViewManager::sharedInstance()->offLightTheDriver();
    removeProgressHUD();
    if (driverHoldsOrder()) {
        pushWaitTaxi();
        TKOrderHelper::toWaitOrderWithType(TKOrderType::Reservation);
        return;
    }
    if (auto stack = navigationBarTK())
        stack->pushViewController(TKROWaitRetryViewController::create(superView(), navigationController()), true,
                                  shared_from_this());
}

// ---- replies ----

void TKROWaitResViewController::tkApiAccessGetOrderStatusModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) {
    auto keep = shared_from_this();  // a push below may let the stack drop pages
    const auto driver = model ? model->driver() : nullptr;
    TK_WAIT_LOG(fmt::format("getOrderStatus result, status={}, timeout={}, name={},phone={}",
                            model ? model->status() : 0, model ? model->timeout() : 0,
                            driver ? waitText(driver->name()) : "(null)", driver ? waitText(driver->phoneNumber()) : "(null)"));
    // While the cancel is under way its answer decides, not a status.
    if (cancelUnderWay()) return;
    // A null model counts as status 0: nothing is taken, no timeout is set and the bubble shows 0
    // taxis.
    const std::int32_t status = model ? model->status() : 0;
    // Over (cancelled, ended by the server): no reminder, nothing filed as taken.
    if (status == 4) return orderEnded();
    // Statuses 1 to 3 mean a driver holds the order. Unless the page stays in the background on
    // top it moves to the wait for the taxi, and the timeout check and bubble update below still
    // run after that push.
    if (status >= 1 && status <= 3) {
        TKGlobalSetting::sharedInstance()->setOrderStatus(model);
        TKGlobalSetting::sharedInstance()->removeLastOrderId();
        rememberTaken(model);
        if (tellTaken(driver)) return;
        pushWaitTaxi();
        TKOrderHelper::toWaitOrderWithType(TKOrderType::Reservation);
    }
    // A server timeout flags the resend screen for the next final-phase tick and schedules the
    // recall, and the logs are written out now.
    if (model && model->timeout() == 1) {
        hasOrderTimeOut_ = true;
        TKGlobalSetting::sharedInstance()->removeLastOrderId();
        scheduleRecallOnce();
        OVLoger::GetInstance()->flushLogs();
    }
    if (waitResponseView_) waitResponseView_->setTaxiCount(model ? model->driverNum() : 0);
}

void TKROWaitResViewController::rememberTaken(const std::shared_ptr<TKOrderStatusModel>& model) {
    const auto oid = getOid();
    // Files the order id with the value 1 and registers the reminder for the reservation's time,
    // with the driver when the model has one.
    TKOrderHelper::addOrderOid(oid, 1);
    // The notifier replaces a pending reminder of the same order, so repeated replies never
    // stack them.
    TKLocalNotifier::sharedInstance()->registerLocalNotificationForOid(oid, model ? model->driver() : nullptr,
                                                                       reservation()->time());
}

void TKROWaitResViewController::tkApiAccessFailWithErrorWithType(TKApiAccess& api,
                                                                 const std::optional<plat::HttpError>& error,
                                                                 int type) {
    TKWaitResponseViewController::tkApiAccessFailWithErrorWithType(api, error, type);
    if (type == kStatusFailureType) TK_WAIT_LOG(std::string("getOrderStatus fail"));
}

std::string TKROWaitResViewController::getNotifyText(const std::shared_ptr<TKDriverModel>& driver) {
    // A null driver gives the fixed text alone; absent fields become empty text between the
    // spaces.
    if (!driver) return "  将在出发时间来接您～";
    return fmt::format("{} {} {}将在出发时间来接您～", waitText(driver->company()), waitText(driver->card()),
                       waitText(driver->name()));
}

// ---- hooks of the waiting base ----

std::optional<std::string> TKROWaitResViewController::getOrderCityName() const { return reservation()->cityName(); }

std::optional<std::string> TKROWaitResViewController::getOid() const {
    // The order id comes from the shared setting, the same value lookOrderStatus checks before
    // asking.
    return TKGlobalSetting::sharedInstance()->getOrderOid();
}

void TKROWaitResViewController::saveTipWithIndex(std::int32_t index) {
    auto list = getOrderTipListModel();
    // With no tip list the reservation's tip becomes 0.
    reservation()->setTip(list ? list->getTipForIndex(index) : 0);
}

void TKROWaitResViewController::saveOrderStatus(const std::shared_ptr<TKOrderStatusModel>& model) {
    // Stores the status and marks the wait as a reservation's; nothing else is saved here.
    TKGlobalSetting::sharedInstance()->setOrderStatus(model);
    TKOrderHelper::toWaitOrderWithType(TKOrderType::Reservation);
}

bool TKROWaitResViewController::pushWaitTaxiIfForegroundWithStatusModel(
    const std::shared_ptr<TKOrderStatusModel>& model) {
    // Reminders are registered on every call, before telling; the result is true only when the
    // page stays.
    rememberTaken(model);
    if (tellTaken(model ? model->driver() : nullptr)) return true;
    pushWaitTaxi();
    return false;
}

bool TKROWaitResViewController::tellTaken(const std::shared_ptr<TKDriverModel>& driver) {
    const bool top = isTop();
    const bool follows = top || coveredByOwnResendScreen();
    // When the page follows its order neither on top nor under its own resend screen, nothing is
    // told and the caller moves on. In the foreground the sound plays on each call.
    if (!follows) return false;
    if (!inBackground()) {
        AudioManager::sharedInstance()->startPlayWithFile("taxi_response");
        return false;
    }
    TKLocalNotifier::sharedInstance()->registerHaveResponseLocalNotificationForOid(
        getOid(), driver, getNotifyText(driver), "taxi_response.m4a");
    // Under the resend screen no tick comes to move on later: the move is made now.
    return top;
}

bool TKROWaitResViewController::checkTimeout() const {
    // True once more than 89 ticks (389 less 300) have passed, that is, inside the final phase.
    return countDownObject_ && countDownObject_->getPastCount() > kCountDown - kFinalPhase;
}

bool TKROWaitResViewController::isOwnResendScreen(const TKOrderViewController& page) const {
    // Recognizes this page's own resend screen by its dynamic type.
    return dynamic_cast<const TKROWaitRetryViewController*>(&page) != nullptr;
}

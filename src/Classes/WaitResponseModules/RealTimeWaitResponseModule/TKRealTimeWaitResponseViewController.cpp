/*
 * Drives the real-time order's wait for a driver from the home page's timer and from the status
 * replies. create wires the page to reachability and to its status client, and each appearance
 * restarts the countdown. polling then runs once per tick while the page is on top: it asks for
 * the status and picks the next page from the remaining count and from whether a driver holds the
 * order. A reply that shows a taken order stores it in the shared TKGlobalSetting and the user
 * defaults and hands over to the wait for the taxi. A timeout reply sets hasOrderTimeOut_ instead,
 * which the next final-phase tick turns into the resend screen.
 */
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"

#include <fmt/format.h>

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "Classes/WaitResponseModules/TKWaitResponseRetryViewController.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

#define TK_WAIT_LOG(text) OVLoger::GetInstance()->addLog((text), __FILE__, __func__, __LINE__, 0, true)

namespace {

// Absent driver fields become empty text in the log and notification strings rather than failing
// the format.
std::string textOf(const std::optional<std::string>& s) { return s.value_or(""); }

}  // namespace

// Reachability and the status client are set up on the finished page, once a shared pointer owns
// it.
std::shared_ptr<TKRealTimeWaitResponseViewController> TKRealTimeWaitResponseViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKRealTimeWaitResponseViewController>(Passkey{}, std::move(superView),
                                                                       std::move(navigationController));
    page->observeReachability();
    page->createApiAccess();
    return page;
}

TKRealTimeWaitResponseViewController::TKRealTimeWaitResponseViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKWaitResponseViewController(key, std::move(superView), std::move(navigationController)) {}

// Keeps the page's tip and the shared setting's tip equal, so later reads from either agree.
void TKRealTimeWaitResponseViewController::setCurrentTip(std::int32_t tip) {
    TKWaitResponseViewController::setCurrentTip(tip);
    TKGlobalSetting::sharedInstance()->setTip(tip);
}

void TKRealTimeWaitResponseViewController::viewWillAppearTK(bool animated) {
    TKWaitResponseViewController::viewWillAppearTK(animated);
    // Every appearance, the return from the resend screen included, waits the full length.
    countDownObject_ = TKCountDownObject::countDownObjectWithMaxCount(kCountDown);
}

void TKRealTimeWaitResponseViewController::viewDidAppearTK(bool animated) {
    TKWaitResponseViewController::viewDidAppearTK(animated);
    // Cleared on each appearance, since a flag left from before the resend screen would otherwise
    // send the page straight back there on its first final-phase tick.
    hasOrderTimeOut_ = false;
}

void TKRealTimeWaitResponseViewController::viewWillDisappearTK(bool animated) {
    TKWaitResponseViewController::viewWillDisappearTK(animated);
    // The final-phase HUD belongs to this page and must not stay over the next one.
    removeProgressHUD();
}

void TKRealTimeWaitResponseViewController::polling() {
    // While the cancel is under way its answer decides what comes next.
    if (!isTop() || !countDownObject_ || cancelUnderWay()) return;
    const std::int32_t remain = countDownObject_->getRemainCount();
    const std::int32_t past = countDownObject_->getPastCount();
    // With 350 remaining the map shows 50 seconds; from 300 down it shows 0 or less and the final
    // phase begins.
    const std::int32_t shown = remain - kFinalPhase;
    TKMapViewManager::sharedInstance()->setRemainsSeconds(shown);
    TK_WAIT_LOG(fmt::format("remainCount={},count={}", remain, past));

    // With an interval of 5, ticks with 0, 5, 10 and so on past send a request; the reply arrives
    // later in tkApiAccessGetOrderStatusModel.
    if (past % pollInterval() == 0) {
        TK_WAIT_LOG(fmt::format("getOrderStatus, count={}", past));
        // No client once the page has handed over to the wait for the taxi.
        if (auto api = apiAccess()) api->getOrderStatusByOid(getOid(), 0, past);
    }

    // While time remains, a driver holding the order wins over the final phase, and the HUD and
    // timeout push come only when none does. In the background nothing moves and a later
    // foreground tick acts.
    if (remain > 0) {
        if (!inBackground()) {
            if (driverHoldsOrder()) {
                TKMapViewManager::sharedInstance()->offLightTheDriver();
                pushWaitTaxi();
            } else if (shown < 1) {
                if (!progressHUD())
                    createProgressHUD(getTextForNetworkStatus(TKGlobalSetting::sharedInstance()->networkStatus()));
                if (hasOrderTimeOut_) pushWaitResponseRetryVC();
            }
        }
    } else {
        // Count used up: the resend screen, or the wait for the taxi if a driver took the order
        // meanwhile; this runs again on every later tick until a page is pushed.
        pushWaitResponseRetryVC();
    }
    countDownObject_->minus(1);
}

void TKRealTimeWaitResponseViewController::pushWaitTaxi() {
    if (!navigationBarTK()) return;
    pushNextPage(TKRealTimeWaitTaxiViewController::create(superView(), navigationController()));
}

// In the background only a recall is scheduled, and not when a driver already holds the order; the
// page stays as it is.
void TKRealTimeWaitResponseViewController::pushWaitResponseRetryVC() {
    if (inBackground()) {
        if (!driverHoldsOrder()) scheduleRecallOnce();
        return;
    }
    TKMapViewManager::sharedInstance()->offLightTheDriver();
    removeProgressHUD();
    if (driverHoldsOrder()) return pushWaitTaxi();
    // The resend screen inherits the order type and both call flags and is pushed animated, with
    // this page passed along.
    auto retry = TKWaitResponseRetryViewController::create(superView(), navigationController());
    retry->setOrderType(orderType_);
    retry->setSlideCall(innerSlideCall_);
    retry->setTextCall(innerTextCall_);
    if (auto stack = navigationBarTK()) stack->pushViewController(retry, true, shared_from_this());
}

void TKRealTimeWaitResponseViewController::tkApiAccessGetOrderStatusModel(TKApiAccess&,
                                                                          Ptr<TKOrderStatusModel> model) {
    // A missing model or driver is logged as 0 or (null) rather than dereferenced.
    const auto driver = model ? model->driver() : nullptr;
    TK_WAIT_LOG(fmt::format("getOrderStatus result, status={}, timeout={}, name={},phone={}",
                            model ? model->status() : 0, model ? model->timeout() : 0,
                            driver ? textOf(driver->name()) : "(null)", driver ? textOf(driver->phoneNumber()) : "(null)"));
    // An error reply carries no status: it would show no taxis reached. Under its own resend
    // screen the page still follows the order, so that a driver taking it is not missed there.
    if (!model || !model->isValid() || cancelUnderWay()) return;
    // top is read once, before any push below, so the checks after a push still use the value from
    // before it.
    const bool top = isTop();
    if (!top && !coveredByOwnResendScreen()) return;
    if (top) TKMapViewManager::sharedInstance()->setTaxiCount(model->driverNum());

    const std::int32_t status = model->status();
    // Over (cancelled, ended by the server): nothing of a taken order is kept.
    if (status == 4) return orderEnded();
    // Statuses 1 to 3 mean a driver holds the order; the status is saved on every such reply, the
    // strived time only on the first one this page sees.
    if (status >= 1 && status <= 3) {
        saveOrderStatus(model);
        // The last order's id locates the order after a restart until its crash record is on disk.
        TKOrderHelper::removeLastOrderIdOnceSaved();
        if (!savedStrivedTime_) {
            savedStrivedTime_ = true;
            TKOrderHelper::updateStrivedTimeForOid(getOid());
        }
        // Status 1 stops here only when the page stays, in the background on top. Statuses 2 and 3
        // stop silently there with no notification and otherwise hand over to the wait for the
        // taxi.
        if (status == 1) {
            if (pushWaitTaxiIfForegroundWithStatusModel(model)) return;
        } else {
            if (inBackground() && top) return;
            pushWaitTaxiIfForegroundWithStatusModel(model);
        }
    }

    // Under the resend screen the rest (the resend suggestion) has already been done.
    if (!top) return;
    // A server timeout flags the resend screen for the next final-phase tick, drops the last order
    // id, schedules the recall and writes the logs out now.
    if (model->timeout() == 1) {
        hasOrderTimeOut_ = true;
        TKOrderHelper::removeLastOrderIdOnceSaved();
        scheduleRecallOnce();
        OVLoger::GetInstance()->flushLogs();
    }
}

void TKRealTimeWaitResponseViewController::tkApiAccessFailWithErrorWithType(
    TKApiAccess& api, const std::optional<plat::HttpError>& error, int type) {
    TKWaitResponseViewController::tkApiAccessFailWithErrorWithType(api, error, type);
    // Base handling runs first; only failures of the status request type are logged here.
    if (type == kStatusFailureType) TK_WAIT_LOG(std::string("getOrderStatus fail"));
}

std::optional<std::string> TKRealTimeWaitResponseViewController::getOrderCityName() const {
    return TKGlobalSetting::sharedInstance()->getCurrentCity();
}

std::optional<std::string> TKRealTimeWaitResponseViewController::getOid() const {
    return TKGlobalSetting::sharedInstance()->getOrderOid();
}

// With no tip list the stored tip is 0.
void TKRealTimeWaitResponseViewController::saveTipWithIndex(std::int32_t index) {
    auto list = getOrderTipListModel();
    TKGlobalSetting::sharedInstance()->setTip(list ? list->getTipForIndex(index) : 0);
}

void TKRealTimeWaitResponseViewController::saveOrderStatus(const std::shared_ptr<TKOrderStatusModel>& model) {
    TKGlobalSetting::sharedInstance()->setOrderStatus(model);
    auto& defaults = plat::UserDefaults::standard();
    // The crash sign is synchronized to disk together with the status, before the last order id is
    // dropped by the caller.
    defaults.setInteger("TK_kCrashSign", 1);
    defaults.synchronize();
    TKOrderHelper::toWaitRealOrder(1);
    TKMapViewManager::sharedInstance()->keepOrderView();
}

bool TKRealTimeWaitResponseViewController::pushWaitTaxiIfForegroundWithStatusModel(
    const std::shared_ptr<TKOrderStatusModel>& model) {
    // Returns true only when the page stays on top in the background, waiting for a foreground
    // tick. The local notification and the sound are each given at most once per page.
    const bool top = isTop();
    const bool follows = top || coveredByOwnResendScreen();
    if (follows && inBackground()) {
        if (!hasLocalNotify_) {
            const auto& driver = model ? model->driver() : nullptr;
            const std::string text =
                driver ? fmt::format("{} {} {}已来接您，请耐心等待~", textOf(driver->company()), textOf(driver->card()),
                                     textOf(driver->name()))
                       : std::string("已来接您，请耐心等待~");
            TKLocalNotifier::sharedInstance()->registerHaveResponseLocalNotificationForOid(getOid(), driver, text,
                                                                                         "taxi_response.m4a");
            hasLocalNotify_ = true;
        }
        // Under the resend screen no tick comes to move on later: the move is made now.
        if (top) return true;
    } else if (follows && !hasSoundNotify_) {
        hasSoundNotify_ = true;
        AudioManager::sharedInstance()->startPlayWithFile("taxi_response");
    }
    // No later reply reaches this page.
    removeApiAccess();
    pushWaitTaxi();
    return false;
}

// True once more than 98 ticks (398 less 300) have passed, that is, inside the final phase.
bool TKRealTimeWaitResponseViewController::checkTimeout() const {
    return countDownObject_ && countDownObject_->getPastCount() > kCountDown - kFinalPhase;
}

// Recognizes this page's resend screen by its dynamic type.
bool TKRealTimeWaitResponseViewController::isOwnResendScreen(const TKOrderViewController& page) const {
    return dynamic_cast<const TKWaitResponseRetryViewController*>(&page) != nullptr;
}

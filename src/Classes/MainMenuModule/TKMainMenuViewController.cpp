/*
 * Drives the home page. It builds the bottom bar with its call, text and reservation buttons, and
 * turns a held call-button press into a voice recording shown in a blurred overlay. It pushes the
 * order, waiting, comment and driver pages on top of itself, always through pushFromHome, which
 * makes a page only while home is on top. Notifications registered in create reach member
 * functions through weak references, so a destroyed page ignores them. A repeating tick forwards
 * polling to the top order page, a second timer refreshes the overlay's level, and run-loop
 * performs keyed by this page and a name delay the nearby-taxi retries, the unfinished-order
 * request and the slide to settings.
 */
#include "Classes/MainMenuModule/TKMainMenuViewController.h"

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/FinishOrderModule/TKShowFinishController.h"
#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/NodeModel/TKRealTimeOrderModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/Model/RequestModel/TKUnFinishOrderModel.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/OrderTaxiModules/RealTimeOrderModule/TKRealTimeConfirmOrderVierController.h"
#include "Classes/OrderTaxiModules/ReservationOrderModule/TKReservationOrderViewController.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapUtils.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TKBase/TKWarmUp.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitResViewController.h"
#include "Classes/WaitTaxiModules/ReservationWaitTaxiModule/TKReservationWaitTaxiViewController.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace {

// Request type codes passed to tkApiAccessFailWithErrorWithType, which tell the nearby-driver
// search and the unfinished-order count apart.
constexpr int kFailureNearByDrivers = 18;
constexpr int kFailureUnfinishedOrders = 27;

// __FILE__ expands here, so every entry carries this file's path, while the function and line come
// from the caller.
void writeLog(const std::string& text, const char* function, int line) {
    OVLoger::GetInstance()->addLog(text, __FILE__, function, line, 0, true);
}

void clickSound() { AudioManager::sharedInstance()->startPlayAudioFile("sfx_click"); }

// Returns false when no current city model is known, so an unknown city never forces text-only
// calls.
bool onlyTextInCurrentCity() {
    auto city = TKGlobalSetting::sharedInstance()->getLocationCurrentCityModel();
    return city && city->shouldOnlyText();
}

}  // namespace

// Wiring happens after make_shared and not in the constructor, because observe, the timers and the
// delegate all need shared_from_this. The resign-active notification is routed to
// applicationDidBecomeActiveNotification, which cancels any recording.
std::shared_ptr<TKMainMenuViewController> TKMainMenuViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKMainMenuViewController>(Passkey{}, std::move(superView),
                                                           std::move(navigationController));
    page->observe(plat::ApplicationWillResignActiveNotification,
                  [](TKMainMenuViewController& p, const plat::Notification&) { p.applicationDidBecomeActiveNotification(); });
    page->isFirstIn_ = true;
    page->createApiAccess();
    page->observe(kWaitRealResponse,
                  [](TKMainMenuViewController& p, const plat::Notification& n) { p.gotoWaitRealResponseView(n.object); });
    page->observe(kWaitPreResponse, [](TKMainMenuViewController& p, const plat::Notification&) { p.gotoWaitPreResponseView(); });
    page->observe(kOrderWaitResponse, [](TKMainMenuViewController& p, const plat::Notification&) { p.gotoWaitRetryView(); });
    page->observe(kOrderShowComment, [](TKMainMenuViewController& p, const plat::Notification&) { p.gotoCommentView(); });
    page->observe(kOrderWaitOnboard, [](TKMainMenuViewController& p, const plat::Notification&) { p.gotoWaitOnboardView(); });
    page->observe(kOrderConsultClosed, [](TKMainMenuViewController& p, const plat::Notification&) { p.gotoCloseOrderView(); });
    page->observe(kBackToRoot, [](TKMainMenuViewController& p, const plat::Notification&) { p.backtoRootView(); });
    page->observe(kChangeCallType, [](TKMainMenuViewController& p, const plat::Notification&) { p.changeCallType(); });
    page->observe(kLocationSucced, [](TKMainMenuViewController& p, const plat::Notification&) { p.locationSucced(); });
    page->observe(kReloadMap, [](TKMainMenuViewController& p, const plat::Notification&) { p.reloadMap(); });
    page->observe(kUnfinishTip, [](TKMainMenuViewController& p, const plat::Notification& n) { p.unFinishOrder(n.object); });
    page->observe(kUnfinishAccess,
                  [](TKMainMenuViewController& p, const plat::Notification&) { p.unfinishedOrderCnt(); });
    // This count of how often the record guide was shown comes from user defaults. While it is
    // below 1, a call-button press shows the guide instead of recording.
    page->shouGuidCount_ = static_cast<int>(plat::UserDefaults::standard().integer(kGuideCountKey));
    page->createTimerPolling();
    // The map manager holds this page as its delegate. The destructor clears that only when the
    // registration has already expired.
    TKMapViewManager::sharedInstance()->setDelegate(page);
    return page;
}

TKMainMenuViewController::~TKMainMenuViewController() {
    // Observers are dropped first so no notification reaches a page being torn down, and
    // cancelAll(this) drops every delayed perform keyed by this page.
    observers_.clear();
    plat::RunLoop::main().cancelAll(this);
    removeTimerPolling();
    if (timerRecord_) timerRecord_->invalidate();
    if (recordView_ && recordView_->superview()) recordView_->removeFromSuperview();
    // The guide views live in the window, not in the page's view, so they are removed here
    // explicitly.
    for (const plat::ViewPtr& v : {std::static_pointer_cast<plat::View>(guideView_), guideBackgroundView_})
        if (v && v->superview()) v->removeFromSuperview();
    // Only its own registration: a newer home page may have taken the place.
    auto manager = TKMapViewManager::sharedInstance();
    if (manager->delegate().expired()) manager->setDelegate({});
}

std::shared_ptr<TKMainMenuViewController> TKMainMenuViewController::self() {
    // Throws std::bad_weak_ptr while no shared_ptr owns the page, so it works only once
    // make_shared in create has returned.
    return std::static_pointer_cast<TKMainMenuViewController>(shared_from_this());
}

void TKMainMenuViewController::observe(const std::string& name,
                                       std::function<void(TKMainMenuViewController&, const plat::Notification&)> fn) {
    // The weak capture keeps the notification center from holding the page alive. The registration
    // tokens are kept in observers_, which the destructor clears.
    std::weak_ptr<TKMainMenuViewController> weak = self();
    observers_.push_back(plat::NotificationCenter::defaultCenter().addObserver(
        name, [weak, fn = std::move(fn)](const plat::Notification& n) {
            if (auto page = weak.lock()) fn(*page, n);
        }));
}

std::shared_ptr<TKMainMenuBottomView> TKMainMenuViewController::mainMenuBottomView() const {
    // Returns null when no bottom view exists yet or it is of another type, so callers check
    // before use.
    return std::dynamic_pointer_cast<TKMainMenuBottomView>(bottomView());
}

bool TKMainMenuViewController::isCurrentRecording() const {
    // The bar's recording flag is the one record of whether a press is recording, and the result
    // is false when there is no bar.
    auto bar = mainMenuBottomView();
    return bar && bar->isRecording();
}

// ---- appearance ----

void TKMainMenuViewController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    auto more = setLeftButtonImage(TKGlobal::imageNamed("icon_more"), 60, {11, 17, 11, 18});
    if (more) {
        more->setImage(TKGlobal::imageNamed("icon_more"), plat::control::Highlighted);
        more->addTarget(self(), &TKMainMenuViewController::moreButtonClicked, plat::control::TouchUpInside);
    }
    setRightButton(nullptr);
    // The mark is added on each appearance while the setting reports an unfinished order.
    // addTodoMark skips a button that already holds it.
    if (more && TKGlobalSetting::sharedInstance()->hasUnFinishOrder()) addTodoMark(*more);
    setTitleImage(TKGlobal::imageNamed("mainmenu_tukataxi_logo"), {0, 0, 109, 25});

    // The bar is built once, and later appearances keep the existing one. Without a super view
    // there is nothing to add it to.
    if (bottomView() || !superView()) return;
    const float height = superView()->bounds().height();
    // The bar is pinned to the bottom and is 320 wide. For a 480-high super view its top is at 480
    // − kBottomHeight.
    auto bar = TKMainMenuBottomView::create({0, height - kBottomHeight, 320, kBottomHeight});
    auto stack = navigationBarTK();
    auto barView = stack ? stack->navigationBarView() : nullptr;
    // When both share the super view, the bar is inserted below the navigation bar so it is never
    // drawn over it.
    if (barView && barView->superview() == superView()) superView()->insertSubviewBelow(bar, barView.get());
    else superView()->addSubview(bar);
    auto me = self();
    bar->textButton()->addTarget(me, &TKMainMenuViewController::textButtonClicked, plat::control::TouchUpInside);
    // The call button reports each touch phase to its own handler. Down starts a recording, while
    // the releases and drags are forwarded to the overlay.
    const auto& call = bar->realTimeOrderButton();
    call->addTarget(me, &TKMainMenuViewController::realTimeOrderButtonTouchDown, plat::control::TouchDown);
    call->addTarget(me, &TKMainMenuViewController::realTimeOrderButtonTouchUpInside, plat::control::TouchUpInside);
    call->addTarget(me, &TKMainMenuViewController::realTimeOrderButtonTouchUpOutside, plat::control::TouchUpOutside);
    call->addTarget(me, &TKMainMenuViewController::realTimeOrderButtonTouchDragInside, plat::control::TouchDragInside);
    call->addTarget(me, &TKMainMenuViewController::realTimeOrderButtonTouchDragOutside,
                    plat::control::TouchDragOutside);
    // The reservation button's handler, realTimeOrderButtonClicked, pushes the reservation order
    // page.
    bar->reservationOrderButton()->addTarget(me, &TKMainMenuViewController::realTimeOrderButtonClicked,
                                             plat::control::TouchUpInside);
    setBottomView(bar);
}

void TKMainMenuViewController::viewDidAppearTK(bool animated) {
    TKOrderViewController::viewDidAppearTK(animated);
    // Cleared here as well as in viewDidDisappearTK, because the press handler refuses to record
    // while it is set.
    willDisappear_ = false;
    TKMapViewManager::sharedInstance()->setCommonState(TKMapState::Idle);
    // The count is requested on the first appearance only. Later requests come from logins and the
    // kUnfinishAccess notification.
    if (!askedUnfinished_) {
        askedUnfinished_ = true;
        unfinishedOrderCnt();
    }
    // Recreates or reattaches the overlay and restarts its level timer, so both are ready before
    // the next press.
    createRecordView();
    tryRescueOrder();
    oldLoginProcess();
    if (auto delegate = stackDelegate()) delegate->orderViewControllerGetConfigData(*this);
    // The pages opened from here have their first opening readied while the screen is idle.
    std::weak_ptr<TKMainMenuViewController> weak = self();
    // Warm-up runs only while this predicate holds: the page is alive, not disappearing, and the
    // top order page.
    TKWarmUp::start(this, [weak] {
        auto page = weak.lock();
        auto stack = page ? page->navigationBarTK() : nullptr;
        return page && !page->willDisappear_ && stack && stack->topOrderViewController() == page;
    });
}

void TKMainMenuViewController::viewWillDisappearTK(bool animated) {
    TKOrderViewController::viewWillDisappearTK(animated);
    // Stopped first so no warm-up work runs while the page leaves.
    TKWarmUp::stop(this);
    // A recording needs home on top: covered, it ends as cancelled.
    if (isCurrentRecording()) cancelRecording();
    // The overlay is hidden rather than removed, and the level timer's tick skips a hidden
    // overlay.
    if (recordView_) recordView_->setHidden(true);
    // Marks the page as leaving; both the press handler and the warm-up predicate check it.
    willDisappear_ = true;
}

void TKMainMenuViewController::viewDidDisappearTK(bool keepBarItems) {
    TKOrderViewController::viewDidDisappearTK(keepBarItems);
    // Reset so that the flag marks only the span between will-disappear and did-disappear.
    willDisappear_ = false;
}

// ---- the tick ----

void TKMainMenuViewController::createTimerPolling() {
    // Any earlier timer is invalidated first so only one tick runs. The weak capture lets the page
    // be destroyed while the timer is still scheduled.
    removeTimerPolling();
    std::weak_ptr<TKMainMenuViewController> weak = self();
    timerPolling_ = plat::RunLoop::main().schedule(kTickInterval, true, [weak] {
        if (auto page = weak.lock()) page->pollingOrder();
    });
}

void TKMainMenuViewController::removeTimerPolling() {
    if (timerPolling_) timerPolling_->invalidate();
    timerPolling_.reset();
}

void TKMainMenuViewController::pollingOrder() {
    auto stack = navigationBarTK();
    auto top = stack ? stack->topOrderViewController() : nullptr;
    // Polls whichever order page is on top, which may not be home, and only when that page's
    // shouldUsePollingTimer allows it.
    if (top && top->shouldUsePollingTimer()) top->polling();
}

// ---- hand-off notifications ----

void TKMainMenuViewController::pushFromHome(const PageMaker& make, bool animated) {
    // A null page from make pushes nothing. Animated pushes go through pushViewController and
    // unanimated ones through pushViewController2, and both pass home as the source.
    auto stack = navigationBarTK();
    // Made only for a push the stack takes: making a page may mark an order as being made.
    if (!stack || !isTopPage()) return;
    auto page = make();
    if (!page) return;
    if (animated) stack->pushViewController(page, true, self());
    else stack->pushViewController2(page, false, self());
}

void TKMainMenuViewController::gotoWaitRealResponseView(const plat::Value& object) {
    std::optional<TKOrderType> type;
    // The order type arrives as a number or a numeric string, so "2" and 2 both reach
    // orderTypeFromNumber(2). Any other value leaves it unset, and setOrderType is then not
    // called.
    if (object.is_string()) type = orderTypeFromNumber(textIntValue(object.get<std::string>()));
    else if (object.is_number_integer()) type = orderTypeFromNumber(object.get<std::int32_t>());
    pushFromHome([this, type] {
        auto page = TKRealTimeWaitResponseViewController::create(superView(), navigationController());
        if (type) page->setOrderType(*type);
        return page;
    });
}

void TKMainMenuViewController::gotoWaitPreResponseView() {
    pushFromHome([this] { return TKROWaitResViewController::create(superView(), navigationController()); });
}

void TKMainMenuViewController::gotoWaitRetryView() {
    // The recall flag is cleared even when the push is then refused because home is covered.
    TKGlobalSetting::sharedInstance()->setIsClickRecall(false);
    pushFromHome([this] { return TKROWaitResViewController::create(superView(), navigationController()); }, false);
}

void TKMainMenuViewController::gotoCommentView() {
    pushFromHome([this] { return TKEvaluateDriverViewController::create(superView(), navigationController()); });
}

void TKMainMenuViewController::gotoWaitOnboardView() {
    pushFromHome([this] { return TKReservationWaitTaxiViewController::create(superView(), navigationController()); });
}

void TKMainMenuViewController::gotoCloseOrderView() {
    pushFromHome([this] { return TKShowFinishController::create(superView(), navigationController()); });
}

void TKMainMenuViewController::backtoRootView() {
    // The map returns to idle and loses its route and driver pins before seeking, because
    // seekDriver does nothing unless the map is idle.
    auto manager = TKMapViewManager::sharedInstance();
    manager->setCommonState(TKMapState::Idle);
    manager->removeRoute();
    manager->removeAllDriverAnn();
    seekDriver();
}

void TKMainMenuViewController::changeCallType() {
    auto stack = navigationBarTK();
    // Only home's own bar changes, and only while home is on top. A recording in progress keeps
    // its call type.
    if (!stack || !stack->isTopViewController(self())) return;
    auto bar = mainMenuBottomView();
    if (!bar || bar->isRecording()) return;
    auto city = TKGlobalSetting::sharedInstance()->getLocationCurrentCityModel();
    // Without a known city the bar falls back to voice.
    bar->changeVoiceType(city ? city->callType() : TKMainMenuBottomView::kVoice, true);
}

// ---- bar buttons ----

void TKMainMenuViewController::moreButtonClicked() {
    // The click sounds even when the press is then ignored during a recording.
    clickSound();
    if (isCurrentRecording()) return;
    // Without a login the login screen opens instead. It is marked as entered from home, so its
    // success slides on to settings.
    if (!TKGlobalSetting::sharedInstance()->hasLogin()) {
        presentLoginViewController(kLoginEnterHome);
        return;
    }
    if (auto delegate = stackDelegate()) delegate->orderViewControllerRevealSidebar(*this);
}

// Presents login inside its own navigation controller, and does nothing without a navigation
// controller. Home is the delegate, so success returns to loginViewControllerSuccessed.
void TKMainMenuViewController::presentLoginViewController(int enterType) {
    auto nav = navigationController();
    if (!nav) return;
    auto login = TKLoginViewController::create();
    login->setDelegate(std::weak_ptr<TKLoginViewControllerDelegate>(self()));
    login->setLoginEnterType(enterType);
    nav->presentViewController(TKNavViewController::create(login), true);
}

void TKMainMenuViewController::loginViewControllerSuccessed(TKLoginViewController&, int loginEnterType) {
    // Any login refreshes the unfinished-order count. Only one started from home's more button
    // schedules the slide to settings after kSlideToSettingsDelay, keyed so the destructor's
    // cancelAll drops it.
    unfinishedOrderCnt();
    if (loginEnterType != kLoginEnterHome) return;
    shouldSlideToSettings_ = true;
    std::weak_ptr<TKMainMenuViewController> weak = self();
    plat::RunLoop::main().performAfter(kSlideToSettingsDelay, [weak] {
        if (auto page = weak.lock()) page->slideToSettings();
    }, this, "slideToSettings");
}

void TKMainMenuViewController::slideToSettings() {
    // Cleared whether or not the menu then opens.
    shouldSlideToSettings_ = false;
    // The menu belongs over home: a page pushed meanwhile keeps the screen.
    if (!isTopPage()) return;
    moreButtonClicked();
}

void TKMainMenuViewController::realTimeOrderButtonClicked() {
    writeLog("push new preservation order taxi", __func__, __LINE__);
    TukAnalytics::event("call_taxi_pre");
    TukAnalytics::didEvent("rc_click");
    clickSound();
    auto setting = TKGlobalSetting::sharedInstance();
    // The order parameters and saved order id are reset before the push, even if home is covered
    // and the push is refused.
    setting->resetRealTimeOrderParam();
    setting->saveOrderOid(std::nullopt);
    pushFromHome([this] { return TKReservationOrderViewController::create(superView(), navigationController()); });
}

// ---- the call button ----

void TKMainMenuViewController::realTimeOrderButtonTouchDown(plat::Control&, const plat::Event*) {
    auto setting = TKGlobalSetting::sharedInstance();
    // Outside the service area the press only shows the error, and no analytics event is sent.
    if (!setting->isInServiceCity()) {
        TKAlertView::showOutOfServiceError();
        return;
    }
    TukAnalytics::event("call_taxi_now");
    TukAnalytics::didEvent("vc_call_now");
    auto audio = AudioManager::sharedInstance();
    // The audio manager reports to this page from here on, before any recording starts.
    audio->setDelegate(std::weak_ptr<AudioManagerDelegate>(self()));
    // Until the guide has been seen, a press shows it instead of recording.
    if (shouGuidCount_ < 1) {
        showGuidRecord();
        return;
    }
    // The previous order id and parameters are cleared only for a real attempt, after the guide
    // check.
    setting->saveOrderOid(std::nullopt);
    setting->resetRealTimeOrderParam();
    // A recorder that is not ready counts a failed recording and stops here.
    if (!audio->isNormal()) {
        TukAnalytics::didEvent("vc_record_fail");
        return;
    }
    // A press while the page is leaving starts nothing.
    if (willDisappear_) return;
    addRecordView();
    // Stays null when there is no super view, because createRecordView then makes nothing.
    if (!recordView_) return;
    // A backdrop blurred by 4 pt keeps no detail finer than a point: drawn at a pixel a point it
    // looks the same once blurred and shown, for a quarter of the drawing, blur and memory.
    auto snapshot = TKMapViewManager::sharedInstance()->mapView()->snapshot(1);
    const auto& backdrop = recordView_->backgorundView();
    // From 6.0 on, the backdrop is blurred asynchronously and finishBlur runs when that ends.
    // Older systems skip the blur, start at once and fade the backdrop in over 0.4 s.
    if (plat::Device::current().systemVersionNumber() >= 6.0) {
        std::weak_ptr<TKMainMenuViewController> weak = self();
        // Handed over: the snapshot's pixels become the backdrop's.
        backdrop->setImageToBlur(std::move(snapshot), kBlurRadius, [weak](const std::optional<OVError>&) {
            // Runs whether or not the blur reported an error, and the error is ignored.
            if (auto page = weak.lock()) page->finishBlur();
        });
    } else {
        finishBlur();
        backdrop->setAlpha(0);
        std::weak_ptr<BDImageView> weak = backdrop;
        plat::ViewAnimation::animate(0.4, [weak] {
            if (auto b = weak.lock()) b->setAlpha(1.0f);
        });
    }
}

void TKMainMenuViewController::finishBlur() {
    // The press was given up while the backdrop was blurred (home covered, the client sent away).
    if (!isCurrentRecording()) return;
    // The start time is taken only when recording begins, so the blur's own time does not count
    // toward the recording's length.
    startRecordDate_ = plat::Date::now();
    if (recordView_) recordView_->touchDown(nullptr);
    // The level timer is woken only for a visible overlay; createRecordView paused it while the
    // overlay was hidden.
    if (timerRecord_ && recordView_ && !recordView_->isHidden()) timerRecord_->setPaused(false);
}

// Releases reach the overlay only while this press records: a press that started nothing (the
// page being covered, an interruption) must not report a short recording afterwards.
void TKMainMenuViewController::realTimeOrderButtonTouchUpInside(plat::Control&, const plat::Event* event) {
    if (!TKGlobalSetting::sharedInstance()->isInServiceCity()) {
        TKAlertView::showOutOfServiceError();
        return;
    }
    // With the count still below 1 the guide is shown. If a guide is already up, showGuidRecord
    // closes it instead.
    if (shouGuidCount_ < 1) {
        showGuidRecord();
        return;
    }
    if (recordView_ && isCurrentRecording()) recordView_->touchFinished(event);
}

// This handler has no guide check, unlike the inside release.
void TKMainMenuViewController::realTimeOrderButtonTouchUpOutside(plat::Control&, const plat::Event* event) {
    if (!TKGlobalSetting::sharedInstance()->isInServiceCity()) {
        TKAlertView::showOutOfServiceError();
        return;
    }
    if (recordView_ && isCurrentRecording()) recordView_->touchFinished(event);
}

void TKMainMenuViewController::realTimeOrderButtonTouchDragInside(plat::Control&, const plat::Event* event) {
    // From a count of 0 with no guide up, showGuidRecord raises the count to 1 and the next line
    // raises it to 2. With a guide already up, the guide closes and the count rises by 1.
    if (shouGuidCount_ < 1) {
        showGuidRecord();
        shouGuidCount_ += 1;
        return;
    }
    if (recordView_ && isCurrentRecording()) recordView_->touchDragInside(event);
}

void TKMainMenuViewController::realTimeOrderButtonTouchDragOutside(plat::Control&, const plat::Event* event) {
    // Forwarded only while the press records, like the releases.
    if (recordView_ && isCurrentRecording()) recordView_->touchDragOutside(event);
}

// ---- the overlay ----

void TKMainMenuViewController::createRecordView() {
    // The overlay needs the super view as its host, so without it neither the overlay nor its
    // timer is made.
    if (!superView()) return;
    auto delegate = std::weak_ptr<TKRecordViewDelegate>(self());
    if (!recordView_) {
        const float mapHeight = TKMapViewManager::sharedInstance()->mapView()->frame().height();
        // Placed at y 44 and as tall as the map, below the bottom bar so the bar's buttons stay
        // above it.
        recordView_ = TKRecordView::create({0, 44, superView()->bounds().width(), mapHeight});
        recordView_->setDelegate(delegate);
        superView()->insertSubviewBelow(recordView_, bottomView().get());
    }
    // An overlay detached by removeRecordView is put back and given the delegate again.
    if (!recordView_->superview()) {
        recordView_->setDelegate(delegate);
        superView()->insertSubviewBelow(recordView_, bottomView().get());
    }
    // The level timer is always replaced, so only one runs. It holds the overlay weakly and
    // updates it only while it is visible and attached.
    if (timerRecord_) timerRecord_->invalidate();
    std::weak_ptr<TKRecordView> weak = recordView_;
    timerRecord_ = plat::RunLoop::main().schedule(kLevelInterval, true, [weak] {
        auto overlay = weak.lock();
        if (overlay && !overlay->isHidden() && overlay->superview()) overlay->updateLevel();
    });
    // It has nothing to do while the overlay is hidden: it sleeps until the overlay shows, so
    // that a home at rest does not wake five times a second.
    if (recordView_->isHidden()) timerRecord_->setPaused(true);
}

void TKMainMenuViewController::addRecordView() {
    // Map annotations are deselected and prompts cleared so nothing covers the overlay. Then it is
    // reset and the bar is marked as recording, the flag isCurrentRecording reads.
    TKMapViewManager::sharedInstance()->setAnnotationsSelected(false, false);
    PromptCenter::sharedInstance()->removeAllPrompt();
    createRecordView();
    if (recordView_) recordView_->reset();
    if (auto bar = mainMenuBottomView()) bar->setRecordingStatus(true);
}

void TKMainMenuViewController::removeRecordView() {
    // Drops the level timer and detaches the overlay but keeps the object, so createRecordView can
    // reattach it. Clearing the bar's flag ends the recording state.
    if (timerRecord_) timerRecord_->invalidate();
    timerRecord_.reset();
    if (recordView_ && recordView_->superview()) recordView_->removeFromSuperview();
    if (auto bar = mainMenuBottomView()) bar->setRecordingStatus(false);
}

// Registered for ApplicationWillResignActiveNotification in create, so leaving the app cancels any
// recording.
void TKMainMenuViewController::applicationDidBecomeActiveNotification() { cancelRecording(); }

void TKMainMenuViewController::cancelRecording() {
    // The overlay is told to cancel before it is detached.
    if (recordView_) recordView_->cancel();
    removeRecordView();
}

// ---- the guide ----

void TKMainMenuViewController::showGuidRecord() {
    // A call while a guide is up closes it instead, so repeated calls toggle.
    if (guideView_ || guideBackgroundView_) {
        guideFinish();
        return;
    }
    if (recordView_) recordView_->setIsShowGuide(true);
    shouGuidCount_ += 1;
    auto window = plat::Application::shared().keyWindow();
    // The guide is 250 by 327 at x 35 and centred vertically; in a 480-high window its y is (480 −
    // 327) / 2 = 76.5.
    guideView_ = TKMainGuideView::create({35, 0, 250, 327});
    // The backdrop covers the whole window. Without a key window both views get made but are never
    // added.
    guideBackgroundView_ = plat::View::create(window ? window->bounds() : plat::Rect{});
    guideBackgroundView_->setBackgroundColor(plat::Color::black());
    if (window) {
        plat::Rect frame = guideView_->frame();
        frame.origin.y = (window->bounds().height() - frame.height()) / 2;
        guideView_->setFrame(frame);
    }
    guideView_->setAlpha(0);
    guideBackgroundView_->setAlpha(0);
    if (window) {
        window->addSubview(guideBackgroundView_);
        window->addSubview(guideView_);
    }
    std::weak_ptr<plat::View> weakGuide = guideView_, weakBackdrop = guideBackgroundView_;
    // Fades the backdrop to 0.7 and the guide to fully opaque over kGuideFade.
    plat::ViewAnimation::animate(kGuideFade, [weakGuide, weakBackdrop] {
        if (auto b = weakBackdrop.lock()) b->setAlpha(0.7f);
        if (auto g = weakGuide.lock()) g->setAlpha(1.0f);
    });
    guideView_->setDelegate(std::weak_ptr<MainGuideViewDelegate>(self()));
    auto& defaults = plat::UserDefaults::standard();
    // Defaults store one more than the in-memory count, so from 0 memory holds 1 and defaults hold
    // 2.
    defaults.setInteger(kGuideCountKey, shouGuidCount_ + 1);
    defaults.synchronize();
}

void TKMainMenuViewController::guideFinish() {
    // Both views fade out and are removed only when the fade ends. guideView_ and
    // guideBackgroundView_ stay set afterwards, so the next showGuidRecord finds them and calls
    // this again.
    if (recordView_) recordView_->setIsShowGuide(false);
    std::weak_ptr<plat::View> weakGuide = guideView_, weakBackdrop = guideBackgroundView_;
    plat::ViewAnimation::animate(kGuideFade, [weakGuide, weakBackdrop] {
        if (auto b = weakBackdrop.lock()) b->setAlpha(0);
        if (auto g = weakGuide.lock()) g->setAlpha(0);
    }, [weakGuide, weakBackdrop](bool) {
        if (auto b = weakBackdrop.lock()) b->removeFromSuperview();
        if (auto g = weakGuide.lock()) g->removeFromSuperview();
    });
}

// ---- results of the overlay ----

void TKMainMenuViewController::recordSucceedWithData(const plat::Data& data) {
    // Ignored unless the bar still marks a recording and finishBlur set a start time, so a result
    // arriving after a cancel does nothing.
    if (!isCurrentRecording() || !startRecordDate_) return;
    removeRecordView();
    auto setting = TKGlobalSetting::sharedInstance();
    auto city = setting->getLocationCurrentCityModel();
    // A text-only city shows its message instead of ordering, and the recorded data is dropped.
    if (city && city->shouldOnlyText()) {
        showCallMessage(city);
        return;
    }
    // The length is measured from finishBlur's start, not from the press, so the blur's time is
    // excluded.
    const double elapsed = plat::Date::now().timeIntervalSince(*startRecordDate_);
    if (elapsed < kShortestRecording) {
        TukAnalytics::didEvent("vc_record_too_short");
        PromptCenter::sharedInstance()->addType(1, std::string(kTooShortText), false);
        return;
    }
    // The data and duration are stored in the global setting before the confirm page is pushed
    // with no address.
    setting->setRecordData(data);
    setting->setVoiceTime(static_cast<float>(elapsed));
    pushRealTimeOrderViewController(nullptr, false, false);
}

void TKMainMenuViewController::recordFailedWithError(const plat::AudioError& error) {
    // The overlay is always detached first. Then the text-only city, the recorder's cannot-record
    // error and the overlay's own short-recording codes are checked, in that order.
    removeRecordView();
    if (onlyTextInCurrentCity()) {
        showCallMessage(TKGlobalSetting::sharedInstance()->getLocationCurrentCityModel());
        return;
    }
    if (error.domain == AudioManager::kErrorDomain && error.code == AudioManager::kErrorCannotRecord) {
        PromptCenter::sharedInstance()->addType(1, std::string(kCannotRecordText), false);
        return;
    }
    // Without granted recording permission no prompt is shown.
    if (!TKGlobalSetting::sharedInstance()->recordGranted()) return;
    // Only the overlay's own codes: a recorder's error may carry the same numbers.
    if (error.domain != TKRecordView::kErrorDomain) return;
    if (error.code == TKRecordView::kErrorTooShort) {
        TukAnalytics::didEvent("vc_record_too_short");
        PromptCenter::sharedInstance()->addType(1, std::string(kTooShortText), false);
    } else if (error.code == TKRecordView::kErrorTooShortAtOnce) {
        PromptCenter::sharedInstance()->addType(1, std::string(kHoldToRecordText), false);
    }
}

// An interruption only detaches the overlay, and no prompt or order follows.
void TKMainMenuViewController::recordBeginInterruption() { removeRecordView(); }

void TKMainMenuViewController::resetRecordButton() {
    if (auto bar = mainMenuBottomView())
        bar->realTimeOrderButton()->setBackgroundImage(TKGlobal::imageNamed("mainmenu_call_taxi_normal"),
                                                       plat::control::Normal);
}

void TKMainMenuViewController::recordView(TKRecordView&, int selectIndex) {
    if (auto bar = mainMenuBottomView()) bar->setRecordingStatus(false);
    // A drop opens a page or the picker over home: never over a page that covers it.
    if (!isTopPage()) return;
    // Index 0 is home, 1 is company and 2 is a cancel; any other index does nothing.
    switch (selectIndex) {
    case 0:
        selectTarget(0, kHomeTag, "a_gohome", TKPOIView::kTypeHome);
        break;
    case 1:
        selectTarget(1, kCompanyTag, "a_gocompany", TKPOIView::kTypeCompany);
        break;
    case 2:
        TukAnalytics::event("a_cancel");
        TukAnalytics::didEvent("vc_record_cancel");
        break;
    default:
        break;
    }
}

// The first argument is unused. A saved address for the tag goes straight to the confirm page as a
// slide call, and without one the picker of pickerType opens.
void TKMainMenuViewController::selectTarget(int, const char* tag, const char* event, int pickerType) {
    TukAnalytics::event(event);
    auto addresses = TKGlobalSetting::sharedInstance()->commonAddressModel();
    auto saved = addresses ? addresses->getNameByTag(std::string(tag)) : nullptr;
    if (saved) pushRealTimeOrderViewController(saved, false, true);
    else createPoiView(pickerType);
}

// ---- the confirm page ----

void TKMainMenuViewController::pushRealTimeOrderViewController(const std::shared_ptr<TKAddressModel>& model,
                                                               bool textCall, bool slideCall) {
    // The bar leaves the recording state even when the push is refused.
    if (auto bar = mainMenuBottomView()) bar->setRecordingStatus(false);
    // What the call hands over is set only for a page that will show.
    const char* function = __func__;
    // The by-reference capture relies on pushFromHome calling make before this function returns.
    pushFromHome([&] {
        writeLog("push new order taxi", function, __LINE__);
        if (auto order = TKGlobalSetting::sharedInstance()->realTimeOrderModel()) order->setAddrRecommendModel(model);
        auto page = TKRealTimeConfirmOrderVierController::create(superView(), navigationController());
        page->setModel(model);
        page->setTextCall(textCall);
        page->setSlideCall(slideCall);
        // Only a plain text call, not a slide call, counts the text-call page event.
        if (textCall && !slideCall) TukAnalytics::didEvent("tc_order_page");
        return page;
    });
}

void TKMainMenuViewController::showCallMessage(const std::shared_ptr<TKCityModel>& city) {
    // Shows an empty title with the city's message, if any, and leaves the other alert parts
    // empty.
    TKAlertView::showWithTitle(std::string(), city ? city->callMsg() : std::nullopt, {}, std::nullopt, std::nullopt);
}

// ---- map bubbles and failures ----

void TKMainMenuViewController::pushDriverPage(const std::string& driverId) {
    TukAnalytics::didEvent("tk_main");
    // driverId is captured by reference, which relies on pushFromHome running make before this
    // function returns.
    pushFromHome([this, &driverId] { return TKDriverController::create(superView(), navigationController(), driverId); });
}

void TKMainMenuViewController::tkApiAccessFailWithErrorWithType(TKApiAccess& access,
                                                                const std::optional<plat::HttpError>& error, int type) {
    // Any failure unlocks the map first.
    setMapLocked(false);
    // The unfinished-order count is not awaited: its failure stays quiet.
    if (type == kFailureUnfinishedOrders) return;
    TKOrderViewController::tkApiAccessFailWithErrorWithType(access, error, type);
    // A failed nearby search clears its busy flag, without which seekDriver would never start
    // again, and retries after kSeekRetryDelay.
    if (type == kFailureNearByDrivers) {
        isGetNearDrivers_ = false;
        retrySeekDriver();
    }
}

void TKMainMenuViewController::setMapLocked(bool locked) {
    const auto& map = TKMapViewManager::sharedInstance()->mapView();
    // Locking turns off both zoom and scroll, and false turns them back on.
    map->setZoomEnabled(!locked);
    map->setScrollEnabled(!locked);
}

// ---- nearby taxis ----

void TKMainMenuViewController::locationSucced() {
    const TKCoordinate here = LocationService::sharedInstance()->coor();
    const TKCoordinate& last = lastLocationCoordinate2D_;
    // A zero or negative stored coordinate counts as no previous fix, so that search always runs.
    // Otherwise a search runs only after moving kSeekDistance or more.
    if (last.latitude > 0 && last.longitude > 0) {
        const auto moved = static_cast<float>(TKMapUtils::disLon(last.longitude, last.latitude, here.longitude, here.latitude));
        if (moved < kSeekDistance) return;
    }
    // Stored before seeking; a successful search later overwrites it with the model's coordinate.
    lastLocationCoordinate2D_ = here;
    seekDriver();
}

void TKMainMenuViewController::seekDriver() {
    // Searches only while the map is idle, the location is non-zero, no search is in flight and an
    // API access exists.
    if (TKMapViewManager::sharedInstance()->commonState() != TKMapState::Idle) return;
    const TKCoordinate here = LocationService::sharedInstance()->coor();
    if (here.latitude == 0 || here.longitude == 0 || isGetNearDrivers_) return;
    if (!apiAccess()) return;
    // The success and failure callbacks clear this flag, and calls are ignored until then.
    isGetNearDrivers_ = true;
    apiAccess()->getNearByDriversByLat(static_cast<float>(here.latitude), static_cast<float>(here.longitude));
}

void TKMainMenuViewController::retrySeekDriver() {
    auto& loop = plat::RunLoop::main();
    // A pending retry is cancelled first so at most one is queued under the "seekDriver" key.
    loop.cancelPerform(this, "seekDriver");
    std::weak_ptr<TKMainMenuViewController> weak = self();
    loop.performAfter(kSeekRetryDelay, [weak] {
        if (auto page = weak.lock()) page->seekDriver();
    }, this, "seekDriver");
}

void TKMainMenuViewController::reloadMap() {
    // Redraws the last driver list, and does nothing before the first successful search.
    if (driversModel_) TKMapViewManager::sharedInstance()->updateDrivers(driversModel_->list(), true);
}

void TKMainMenuViewController::tkApiAccessGetNearByDriversModel(TKApiAccess&,
                                                                const std::shared_ptr<TKNearByDriversModel>& model) {
    isGetNearDrivers_ = false;
    // The map unlock waits kMapUnlockDelay under the "unlockMap" key.
    plat::RunLoop::main().performAfter(kMapUnlockDelay, [] { setMapLocked(false); }, this, "unlockMap");
    // A model the common check rejects schedules a retry instead of updating the map.
    if (!commonProcessModel(model)) {
        retrySeekDriver();
        return;
    }
    // The model's coordinate becomes the last location, so locationSucced measures movement from
    // where taxis were last fetched.
    lastLocationCoordinate2D_ = TKCoordinate{model->lat(), model->lng()};
    driversModel_ = model;
    TKMapViewManager::sharedInstance()->updateDrivers(model->list(), true);
    // In the background the taxis keep being refreshed; otherwise a success ends the retries.
    if (TKGlobalSetting::sharedInstance()->backGroundRun()) retrySeekDriver();
    else plat::RunLoop::main().cancelPerform(this, "seekDriver");
}

// ---- unfinished orders ----

void TKMainMenuViewController::unfinishedOrderCnt() {
    auto& loop = plat::RunLoop::main();
    // Debounces: each call cancels the pending request and restarts the kUnfinishedDelay wait, so
    // a burst of calls sends one request.
    loop.cancelPerform(this, "unfinishedOrderCntDelay");
    std::weak_ptr<TKMainMenuViewController> weak = self();
    loop.performAfter(kUnfinishedDelay, [weak] {
        if (auto page = weak.lock()) page->unfinishedOrderCntDelay();
    }, this, "unfinishedOrderCntDelay");
}

void TKMainMenuViewController::unfinishedOrderCntDelay() {
    auto setting = TKGlobalSetting::sharedInstance();
    // Only a logged-in user with an API access sends the request; otherwise the call ends
    // silently.
    if (!setting->hasLogin() || !apiAccess()) return;
    apiAccess()->requestUnFinishedOrderWithToken(setting->getPassengerUserToken());
}

void TKMainMenuViewController::tkApiAccessUnFinishOrder(TKApiAccess&, const std::shared_ptr<TKUnFinishOrderModel>& model) {
    // Ignored for a null model or a non-zero error code.
    if (!model || model->errorCode() != 0) return;
    const bool todo = model->todo() == 1;
    TKGlobalSetting::sharedInstance()->setHasUnFinishOrder(todo);
    plat::Application::shared().setApplicationIconBadgeNumber(todo ? model->countTodo() : 0);
    // Posted to kUnfinishTip, which create routes to unFinishOrder on this page, so the mark
    // follows each answer.
    plat::NotificationCenter::defaultCenter().post(kUnfinishTip, plat::Value(todo));
}

void TKMainMenuViewController::unFinishOrder(const plat::Value& object) {
    auto stack = navigationBarTK();
    if (!stack || !stack->isTopViewController(self())) return;
    // Accepts a boolean or any number, with non-zero meaning yes; any other value counts as no.
    const bool yes = object.is_boolean() ? object.get<bool>() : (object.is_number() && object.get<double>() != 0);
    auto barView = stack->navigationBarView();
    auto more = barView ? barView->leftButton() : nullptr;
    // The mark is removed only on a no, so a yes without a left button leaves things as they are.
    if (yes && more) addTodoMark(*more);
    else if (!yes) if (imgTodo_ && imgTodo_->superview()) imgTodo_->removeFromSuperview();
}

void TKMainMenuViewController::addTodoMark(plat::Button& more) {
    // A kTodoTag image view already in the button means the mark is present. The one imgTodo_ is
    // made lazily and added to whichever more button is current.
    if (std::dynamic_pointer_cast<plat::ImageView>(more.viewWithTag(kTodoTag))) return;
    if (!imgTodo_) {
        imgTodo_ = plat::ImageView::create({34, 5, 15, 12});
        imgTodo_->setImage(TKGlobal::imageNamed("img_todo_tip"));
        imgTodo_->setTag(kTodoTag);
    }
    more.addSubview(imgTodo_);
}

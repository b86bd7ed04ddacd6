/*
 * Drives the client's launch and its life cycle as the application delegate. didFinishLaunching
 * runs start-up in a fixed order and records each step's name in launchSteps_. The reveal
 * controller is built before the screens and the menu that share it. A static weak pointer lets
 * shared() reach the delegate without keeping it alive. Timers and background work reach the
 * delegate through weak references, and the version check's state sits in a shared atomic, so
 * versionCheckDone can be read from any thread.
 */
#include "app/TKAppDelegate.h"

#include <cstdio>

#include "Classes/MainMenuModule/View/TKMainMenuBottomView.h"
#include "Classes/MainMenuModule/View/TKRecordView.h"
#include "Classes/MoreModules/SettingModule/TKSettingViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareToFriendViewController.h"
#include "Classes/MoreModules/TKMoreBaseViewController.h"
#include "Classes/MoreModules/TKMyOrderViewController.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/OrderTaxiModules/ReservationOrderModule/TKReservationOrderViewController.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TKUmentHelper.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/CoreKit/UncaughtExceptionHelper.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKWarmUp.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "app/GHRevealViewController.h"
#include "app/TKAddressBubblePresenter.h"
#include "app/TKSmsGateway.h"
#include "app/TKLookUpVersion.h"
#include "app/TKReplayAudioPlayer.h"
#include "app/installServices.h"
#include "app/TKRootViewController.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/NavigationController.h"
#include "platform/sdk/CrashReporter.h"
#include "platform/sdk/SocialShare.h"
#include "platform/foundation/Settings.h"

// Records text in the logger with the calling file, function and line; type and save pass through
// unchanged.
#define TK_LOG_RECORD(text, type, save) \
    OVLoger::GetInstance()->addLog((text), __FILE__, __func__, __LINE__, (type), (save))

namespace {

// 40 lower-case hexadecimal digits, as the crash-reporting service issues them.
constexpr std::string_view kCrashReporterKey = "3e8a1c5f09b74d26a1e3c5f7092b4d6e8f1a3c5e";
// A token whose stripped text is shorter than this is neither saved nor sent: for example, a
// four-byte token gives eight hexadecimal digits and is dropped.
constexpr std::size_t kMinTokenLength = 9;
constexpr unsigned kRemoteTypes = plat::remote_notification::Badge | plat::remote_notification::Sound |
                                  plat::remote_notification::Alert;

// A function-local static weak pointer never keeps the delegate alive, so shared() yields null
// before any launch and once the delegate is gone.
std::weak_ptr<TKAppDelegate>& current() {
    static std::weak_ptr<TKAppDelegate> delegate;
    return delegate;
}

// Puts version in place of the first "%@" in format, e.g. "firstLaunch_v%@" with "2.1" gives
// "firstLaunch_v2.1".
std::string withVersion(std::string format, const std::string& version) {
    format.replace(format.find("%@"), 2, version);
    return format;
}

// Stages of the launch's version check, kept in versionCheck_: it is scheduled in
// didFinishLaunching and marked sent once the background lookup has run.
enum VersionCheck { kNotScheduled = 0, kScheduled = 1, kSent = 2 };


}  // namespace

// The passkey limits construction to create, so every delegate is owned by a shared_ptr, which
// weak_from_this needs.
std::shared_ptr<TKAppDelegate> TKAppDelegate::create() {
    return std::make_shared<TKAppDelegate>(Passkey{});
}

std::shared_ptr<TKAppDelegate> TKAppDelegate::launch(const plat::LaunchOptions& options) {
    installServices();
    auto delegate = create();
    // Recorded before the platform launch, so shared() already works inside didFinishLaunching.
    current() = delegate;
    plat::Application::shared().launch(delegate, options);
    return delegate;
}

std::shared_ptr<TKAppDelegate> TKAppDelegate::shared() {
    return current().lock();
}

std::string TKAppDelegate::chatAppId() {
    return TKApiSettings::chatAppId();
}

std::string TKAppDelegate::crashReporterKey() {
    return TKApiSettings::settingOr(plat::Settings::current()->crashReporterKey, kCrashReporterKey);
}

std::string TKAppDelegate::deviceTokenDescription(const plat::Data& token) {
    static const char* const kHex = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < token.size(); ++i) {
        // Each byte becomes two lower-case hex digits, and a space opens every group of four bytes
        // after the first: bytes 0a ff 00 01 02 give "<0aff0001 02>".
        if (i > 0 && i % 4 == 0) text += ' ';
        text += kHex[token[i] >> 4];
        text += kHex[token[i] & 0xf];
    }
    return text + ">";
}

// revealController_ must exist before this runs: the toggle block holds only a weak copy taken
// here, and each screen is given the controller itself. The block flips the sidebar's current
// state with a duration of 0.25.
std::vector<std::shared_ptr<plat::ViewController>> TKAppDelegate::buildControllers() {
    std::weak_ptr<GHRevealViewController> weak = revealController_;
    auto revealBlock =
        plat::weakCall(weak, [](auto& reveal) { reveal.toggleSidebar(!reveal.isSidebarShowing(), 0.25); });
    auto root = TKRootViewController::create("", revealBlock, revealController_);
    // The home container shows the first-launch guide once, then clears the flag.
    std::weak_ptr<TKAppDelegate> self = weak_from_this();
    // The flag reads false once the delegate is gone.
    root->setFirstLaunchFlag(
        [self] {
            auto app = self.lock();
            return app && app->firstLaunch();
        },
        plat::weakCall(self, [](auto& app) { app.setFirstLaunch(false); }));
    std::vector<std::shared_ptr<plat::ViewController>> screens = {
        root,
        TKMyOrderViewController::create("", revealBlock, revealController_),
        TKShareToFriendViewController::create("", revealBlock, revealController_),
        TKSettingViewController::create("", revealBlock, revealController_),
    };
    std::vector<std::shared_ptr<plat::ViewController>> controllers;
    // Each screen is wrapped in its own navigation controller and kept in the order listed, which
    // is also the order of buildCellsInfo's cells.
    for (const auto& screen : screens) controllers.push_back(TKNavViewController::create(screen));
    return controllers;
}

std::vector<TKMenuViewController::CellInfo> TKAppDelegate::buildCellsInfo() {
    return {
        {plat::Image::named("user.png"), "News Feed"},
        {plat::Image::named("menu_order"), "我的订单"},
        {plat::Image::named("menu_share"), "告诉好友"},
        {plat::Image::named("menu_settings"), "设置"},
    };
}

// A launch counts as first only when this version has never launched and no key containing
// firstLaunch_v, from any version, is stored. A repeat launch of the same version resets this
// version's first-launch key to false.
void TKAppDelegate::decideFirstLaunch() {
    auto& defaults = plat::UserDefaults::standard();
    const std::string version = plat::Bundle::main().version();
    const std::string everLaunched = withVersion(kEverLaunchedKey, version);
    const std::string firstLaunchKey = withVersion(kFirstLaunchKey, version);
    if (defaults.boolValue(everLaunched)) {
        defaults.setBool(firstLaunchKey, false);
        defaults.synchronize();
        firstLaunch_ = false;
        return;
    }
    // Only the presence of an older version's key matters: an update is no first launch.
    firstLaunch_ = true;
    defaults.forEach([this](const std::string& key, const plat::Value&) {
        if (key.find("firstLaunch_v") != std::string::npos) firstLaunch_ = false;
    });
    defaults.setBool(everLaunched, true);
    defaults.setBool(firstLaunchKey, true);
    // Kept on disk at once: a launch that ends early must not count as no launch.
    defaults.synchronize();
}

// This must run after menuController_ is made, because the menu warm-up holds only a weak copy
// taken here. The call warm-up sizes the record view to the screen, less 64 in height.
void TKAppDelegate::registerWarmUps() {
    std::weak_ptr<TKMenuViewController> menu = menuController_;
    TKWarmUp::add("picker", [] { TKPOIView::warmUp(); });
    TKWarmUp::add("call", [] {
        const auto& device = plat::Device::current();
        TKRecordView::warmUp({static_cast<float>(device.screenWidth()), static_cast<float>(device.screenHeight()) - 64});
        TKMainMenuBottomView::warmUp();
    });
    TKWarmUp::add("menu", plat::weakCall(menu, [](auto& m) { m.warmUp(); }));
    TKWarmUp::add("reservation", [] { TKReservationOrderViewController::warmUp(); });
    TKWarmUp::add("history", [] { TKMyOrderViewController::warmUp(); });
    TKWarmUp::add("settings", [] { TKSettingViewController::warmUp(); });
}

void TKAppDelegate::registerServiceHooks() {
    AudioManager::sharedInstance();
    TKAddressBubblePresenter::install();
    TKSmsGateway::install();
}

// Each step's name is appended to launchSteps_ after the step ends. The list is cleared first, so
// it holds this launch only; the chat-app and notification steps appear only when they run.
bool TKAppDelegate::didFinishLaunching(plat::Application& app, const plat::LaunchOptions& options) {
    // Set again here, so a delegate the platform launched by another path is also what shared()
    // returns.
    current() = weak_from_this();
    launchSteps_.clear();
    decideFirstLaunch();
    step(firstLaunch_ ? "firstLaunch YES" : "firstLaunch NO");

    installCrashCapture();
    step("crash capture");

    // Marks background work as under way on the main loop. The task marks it finished once the
    // analytics call returns, so the two calls stay paired.
    plat::RunLoop::main().backgroundWorkStarted();
    plat::runInBackground([] {
        TKUmentHelper::sharedInstance()->umengStat();
        plat::RunLoop::main().backgroundWorkFinished();
    });
    step("analytics");

    auto logTool = OVLogTool::sharedInstance();
    logTool->setLogLevel(0);
    logTool->setLogSyncEnabled(true);
    step("console logging");

    mapManager_ = plat::MapManager::create();
    mapManager_->start(weak_from_this());
    step("map kit");
    registerServiceHooks();
    step("service hooks");

    auto setting = TKGlobalSetting::sharedInstance();
    // Registration runs only while the setting reports none has been made; the flag is then set,
    // so a later call skips it.
    if (!setting->hasRegisteredChatApp()) {
        plat::ChatApp::shared().registerApp(chatAppId());
        setting->setHasRegisteredChatApp(true);
        step("chat app");
    }

    plat::CrashReporter::shared().startWithApiKey(crashReporterKey());
    step("crash reporter");

    // Made before buildControllers, which captures it. The window comes after, and the menu
    // controller then joins the reveal controller, the header and the wrapped screens.
    revealController_ = GHRevealViewController::create();
    revealController_->view()->setBackgroundColor(plat::Color::rgb(67, 69, 71));
    const std::vector<std::optional<std::string>> headers = {std::string("header test")};
    const auto controllers = buildControllers();
    auto cells = buildCellsInfo();
    window_ = plat::Window::create();
    menuController_ = TKMenuViewController::create(revealController_, nullptr, headers, controllers, std::move(cells));
    // Each wrapped screen whose first page is a TKMoreBaseViewController or a TKRootViewController
    // gets the menu controller as its delegate; other controllers and empty stacks are skipped.
    for (const auto& controller : controllers) {
        auto nav = std::dynamic_pointer_cast<plat::NavigationController>(controller);
        if (!nav || nav->viewControllers().empty()) continue;
        const auto& first = nav->viewControllers().front();
        if (auto more = std::dynamic_pointer_cast<TKMoreBaseViewController>(first)) {
            more->setDelegate(menuController_);
        } else if (auto root = std::dynamic_pointer_cast<TKRootViewController>(first)) {
            root->setDelegate(menuController_);
        }
    }
    step("side menu");
    registerWarmUps();

    window_->setRootViewController(revealController_);
    window_->makeKeyAndVisible();
    step("key window");

    LocationService::sharedInstance()->startAllLocationChange();
    step("location");

    app.registerForRemoteNotificationTypes(kRemoteTypes);
    step("push registration");

    std::weak_ptr<TKAppDelegate> weak = weak_from_this();
    // Set before the timer, so versionCheckDone stays false from here until the background lookup
    // stores kSent.
    versionCheck_->store(kScheduled);
    plat::RunLoop::main().performAfter(kVersionCheckDelay,
                                       plat::weakCall(weak, [](auto& self) { self.lookVersionDelay(); }), this,
                                       "lookVersionDelay");
    step("version check in 3 s");

    // A launch from a local notification hands its user info to the menu controller. Delivery is
    // delayed only when the info is an object whose type key holds kOnBoardReservation; a missing
    // key counts as 0.
    if (options.localNotification && !options.localNotification->userInfo.is_null()) {
        const plat::Value& info = options.localNotification->userInfo;
        const bool delay =
            info.is_object() && intValueForKey(info, TKLocalNotifier::kTypeKey, 0) == TKLocalNotifier::kOnBoardReservation;
        menuController_->localNotifierInfo(info, delay);
        step(delay ? "local notification, delayed" : "local notification");
    }
    // A launch from a push goes through the same login-dependent posting as a push received while
    // inactive.
    if (options.remoteNotification) {
        postRemoteNotification(*options.remoteNotification);
        step("remote notification");
    }
    return true;
}

void TKAppDelegate::postRemoteNotification(const plat::Value& payload) {
    // The name depends on login: TKRemoteNotification when logged in,
    // TKLoginToactivityNotification otherwise.
    const char* name = TKGlobalSetting::sharedInstance()->hasLogin() ? "TKRemoteNotification"
                                                                      : "TKLoginToactivityNotification";
    plat::NotificationCenter::defaultCenter().post(name, payload);
}

void TKAppDelegate::didBecomeActive(plat::Application&) {
    plat::SocialShare::shared().applicationDidBecomeActive();
}

bool TKAppDelegate::openURL(plat::Application&, const std::string& url, const std::string&, const plat::Value&) {
    // The chat app's callbacks come under its id, which begins with these letters (case counts).
    if (url.rfind("wx", 0) == 0) return plat::ChatApp::shared().handleOpenURL(url, weak_from_this());
    // Any other URL goes to the social-share handler, and its answer is returned.
    return plat::SocialShare::shared().handleOpenURL(url);
}

void TKAppDelegate::onResp(const plat::ChatAppResponse& response) {
    using Kind = plat::ChatAppResponse::Kind;
    if (response.kind == Kind::Pay) {
        // A pay result is posted as an object carrying the response's errCode, errStr and extra.
        plat::Value object = {{"errCode", response.errCode}, {"errStr", response.errStr}, {"extra", response.extra}};
        plat::NotificationCenter::defaultCenter().post("kPayResultNotification", object);
    } else if (response.kind == Kind::SendMessage) {
        // Reported whatever the result: the share was offered.
        auto setting = TKGlobalSetting::sharedInstance();
        api().shareCallbackWithActivityId(setting->activityId(), setting->shareWechatType());
        // Cleared after reporting, so a later send response does not report the same activity
        // again.
        setting->setActivityId(std::nullopt);
    }
}

TKApiAccess& TKAppDelegate::api() {
    // Made on first use and kept after that; it is given a weak reference to the delegate.
    if (!apiAccess_) apiAccess_ = std::make_shared<TKApiAccess>(weak_from_this());
    return *apiAccess_;
}

void TKAppDelegate::didRegisterForRemoteNotifications(plat::Application&, const plat::Data& deviceToken) {
    std::string token;
    const std::string text = deviceTokenDescription(deviceToken);
    // Strips the angle brackets and spaces, so "<0aff0001 02>" becomes "0aff000102", ten
    // characters, which is long enough to keep. An empty token gives "<>", where no position is
    // found, and token stays empty.
    std::size_t begin = text.find_first_not_of("<>");
    std::size_t end = text.find_last_not_of("<>");
    if (begin != std::string::npos) {
        for (char c : text.substr(begin, end - begin + 1))
            if (c != ' ') token += c;
    }
    // The token is a secret: the saved log shows it masked.
    TK_LOG_RECORD(OVLoger::maskSecret(token), 0, true);
    if (token.size() < kMinTokenLength) return;
    auto& defaults = plat::UserDefaults::standard();
    // Saved before the delayed send, which reads the token back from the defaults, so a later
    // registration within 5 s changes what gets sent.
    defaults.setString(kTokenKey, token);
    defaults.synchronize();
    std::weak_ptr<TKAppDelegate> weak = weak_from_this();
    plat::RunLoop::main().performAfter(kDeviceTokenDelay,
                                       plat::weakCall(weak, [](auto& self) { self.collectDeviceTokenDelay(); }));
}

void TKAppDelegate::collectDeviceTokenDelay() {
    const std::optional<std::string> token = plat::UserDefaults::standard().string(kTokenKey);
    // Nothing is sent unless the stored token passes TKGlobal's string check.
    if (!TKGlobal::isValidString(token)) return;
    api().collectDeviceToken(token, TKGlobalSetting::sharedInstance()->phoneNumber());
}

void TKAppDelegate::didFailToRegisterForRemoteNotifications(plat::Application&, const std::string& error) {
    TK_LOG_RECORD(error, 0, true);
    std::fprintf(stderr, "%s\n", error.c_str());
}

void TKAppDelegate::didReceiveLocalNotification(plat::Application&, const plat::LocalNotification& notification) {
    // A notification that arrives before the menu exists is dropped; while running, delivery is
    // never delayed.
    if (menuController_) menuController_->localNotifierInfo(notification.userInfo, false);
}

void TKAppDelegate::didReceiveRemoteNotification(plat::Application& app, const plat::Value& payload) {
    // Only a notification the user opened from outside the application is followed.
    if (app.state() != plat::ApplicationState::Inactive) return;
    postRemoteNotification(payload);
}

// Stops location and heading updates and the map's display. It asks for background time only while
// isOrdering or showLogining is true, then marks the background flag, starts analytics sending and
// flushes the logs.
void TKAppDelegate::didEnterBackground(plat::Application& app) {
    auto location = LocationService::sharedInstance();
    location->stopAllLocationChange();
    location->stopHeadingUpdate();
    TKMapViewManager::sharedInstance()->mapView()->viewWillDisappear();
    if (plat::Device::current().systemVersion() == "6.0.1") {
        if (auto key = app.keyWindow()) key->endEditing(true);
    }
    auto setting = TKGlobalSetting::sharedInstance();
    if (setting->isOrdering() || setting->showLogining()) keepActive();
    setting->setBackGroundRun(true);
    TukAnalytics::startSend();
    OVLoger::GetInstance()->flushLogs();
}

// Undoes the background steps: location restarts, the map view reappears, the search delegate is
// set back to the manager when a search exists, and the background flag is cleared.
void TKAppDelegate::willEnterForeground(plat::Application&) {
    LocationService::sharedInstance()->startAllLocationChange();
    auto manager = TKMapViewManager::sharedInstance();
    manager->mapView()->viewWillAppear();
    if (manager->search()) manager->search()->setDelegate(manager);
    TKGlobalSetting::sharedInstance()->setBackGroundRun(false);
}

void TKAppDelegate::willTerminate(plat::Application&) {
    auto location = LocationService::sharedInstance();
    location->stopAllLocationChange();
    location->stopHeadingUpdate();
    TKMapViewManager::sharedInstance()->mapView()->setShowsUserLocation(false);
    if (mapManager_) mapManager_->stop();
}

void TKAppDelegate::keepActive() {
    // At most one background task is held at a time; a second call while one is held does nothing.
    if (bgIdentifier_ != plat::kInvalidBackgroundTask) return;
    std::weak_ptr<TKAppDelegate> weak = weak_from_this();
    bgIdentifier_ = plat::Application::shared().beginBackgroundTask([weak] {
        // The expiry may come on another thread; the identifier is the main thread's.
        plat::RunLoop::main().post([weak] {
            auto self = weak.lock();
            if (!self || self->bgIdentifier_ == plat::kInvalidBackgroundTask) return;
            plat::Application::shared().endBackgroundTask(self->bgIdentifier_);
            // Reset so a later keepActive can begin a new task; the check above skips a task that
            // has already ended.
            self->bgIdentifier_ = plat::kInvalidBackgroundTask;
        });
    });
}

void TKAppDelegate::lookVersionDelay() {
    TK_LOG_RECORD(std::string("start lookVersionDelay"), 1, false);
    std::weak_ptr<TKAppDelegate> weak = weak_from_this();
    // The state is copied into the task, so the shared atomic outlives the delegate and kSent is
    // stored even if the delegate is gone.
    auto state = versionCheck_;
    plat::RunLoop::main().backgroundWorkStarted();
    plat::runInBackground([weak, state] {
        if (auto self = weak.lock()) self->lookVersion();
        // Stored after lookVersion returns. The main loop is then told the work has ended and is
        // woken, so anything waiting on it notices.
        state->store(kSent);
        plat::RunLoop::main().backgroundWorkFinished();
        plat::RunLoop::main().wakeUp();
    });
}

void TKAppDelegate::lookVersion() {
    TK_LOG_RECORD(std::string("start lookUpNewVersion"), 1, false);
    TKLookUpVersion::lookUpNewVersion();
}

bool TKAppDelegate::versionCheckDone() const {
    // True only once the background task has stored kSent and TKLookUpVersion no longer reports a
    // pending lookup.
    return versionCheck_->load() == kSent && !TKLookUpVersion::pending();
}

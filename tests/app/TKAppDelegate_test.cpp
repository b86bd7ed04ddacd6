#include "app/TKAppDelegate.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "DevServer.h"
#include "app/GHRevealViewController.h"
#include "app/TKLookUpVersion.h"
#include "app/TKRootViewController.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/ChatApp.h"
#include "platform/sdk/CrashReporter.h"
#include "platform/sdk/SocialShare.h"
#include "support/UiDriver.h"
#include "platform/foundation/Settings.h"

namespace {

using tuka::test::UiDriver;

class AppDelegateTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) {
            s.apiBase = server.apiBase();
            s.payBase = server.payBase();
            s.chatAppNoticeUrl = server.chatAppNoticeUrl();
        });
    }
    void TearDown() override {
        app.reset();
        settle();
        server.stop();
        plat::Settings::update([](plat::Settings& s) {
            s.apiBase = "";
            s.payBase = "";
            s.chatAppNoticeUrl = "";
        });
        UiTest::TearDown();
    }

    // A launch as a new process makes it: a fresh application over the saved defaults.
    void launch(const plat::LaunchOptions& options = {}) {
        plat::Application::shared().reset();
        plat::UserDefaults::standard().reload();
        app = TKAppDelegate::launch(options);
        UiDriver::runUntilIdle();
    }
    // Background jobs may wait on the main thread (the version check does): the loop keeps
    // running while they finish.
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            plat::RunLoop::main().runUntil(plat::allQueuesIdle, 10);
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }
    std::shared_ptr<TKRootViewController> home() const {
        auto nav = std::dynamic_pointer_cast<plat::NavigationController>(app->revealController()->contentViewController());
        return nav ? std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front()) : nullptr;
    }
    static bool defaultBool(const std::string& key) { return plat::UserDefaults::standard().boolValue(key); }
    static bool hasDefault(const std::string& key) { return plat::UserDefaults::standard().object(key).has_value(); }

    tuka::dev::DevServer server;
    std::shared_ptr<TKAppDelegate> app;
};

const std::vector<std::string> kTail = {"crash reporter", "side menu", "key window", "location",
                                        "push registration", "version check in 3 s"};

std::vector<std::string> steps(bool firstLaunch, bool chatApp) {
    std::vector<std::string> out = {firstLaunch ? "firstLaunch YES" : "firstLaunch NO", "crash capture", "analytics",
                                    "console logging", "map kit", "service hooks"};
    if (chatApp) out.push_back("chat app");
    out.insert(out.end(), kTail.begin(), kTail.end());
    return out;
}

TEST_F(AppDelegateTest, LaunchesInOrderAndKnowsTheFirstLaunchOfTheFirstVersion) {
    plat::Bundle::main().setInfoValue("CFBundleVersion", "2.3.1");
    launch();
    EXPECT_EQ(app->launchSteps(), steps(true, true));
    // The home container showed the first-launch guide and used the flag up.
    EXPECT_TRUE(home()->lavc());
    EXPECT_FALSE(app->firstLaunch());
    EXPECT_TRUE(defaultBool("everLaunched_v2.3.1"));
    EXPECT_TRUE(defaultBool("firstLaunch_v2.3.1"));

    // What the steps did.
    EXPECT_EQ(plat::ChatApp::shared().registeredAppId(), std::optional<std::string>(TKAppDelegate::chatAppId()));
    EXPECT_EQ(TKAppDelegate::chatAppId().size(), 18u);
    EXPECT_EQ(plat::CrashReporter::shared().apiKey(), std::optional<std::string>(TKAppDelegate::crashReporterKey()));
    EXPECT_EQ(TKAppDelegate::crashReporterKey().size(), 40u);
    ASSERT_TRUE(app->mapManager());
    EXPECT_TRUE(app->mapManager()->isStarted());
    auto& application = plat::Application::shared();
    EXPECT_EQ(application.keyWindow(), app->window());
    EXPECT_EQ(app->window()->rootViewController(), app->revealController());
    EXPECT_EQ(app->revealController()->sidebarViewController(), app->menuController());
    auto nav = std::dynamic_pointer_cast<plat::NavigationController>(app->revealController()->contentViewController());
    ASSERT_TRUE(nav);
    ASSERT_TRUE(home());
    EXPECT_EQ(home()->delegate().lock(), app->menuController());
    EXPECT_TRUE(application.isRemoteRegistrationPending());
    EXPECT_EQ(application.enabledRemoteNotificationTypes(), 7u);
    EXPECT_EQ(app->menuController()->menuTableView()->numberOfRowsInSection(0), 4);
    settle();
    EXPECT_EQ(plat::Analytics::shared().appKey(), std::optional<std::string>(TukAnalytics::analyticsKey()));

    // The same version again: no first launch; the chat app stays registered for the process.
    launch();
    EXPECT_EQ(app->launchSteps(), steps(false, false));
    EXPECT_FALSE(app->firstLaunch());
    EXPECT_FALSE(home()->lavc());
    EXPECT_TRUE(defaultBool("everLaunched_v2.3.1"));
    EXPECT_TRUE(hasDefault("firstLaunch_v2.3.1"));
    EXPECT_FALSE(defaultBool("firstLaunch_v2.3.1"));
    EXPECT_EQ(plat::ChatApp::shared().registrationCount(), 1);

    // An update finds the older version's key: no first launch either.
    plat::Bundle::main().setInfoValue("CFBundleVersion", "2.4.0");
    launch();
    EXPECT_EQ(app->launchSteps(), steps(false, false));
    EXPECT_FALSE(app->firstLaunch());
    EXPECT_TRUE(defaultBool("everLaunched_v2.4.0"));
    EXPECT_TRUE(defaultBool("firstLaunch_v2.4.0"));
}

TEST_F(AppDelegateTest, VersionCheckAsksTheServerThreeSecondsAfterLaunch) {
    launch();
    UiDriver::advance(2.9);
    // Without settle(): its wait for the queues (the defaults' writer among them) lets virtual
    // time pass, past 3 s on a slow run.
    plat::HttpClient::shared().waitUntilIdle();
    plat::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(server.requests("p_appupdate").empty());
    EXPECT_FALSE(app->versionCheckDone());
    UiDriver::advance(0.1);
    // The home page's tick moves the virtual clock on while the check waits for its reply, so
    // wait on the work itself rather than on a clock deadline.
    for (int round = 0; round < 50 && !app->versionCheckDone(); ++round) settle();
    ASSERT_TRUE(app->versionCheckDone());
    settle();
    EXPECT_EQ(server.requests("p_appupdate").size(), 1u);
}

// The push token's text form loses its brackets and blanks, is stored, and goes to the server
// 5 s later; the saved log holds it masked. A short one is dropped.
TEST_F(AppDelegateTest, PushTokenIsStoredAndReportedFiveSecondsLater) {
    TKGlobalSetting::sharedInstance()->setPhoneNumber(std::string("13800138000"));
    launch();
    plat::Data token;
    for (int i = 0; i < 32; ++i) token.push_back(static_cast<std::uint8_t>(0xa0 + i));
    const std::string text = TKAppDelegate::deviceTokenDescription(token);
    EXPECT_EQ(text.substr(0, 19), "<a0a1a2a3 a4a5a6a7 ");
    EXPECT_EQ(text.back(), '>');
    std::string expected;
    for (char c : text)
        if (c != '<' && c != '>' && c != ' ') expected += c;
    ASSERT_EQ(expected.size(), 64u);

    plat::Application::shared().answerRemoteRegistration(token);
    EXPECT_EQ(plat::UserDefaults::standard().string("tokenStr"), std::optional<std::string>(expected));
    UiDriver::advance(4.9);
    // Without settle(): its wait for the queues lets virtual time pass, past 5 s on a slow run.
    plat::HttpClient::shared().waitUntilIdle();
    plat::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(server.requests("device_token_collect").empty());
    UiDriver::advance(0.1);
    settle();
    auto sent = server.requests("device_token_collect");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("device_token"), expected);
    EXPECT_EQ(sent[0].param("phone"), "13800138000");

    // Nothing written to the sandbox holds the token in the clear.
    OVLoger::GetInstance()->flushLogs();
    settle();
    bool logged = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
        // The defaults keep it, in their file and in the journal of saves beside it.
        const auto kind = entry.path().extension();
        if (!entry.is_regular_file() || kind == ".plist" || kind == ".journal") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        EXPECT_EQ(content.str().find(expected), std::string::npos) << entry.path();
        logged = logged || content.str().find(OVLoger::maskSecret(expected)) != std::string::npos;
    }
    EXPECT_TRUE(logged);

    // Four bytes make eight characters: neither stored nor reported.
    server.clearRequests();
    plat::Application::shared().registerForRemoteNotificationTypes(7);
    plat::Application::shared().answerRemoteRegistration({1, 2, 3, 4});
    EXPECT_EQ(plat::UserDefaults::standard().string("tokenStr"), std::optional<std::string>(expected));
    UiDriver::advance(6);
    settle();
    EXPECT_TRUE(server.requests("device_token_collect").empty());
}

TEST_F(AppDelegateTest, LaunchNotificationsAreRouted) {
    int onboard = 0, remote = 0, toActivity = 0;
    auto& center = plat::NotificationCenter::defaultCenter();
    auto t1 = center.addObserver("kOrderWaitOnboard", [&](const plat::Notification&) { ++onboard; });
    auto t2 = center.addObserver("TKRemoteNotification", [&](const plat::Notification&) { ++remote; });
    auto t3 = center.addObserver("TKLoginToactivityNotification", [&](const plat::Notification& n) {
        ++toActivity;
        EXPECT_EQ(n.object["aid"], "A1");
    });

    // A reservation reminder reaches the menu a second after launch.
    auto reminder = std::make_shared<plat::LocalNotification>();
    plat::Value order = {{"oid", "R100"}, {"time", TKDateUtil::currentDate()}, {"type", 22}};
    reminder->userInfo = {{"kLocalNotifierType", 2}, {"orderModel", order}};
    plat::LaunchOptions options;
    options.localNotification = reminder;
    options.remoteNotification = plat::Value{{"aid", "A1"}};
    launch(options);
    EXPECT_EQ(app->launchSteps().back(), "remote notification");
    EXPECT_EQ(app->launchSteps()[app->launchSteps().size() - 2], "local notification, delayed");
    EXPECT_EQ(onboard, 0);
    UiDriver::advance(1.0);
    EXPECT_EQ(onboard, 1);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->waitOrder()->oid(), std::optional<std::string>("R100"));
    EXPECT_EQ(toActivity, 1);  // nobody logged in
    EXPECT_EQ(remote, 0);

    // A notification without user info is not routed.
    auto bare = std::make_shared<plat::LocalNotification>();
    options = {};
    options.localNotification = bare;
    launch(options);
    EXPECT_EQ(app->launchSteps().back(), "version check in 3 s");

    // While running, only a push the user opened from outside is followed.
    auto& application = plat::Application::shared();
    application.receiveRemoteNotification({{"aid", "A1"}}, false);
    application.enterBackground();
    application.receiveRemoteNotification({{"aid", "A1"}}, false);
    application.receiveRemoteNotification({{"aid", "A1"}}, true);
    EXPECT_EQ(toActivity, 2);
    EXPECT_EQ(remote, 0);
}

TEST_F(AppDelegateTest, UrlsGoToTheChatAppOrTheShareKitByTheirFirstLetters) {
    launch();
    auto& application = plat::Application::shared();
    const std::string ours = TKAppDelegate::chatAppId() + "://pay/?returnKey=&ret=0";
    EXPECT_TRUE(application.handleOpenURL(ours));
    EXPECT_TRUE(application.handleOpenURL("sinaweibosso.123://response"));
    application.handleOpenURL("WX" + ours.substr(2));
    EXPECT_EQ(plat::ChatApp::shared().handledURLs(), std::vector<std::string>{ours});
    EXPECT_EQ(plat::SocialShare::shared().handledURLs(),
              (std::vector<std::string>{"sinaweibosso.123://response", "WX" + ours.substr(2)}));
    const int before = plat::SocialShare::shared().activationCount();
    application.enterBackground();
    application.enterForeground();
    EXPECT_EQ(plat::SocialShare::shared().activationCount(), before + 1);
}

TEST_F(AppDelegateTest, ChatAppResponses) {
    launch();
    ASSERT_TRUE(plat::Application::shared().handleOpenURL(TKAppDelegate::chatAppId() + "://x"));
    std::vector<plat::Value> payResults;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "kPayResultNotification", [&](const plat::Notification& n) { payResults.push_back(n.object); });

    using Kind = plat::ChatAppResponse::Kind;
    ASSERT_TRUE(plat::ChatApp::shared().respond({Kind::Pay, -2, "", nullptr}));
    ASSERT_EQ(payResults.size(), 1u);
    EXPECT_EQ(payResults[0]["errCode"], -2);

    // A share that failed is still reported, and the activity forgotten.
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setActivityId(std::string("ACT7"));
    setting->setShareWechatType(2);
    ASSERT_TRUE(plat::ChatApp::shared().respond({Kind::SendMessage, -1, "failed", nullptr}));
    EXPECT_EQ(setting->activityId(), std::nullopt);
    ASSERT_TRUE(plat::ChatApp::shared().respond({Kind::Other, 0, "", nullptr}));
    settle();
    auto shares = server.requests("p_sharesucc");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].param("activityid"), "ACT7");
    EXPECT_EQ(shares[0].param("sharetype"), "2");
    EXPECT_EQ(payResults.size(), 1u);
}

// A payment in the chat app comes back through the opened URL as the payment notification,
// and the chat app's payment service tells the payment server what the person did.
TEST_F(AppDelegateTest, PaymentsInTheChatAppReachTheClientAndThePaymentServer) {
    launch();
    std::vector<int> codes;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "kPayResultNotification", [&](const plat::Notification& n) { codes.push_back(n.object["errCode"].get<int>()); });
    plat::SdkAnswers::shared().set("chatapp.pay", {"pay", "cancel", "back"});
    plat::ChatAppPayRequest request;
    request.partnerId = "1900000109";
    request.nonceStr = "5f2b0c9e";
    request.package = "Sign=WXPay";
    request.sign = "9c1f";
    for (const char* prepay : {"wxP1", "wxP2", "wxP3"}) {
        request.prepayId = prepay;
        ASSERT_TRUE(plat::ChatApp::shared().sendPay(request));
        UiDriver::runUntilIdle();
    }
    EXPECT_EQ(codes, (std::vector<int>{0, -2}));
    EXPECT_EQ(plat::Application::shared().state(), plat::ApplicationState::Active);
    settle();
    auto told = server.requests("chatapp/paid");
    ASSERT_EQ(told.size(), 2u);
    // The requests run side by side: they may arrive in either order.
    std::sort(told.begin(), told.end(), [](const auto& a, const auto& b) { return a.form < b.form; });
    EXPECT_EQ(told[0].base, tuka::dev::Base::Outside);
    EXPECT_EQ(told[0].form, (std::map<std::string, std::string>{{"prepayid", "wxP1"}, {"result", "paid"}}));
    EXPECT_EQ(told[1].form, (std::map<std::string, std::string>{{"prepayid", "wxP2"}, {"result", "cancelled"}}));

    // Without an address for the notice nobody is told, and the client still hears the answer.
    plat::Settings::update([](plat::Settings& s) { s.chatAppNoticeUrl = ""; });
    const std::size_t requestsBefore = server.requests().size();
    request.prepayId = "wxP4";
    plat::SdkAnswers::shared().set("chatapp.pay", {"pay"});
    ASSERT_TRUE(plat::ChatApp::shared().sendPay(request));
    UiDriver::runUntilIdle();
    settle();
    EXPECT_EQ(codes.back(), 0);
    EXPECT_EQ(server.requests().size(), requestsBefore);
}

// Entering the background during an order holds one task however often it happens; the
// task ends when it expires. Without an order or login screen none begins.
// A reminder that fires while the application runs goes to the menu at once, without the
// second's wait a launch gives it.
TEST_F(AppDelegateTest, LocalNotificationWhileRunningReachesTheMenuAtOnce) {
    launch();
    int onboard = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "kOrderWaitOnboard", [&](const plat::Notification&) { ++onboard; });
    auto reminder = std::make_shared<plat::LocalNotification>();
    reminder->fireDate = plat::Date::now().addingSeconds(5);
    plat::Value order = {{"oid", "R300"}, {"time", TKDateUtil::currentDate()}, {"type", 22}};
    reminder->userInfo = {{"kLocalNotifierType", 2}, {"orderModel", order}};
    plat::Application::shared().scheduleLocalNotification(reminder);
    UiDriver::advance(4.9);
    EXPECT_EQ(onboard, 0);
    UiDriver::advance(0.1);
    EXPECT_EQ(onboard, 1);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->waitOrder()->oid(), std::optional<std::string>("R300"));
}

// A failed push registration is logged (saved) and nothing is stored or reported.
TEST_F(AppDelegateTest, FailedPushRegistrationIsLoggedAndUploadsNothing) {
    launch();
    ASSERT_TRUE(plat::Application::shared().isRemoteRegistrationPending());
    plat::Application::shared().failRemoteRegistration("no valid aps-environment entitlement");
    UiDriver::advance(6);
    settle();
    EXPECT_TRUE(server.requests("device_token_collect").empty());
    EXPECT_FALSE(plat::UserDefaults::standard().string("tokenStr"));
    OVLoger::GetInstance()->flushLogs();
    const auto path = OVLoger::GetInstance()->getFileNameByAddingDays(0);
    ASSERT_TRUE(path);
    EXPECT_NE(plat::file::readText(*path).value_or("").find("no valid aps-environment entitlement"), std::string::npos);
}

// Entering the background writes the pending log lines out and queues the trace-log upload.
TEST_F(AppDelegateTest, BackgroundFlushesTheLogAndQueuesTheTraceUpload) {
    launch();
    OVLoger::GetInstance()->addLog("held until the background", __FILE__, __func__, __LINE__, 0, true);
    TukAnalytics::didEvent(std::string("bg_event"));  // something for the trace log to carry
    settle();
    server.clearRequests();
    plat::Application::shared().enterBackground();
    const auto path = OVLoger::GetInstance()->getFileNameByAddingDays(0);
    ASSERT_TRUE(path);
    EXPECT_NE(plat::file::readText(*path).value_or("").find("held until the background"), std::string::npos);
    settle();
    EXPECT_EQ(server.requests("p_gettracelog").size(), 1u);
    plat::Application::shared().enterForeground();
}

TEST_F(AppDelegateTest, KeepAliveTaskIsHeldOnceAndEndsAtExpiry) {
    launch();
    auto& application = plat::Application::shared();
    auto setting = TKGlobalSetting::sharedInstance();
    application.enterBackground();
    EXPECT_TRUE(setting->backGroundRun());
    EXPECT_TRUE(application.backgroundTasks().empty());
    application.enterForeground();
    EXPECT_FALSE(setting->backGroundRun());

    setting->setShowLogining(true);
    application.enterBackground();
    ASSERT_EQ(application.backgroundTasks().size(), 1u);
    const plat::BackgroundTaskId held = app->bgIdentifier();
    EXPECT_NE(held, plat::kInvalidBackgroundTask);
    application.enterForeground();
    application.enterBackground();
    EXPECT_EQ(application.backgroundTasks(), std::vector<plat::BackgroundTaskId>{held});

    UiDriver::advance(plat::Application::kBackgroundTaskTime);
    EXPECT_TRUE(application.backgroundTasks().empty());
    EXPECT_EQ(app->bgIdentifier(), plat::kInvalidBackgroundTask);
    setting->setShowLogining(false);
}

TEST_F(AppDelegateTest, BackgroundPausesTheMapAndTerminationStopsTheKit) {
    launch();
    auto& application = plat::Application::shared();
    auto map = TKMapViewManager::sharedInstance()->mapView();
    map->setShowsUserLocation(true);
    application.enterBackground();
    EXPECT_TRUE(map->isPaused());
    application.enterForeground();
    EXPECT_FALSE(map->isPaused());
    application.terminate();
    EXPECT_FALSE(map->showsUserLocation());
    EXPECT_FALSE(app->mapManager()->isStarted());
}

}  // namespace

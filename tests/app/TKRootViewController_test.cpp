// The home container in the side-menu container, against the dev server on the virtual clock.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/MoreModules/SettingModule/CommonAddressMudule/TKCommonAddressViewController.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/MoreModules/ActionModule/TKActionViewController.h"
#include "Classes/TuKaKit/CommonView/DLLaunchViewController.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "MenuFixture.h"
#include "app/TKUpdateViewController.h"
#include "platform/device/LocationSimulator.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"

namespace tuka::test {
namespace {

// Fixture for the home container tests, built on MenuFixture, whose server, reveal, root, window,
// token, build, logIn and settleRequests it uses. It adds helpers that bring home to a steady
// picture, find what is presented, make one request fail with a chosen HTTP status, and close or
// read the alert box.
class RootTest : public MenuFixture {
protected:
    // One test sets tokenHosts. Clearing it here, before the base fixture tears down, resets that
    // global setting whatever the test's outcome.
    void TearDown() override {
        plat::Settings::update([](plat::Settings& s) { s.tokenHosts = ""; });
        MenuFixture::TearDown();
    }

    // Home as a passenger sees it a few seconds after the launch: the fix, the address of the
    // position from the server in its bubble, the nearby taxis. Every request is settled before
    // the clock moves on, so each reply is handled at the same virtual instant however slow the
    // build or the machine, and the picture is drawn at the same instant, its minute included.
    void reachHomeWithItsAddress() {
        // 40 steps of 0.1 s give 4.0 s of virtual time. Settling once before the first step
        // handles the replies to requests sent during the build at time zero.
        constexpr int kSteps = 40;  // of a tenth of a second
        settleRequests();
        for (int step = 0; step < kSteps; ++step) {
            UiDriver::advance(0.1);
            settleRequests();
        }
        // A fatal assertion in a helper only returns from the helper, so callers wrap this call in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_EQ(UiDriver::findByText("位置获取中"), nullptr) << "the address bubble is still fetching";
    }

    // The controller presented over everything (inside its navigation controller), if any.
    std::shared_ptr<plat::ViewController> presented() const {
        // Null when nothing is presented. A navigation controller with at least one child yields
        // its first child; any other controller, or an empty navigation controller, is returned as
        // it is.
        auto shown = reveal->presentedViewController();
        auto nav = std::dynamic_pointer_cast<plat::NavigationController>(shown);
        return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : shown;
    }
    void dismissPresented() {
        // Dismisses only when something is up, then runs the loop until idle so the dismissal has
        // finished before the caller checks presentedViewController again.
        if (reveal->presentedViewController()) reveal->dismissViewController(false);
        UiDriver::runUntilIdle();
    }
    // One request whose reply has the status, from a client of the test's own.
    void failWithStatus(int status, bool placeSuggestion = false) {
        // A fresh client, so the failing request does not go through the home page's own clients.
        auto api = std::make_shared<TKApiAccess>();
        const char* method = placeSuggestion ? "p_placesuggestion" : "p_nearbydrivers";
        // The status is scripted for this one method and cleared after the reply, so later
        // requests of that method get normal replies.
        server.setStatus(method, status, "busy");
        // Place suggestions are one of the request types whose failures stay silent; nearby
        // drivers is the type used to raise the alert.
        if (placeSuggestion) api->placeSuggestionQuery("西单", "北京", true, plat::Date::now());
        else api->getNearByDriversByLat(39.9087f, 116.3975f);
        // Settling before clearing the script makes the server answer this request with the
        // scripted status.
        settleRequests();
        server.clearScript(method);
    }
    // The box takes touches once its dimming has run.
    static bool closeAlert(const std::string& button) {
        // Waits 0.3 s after the tap as well, so the box has gone and TKAlertView::current()
        // reflects it. Returns whether a view with that text was found and tapped.
        UiDriver::advance(0.3);
        const bool tapped = UiDriver::tapText(button);
        UiDriver::advance(0.3);
        return tapped;
    }
    // Returns nullopt when no box is up. Otherwise it returns the first visible text containing
    // '[' (the error messages end in "[status]", e.g. "系统忙碌中[500]"), or an empty string when the
    // box shows no such text, so "a box without a status" differs from "no box".
    static std::optional<std::string> alertMessage() {
        auto box = TKAlertView::current();
        if (!box) return std::nullopt;
        for (const auto& text : UiDriver::visibleTexts())
            if (text.find('[') != std::string::npos) return text;
        return std::string();
    }
};

TEST_F(RootTest, FirstAppearancePlacesTheMapTheHomePageAndTheBarAndShowsWhatsNewOnce) {
    // Removing the key makes this run look like the first after an update, so the what's-new page
    // is due.
    plat::UserDefaults::standard().remove(TKRootViewController::kShowUpdateKey);
    reveal = GHRevealViewController::create();
    root = TKRootViewController::create("", {}, reveal);
    auto nav = TKNavViewController::create(root);
    reveal->setContentViewController(nav);
    window = plat::Window::create();
    window->setRootViewController(reveal);
    window->makeKeyAndVisible();
    // Running until idle lets viewDidAppear build the map, home page and bar.
    UiDriver::runUntilIdle();

    ASSERT_TRUE(root->hasAddMap());
    EXPECT_TRUE(nav->isNavigationBarHidden());
    auto map = TKMapViewManager::sharedInstance()->mapView();
    EXPECT_EQ(map->superview(), root->view());
    // The map starts under the 44-point bar and fills the rest, e.g. a 568-point view gives (0,
    // 44, 320, 524).
    EXPECT_EQ(map->frame(), plat::Rect(0, 44, 320, root->view()->bounds().height() - 44));
    ASSERT_NE(root->navigationBarTK(), nullptr);
    // The bar drives the home page, not the container.
    EXPECT_EQ(root->navigationBarTK()->rootViewController(), root->orderViewController());
    EXPECT_EQ(root->navigationBarTK()->navigationBarView()->superview(), root->view());
    // The what's-new page is presented on the first appearance, and the key is set so it is not
    // shown again.
    EXPECT_NE(std::dynamic_pointer_cast<TKUpdateViewController>(reveal->presentedViewController()), nullptr);
    EXPECT_TRUE(plat::UserDefaults::standard().boolValue(TKRootViewController::kShowUpdateKey));

    // Appearing again builds nothing twice and shows no second what's-new page.
    dismissPresented();
    auto home = root->orderViewController();
    // Calling viewDidAppear directly stands in for a second appearance. An unchanged home pointer
    // shows nothing was rebuilt.
    root->viewDidAppear(false);
    EXPECT_EQ(root->orderViewController(), home);
    EXPECT_EQ(reveal->presentedViewController(), nullptr);
}

TEST_F(RootTest, FirstLaunchShowsTheGuideInsteadOfWhatsNewAndTheGuideClosesItself) {
    plat::UserDefaults::standard().remove(TKRootViewController::kShowUpdateKey);
    bool firstLaunch = true;
    reveal = GHRevealViewController::create();
    root = TKRootViewController::create("", {}, reveal);
    // The first closure reports whether this is the first launch and the second clears it. Both
    // capture firstLaunch by reference, so the test sees the clear.
    root->setFirstLaunchFlag([&] { return firstLaunch; }, [&] { firstLaunch = false; });
    reveal->setContentViewController(TKNavViewController::create(root));
    window = plat::Window::create();
    window->setRootViewController(reveal);
    window->makeKeyAndVisible();
    UiDriver::runUntilIdle();

    // The guide is presented directly, not inside a navigation controller, so it is compared with
    // presentedViewController itself.
    auto guide = root->lavc();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(reveal->presentedViewController(), guide);
    EXPECT_FALSE(firstLaunch);
    // The update key is set even though what's-new was not shown, so it does not follow the guide.
    EXPECT_TRUE(plat::UserDefaults::standard().boolValue(TKRootViewController::kShowUpdateKey));
    guide->skipGuide();
    // One second covers the guide's own dismissal, after which the container drops its reference.
    UiDriver::advance(1.0);
    EXPECT_EQ(root->lavc(), nullptr);
    EXPECT_EQ(reveal->presentedViewController(), nullptr);
}

// Whether the bar's pan opens the menu depends on login, recording status and being at the home
// root; this test varies the first two.
TEST_F(RootTest, BarDragsOpenTheMenuOnlyLoggedInAtTheRootAndNotWhileRecording) {
    build();
    auto bar = root->navigationBarTK()->navigationBarView();
    ASSERT_FALSE(bar->gestureRecognizers().empty());
    // The menu pan is taken to be the last recognizer the bar carries.
    auto pan = std::dynamic_pointer_cast<plat::PanGestureRecognizer>(bar->gestureRecognizers().back());
    ASSERT_NE(pan, nullptr);
    // Drags right from x=60 to x=200 at 1500 points per second. If the menu opened, it is closed
    // at once without animation, so each call starts closed.
    auto drag = [&] {
        UiDriver::drivePan(*pan, {{60, 0}, {200, 0}}, {1500, 0});
        UiDriver::advance(0.5);
        bool open = reveal->isSidebarShowing();
        if (open) reveal->toggleSidebar(false, 0);
        UiDriver::advance(0.5);
        return open;
    };
    EXPECT_FALSE(drag()) << "logged out";
    logIn("13800138000");
    root->orderViewController()->mainMenuBottomView()->setRecordingStatus(true);
    EXPECT_FALSE(drag()) << "recording";
    root->orderViewController()->mainMenuBottomView()->setRecordingStatus(false);
    EXPECT_TRUE(drag());
}

TEST_F(RootTest, ConfigurationIsFetchedTenSecondsAfterTheLastAppearanceAndNotAgainWithinItsAge) {
    // Version "7" and a single city "北京". The city set below as "北京市" is expected to be stored as
    // "北京" once the configuration arrives.
    server.setReply("p_getconfig", {{"errno", 0}, {"errmsg", ""}, {"version", "7"},
                                    {"city", {{{"c_name", "北京"}, {"c_id", "1"}}}}});
    build();
    TKGlobalSetting::sharedInstance()->setCurrentCity("北京市");
    int callTypeChanges = 0;
    // Counts every post of this notification name, spelled as the code under test posts it.
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "otificationChangeCallType", [&](const plat::Notification&) { ++callTypeChanges; });
    auto& home = *root->orderViewController();

    // The 10 s delay counts from the last appearance. Re-arming at 6 s moves the due time to 16 s,
    // so at 15.5 s nothing has gone out even though 10 s have passed since the build, and at 16.1
    // s exactly one request has.
    UiDriver::advance(6.0);
    root->orderViewControllerGetConfigData(home);  // an appearance of the home page moves it on
    UiDriver::advance(9.5);
    settleRequests();
    EXPECT_TRUE(server.requests("p_getconfig").empty());
    UiDriver::advance(0.6);
    settleRequests();
    ASSERT_EQ(server.requests("p_getconfig").size(), 1u);
    // "0" because no configuration was held before this fetch.
    EXPECT_EQ(server.requests("p_getconfig").back().query.at("configversion"), "0");
    auto config = TKGlobalSetting::sharedInstance()->configModel();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->version(), std::optional<std::string>("7"));
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->getCurrentCity(), "北京");
    EXPECT_EQ(callTypeChanges, 1);
    auto stored = plat::UserDefaults::standard().dictionary("kConfigData");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value("version", ""), "7");

    // Within 1800 s an appearance re-arms the fetch but nothing goes out.
    root->orderViewControllerGetConfigData(home);
    // 11 s is past the 10 s delay, so the timer has fired, but the held configuration is younger
    // than 1800 s and no request is made.
    UiDriver::advance(11);
    settleRequests();
    EXPECT_EQ(server.requests("p_getconfig").size(), 1u);

    // Older than that: fetched again; the same version only refreshes the stamp.
    plat::UserDefaults::standard().remove("kConfigData");
    UiDriver::advance(1800);
    root->orderViewControllerGetConfigData(home);
    UiDriver::advance(10.1);
    settleRequests();
    ASSERT_EQ(server.requests("p_getconfig").size(), 2u);
    EXPECT_EQ(server.requests("p_getconfig").back().query.at("configversion"), "7");
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->configModel(), config);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->configNeedsUpdate());
    EXPECT_EQ(callTypeChanges, 1);
    EXPECT_FALSE(plat::UserDefaults::standard().object("kConfigData").has_value());
}

// Activation is reported 10 s after the build and again on each sendActiveDataMaybe until six
// reports have been accepted.
TEST_F(RootTest, ActivationIsReportedAfterTenSecondsUntilSixAreAccepted) {
    build();
    // 9.9 s then 0.2 s more brackets the 10 s delay.
    UiDriver::advance(9.9);
    settleRequests();
    EXPECT_TRUE(server.requests("p_activate").empty());
    UiDriver::advance(0.2);
    settleRequests();
    ASSERT_EQ(server.requests("p_activate").size(), 1u);
    const auto sent = server.requests("p_activate").back();
    EXPECT_EQ(sent.query.at("apptype"), "101");

    // A refused report does not count.
    server.setErrno("p_activate", 1, "no");
    root->sendActiveDataMaybe();
    settleRequests();
    server.clearScript("p_activate");
    for (int i = 0; i < 6; ++i) {
        root->sendActiveDataMaybe();
        settleRequests();
    }
    EXPECT_EQ(server.requests("p_activate").size(), 7u);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->checkNeedSendActive());
}

TEST_F(RootTest, NetworkErrorAlertTextByStatus) {
    struct Case {
        int status;
        std::optional<std::string> text;
    };
    // The cases bracket the edges of the statuses that raise a box: 498 and 510 show one, 499 and
    // 511 do not, and 502 has its own text.
    const std::vector<Case> cases = {
        {502, "服务器很忙!请稍等片刻~~[502]"}, {404, "系统忙碌中[404]"}, {400, "系统忙碌中[400]"},
        {498, "系统忙碌中[498]"},            {500, "系统忙碌中[500]"}, {510, "系统忙碌中[510]"},
        {499, std::nullopt},                 {511, std::nullopt},      {304, std::nullopt},
    };
    build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        failWithStatus(c.status);
        EXPECT_EQ(alertMessage(), c.text);
        // The flag follows the box: set while a server-error box is up and cleared once it is
        // closed.
        EXPECT_EQ(root->hasShowServerError(), c.text.has_value());
        if (c.text) {
            EXPECT_EQ(TKAlertView::current()->tag(), TKRootViewController::kTagServerError);
            ASSERT_TRUE(closeAlert("我知道了"));
            EXPECT_FALSE(root->hasShowServerError());
        }
    }
    // A time-out reports status 0.
    plat::NotificationCenter::defaultCenter().post(TKApiAccess::kNetErrorNotifier, plat::Value(0));
    UiDriver::runUntilIdle();
    EXPECT_EQ(TKAlertView::current(), nullptr);
}

TEST_F(RootTest, SilentRequestTypesAndOneAlertAtATime) {
    build();
    failWithStatus(500, true);  // place suggestions
    // The request type travels in the notification's second value.
    plat::NotificationCenter::defaultCenter().post(TKApiAccess::kNetErrorNotifier, plat::Value(500),
                                                   plat::Value{{"kApiRequestType", 40}});  // log upload
    UiDriver::runUntilIdle();
    EXPECT_EQ(TKAlertView::current(), nullptr);

    // The 502 arrives while the 500 box is up, so the expected text is still the 500 one: a second
    // error does not replace the box.
    failWithStatus(500);
    failWithStatus(502);
    EXPECT_EQ(alertMessage(), std::optional<std::string>("系统忙碌中[500]"));
    ASSERT_TRUE(closeAlert("我知道了"));
    failWithStatus(404);
    EXPECT_EQ(alertMessage(), std::optional<std::string>("系统忙碌中[404]"));
    ASSERT_TRUE(closeAlert("我知道了"));

    // A box already on screen keeps its own tag, and the error leaves no flag behind.
    root->showAppComment();
    ASSERT_NE(TKAlertView::current(), nullptr);
    failWithStatus(500);
    EXPECT_EQ(TKAlertView::current()->tag(), TKRootViewController::kTagAppComment);
    EXPECT_FALSE(root->hasShowServerError());
}

TEST_F(RootTest, AnInvalidTokenPresentsTheLoginOnce) {
    logIn("13800138000");
    build();
    // Errno 101 on the history request stands for an invalid token here.
    server.setErrno("p_history", 101, "token invalid");
    auto api = std::make_shared<TKApiAccess>();
    api->getHistoryByToken(token, 0);
    settleRequests();
    UiDriver::advance(1.0);
    auto login = std::dynamic_pointer_cast<TKLoginViewController>(presented());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->loginEnterType(), TKLoginViewController::kEnterInvalidToken);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->hasLogin());
    // The outer presented controller is kept so the second failure can be checked to present
    // nothing new.
    const auto shown = reveal->presentedViewController();

    // The same failure again finds the login already up and leaves it as it is.
    api->getHistoryByToken(token, 0);
    settleRequests();
    UiDriver::advance(1.0);
    EXPECT_EQ(reveal->presentedViewController(), shown);
    EXPECT_EQ(presented(), login);
}

TEST_F(RootTest, ActivityNotificationAddsTheTokenOnlyForTheOperatorsHosts) {
    // Only hosts listed here, plus the API base with its own port, receive the token.
    plat::Settings::update([](plat::Settings& s) { s.tokenHosts = "Events.Tukadache.com"; });
    // A token that needs escaping in a query, known to the server so that no reply says 101.
    server.withWorld([](dev::World& w) { w.tokens["a b&c=d"] = "13800138000"; });
    auto user = std::make_shared<TKPassengerUserModel>();
    // "a b&c=d" is expected percent-encoded as a%20b%26c%3Dd.
    user->setToken("a b&c=d");
    TKGlobalSetting::sharedInstance()->setPassengerUserModel(user);
    build();
    const std::string api = server.apiBase();  // http://127.0.0.1:<port>/api/v2
    struct Case {
        plat::Value payload;
        std::optional<std::string> opened;
    };
    // Rules the cases cover: the host is compared without case, and the token goes before any
    // fragment, joined with '&' after an existing query. Hosts that only contain the listed name
    // (as a suffix, as user info, or after a backslash) are opened unchanged. The port must be the
    // base's own or the scheme's default (443 for https, written or not). A non-http scheme, a
    // non-string or missing url, or a type other than 3 opens nothing; "3" as a string counts.
    const std::vector<Case> cases = {
        {{{"type", 3}, {"url", api + "/act"}, {"title", "春节活动"}}, api + "/act?token=a%20b%26c%3Dd"},
        {{{"type", "3"}, {"url", "http://EVENTS.tukadache.com/p?x=1#top"}},
         "http://EVENTS.tukadache.com/p?x=1&token=a%20b%26c%3Dd#top"},
        {{{"type", 3}, {"url", "https://evil.example/steal"}}, "https://evil.example/steal"},
        {{{"type", 3}, {"url", "http://events.tukadache.com.evil.example/"}}, "http://events.tukadache.com.evil.example/"},
        {{{"type", 3}, {"url", "http://events.tukadache.com@evil.example/"}}, "http://events.tukadache.com@evil.example/"},
        {{{"type", 3}, {"url", "http://evil.example\\@events.tukadache.com/"}},
         "http://evil.example\\@events.tukadache.com/"},
        // The port counts too: the base's own, or the scheme's default for a listed host.
        {{{"type", 3}, {"url", "http://127.0.0.1:1/act"}}, "http://127.0.0.1:1/act"},
        {{{"type", 3}, {"url", "http://127.0.0.1/act"}}, "http://127.0.0.1/act"},
        {{{"type", 3}, {"url", "http://events.tukadache.com:8080/p"}}, "http://events.tukadache.com:8080/p"},
        {{{"type", 3}, {"url", "https://events.tukadache.com:443/p"}}, "https://events.tukadache.com:443/p?token=a%20b%26c%3Dd"},
        {{{"type", 3}, {"url", "https://events.tukadache.com:80/p"}}, "https://events.tukadache.com:80/p"},
        {{{"type", 3}, {"url", "http://events.tukadache.com:99999999999/p"}}, "http://events.tukadache.com:99999999999/p"},
        {{{"type", 3}, {"url", "javascript:alert(1)"}}, std::nullopt},
        {{{"type", 3}, {"url", 42}}, std::nullopt},
        {{{"type", 3}}, std::nullopt},
        {{{"type", 2}, {"url", api + "/act"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        plat::NotificationCenter::defaultCenter().post("TKRemoteNotification", c.payload);
        // Half a second lets the page's presentation finish before it is looked up.
        UiDriver::advance(0.5);
        auto page = std::dynamic_pointer_cast<TKActionViewController>(presented());
        if (!c.opened) {
            EXPECT_EQ(page, nullptr);
            continue;
        }
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->contentUrlString(), c.opened);
        EXPECT_TRUE(page->isPrensent());
        // The page title is the payload's title when present, otherwise a fixed default.
        EXPECT_EQ(page->navTitle(), std::optional<std::string>(c.payload.contains("title") ? "春节活动" : "途卡活动"));
        // Dismissing keeps the next case's lookup from finding this page.
        dismissPresented();
    }
}

TEST_F(RootTest, ActivityWhileLoggedOutOpensAfterTheLogin) {
    build();
    const plat::Value payload = {{"type", 3}, {"url", server.apiBase() + "/act"}};
    // Logged out, the activity is held in activityInfo and the login is presented with the
    // activity entrance type.
    plat::NotificationCenter::defaultCenter().post("TKLoginToactivityNotification", payload);
    UiDriver::advance(0.5);
    auto login = std::dynamic_pointer_cast<TKLoginViewController>(presented());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->loginEnterType(), TKLoginViewController::kEnterActivity);
    EXPECT_EQ(root->activityInfo(), payload);

    logIn("13800138000");
    // A fresh button stands in as the sender of the back action.
    login->backButtonClicked(*plat::Button::create());
    UiDriver::advance(0.5);
    auto page = std::dynamic_pointer_cast<TKActionViewController>(presented());
    ASSERT_NE(page, nullptr);
    // After the login the held activity opens with the new token appended, and the held payload is
    // cleared to null.
    EXPECT_EQ(page->contentUrlString(), std::optional<std::string>(server.apiBase() + "/act?token=" + token));
    EXPECT_TRUE(root->activityInfo().is_null());
}

TEST_F(RootTest, PromptsAndHandOffsComeLater) {
    build();
    auto& home = *root->orderViewController();
    // The rating prompt is delayed by 2 s: absent at 1.9 s, present at 2.1 s.
    root->orderViewControllerShowAppComment(home);
    UiDriver::advance(1.9);
    EXPECT_EQ(TKAlertView::current(), nullptr);
    UiDriver::advance(0.2);
    ASSERT_NE(TKAlertView::current(), nullptr);
    EXPECT_EQ(TKAlertView::current()->tag(), TKRootViewController::kTagAppComment);
    ASSERT_TRUE(closeAlert("不再提示"));
    // "不再提示" turns the prompt off for good.
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->checkShowAppComment());

    std::vector<std::string> posted;
    auto& center = plat::NotificationCenter::defaultCenter();
    auto t1 = center.addObserver("kWaitRealResponse", [&](const plat::Notification& n) {
        posted.push_back("real " + n.object.get<std::string>());
    });
    auto t2 = center.addObserver("kWaitPreResponse", [&](const plat::Notification&) { posted.push_back("pre"); });
    // Both hand-offs and the message are posted with a delay between 1.3 s and 1.6 s. The
    // real-time one carries a string object, and the posts keep the order in which they were asked
    // for.
    root->orderViewControllerWaitResponse(home, TKOrderType::RealTimeText);
    root->orderViewControllerPreWaitResponse(home);
    root->orderViewControllerShowMsg(home, "小费已加");
    UiDriver::advance(1.3);
    EXPECT_TRUE(posted.empty());
    UiDriver::advance(0.3);
    EXPECT_EQ(posted, (std::vector<std::string>{"real 21", "pre"}));
    ASSERT_NE(UiDriver::findByText("小费已加"), nullptr);
    EXPECT_NE(UiDriver::findByText("确定"), nullptr);
}

// The common-address prompt comes only outside the second entrance, in a service city that
// takes voice orders; its three answers each do their own thing.
TEST_F(RootTest, CommonAddressPromptItsConditionsTextTagAndAnswers) {
    // Logged in: the common-address screen it opens asks for the list with a token the server knows.
    logIn("13800138066");
    // Logged in, so that the screen opened by "马上设置" can ask the server for the common addresses.
    build();
    auto setting = TKGlobalSetting::sharedInstance();
    // Two configured cities with different call_type values: the cases treat 北京 as taking voice
    // orders and 上海 as text only.
    setting->setConfigModel(TKConfigModel::parseDataFromJson(plat::Value::parse(R"({"errno": 0, "city": [
        {"c_id": "1", "c_name": "北京", "call_type": 0}, {"c_id": "2", "c_name": "上海", "call_type": 1}]})")));
    auto& home = *root->orderViewController();
    const struct {
        const char* what;
        int entrance;
        const char* city;
        bool shown;
    } conditions[] = {
        {"no city known yet", 0, "", true},
        {"a voice city", 0, "北京市", true},
        {"the second entrance", 1, "北京市", false},
        {"a city of text orders only", 0, "上海市", false},
        {"outside the service", 0, "广州市", false},
    };
    for (const auto& c : conditions) {
        SCOPED_TRACE(c.what);
        setting->setEntrance(c.entrance);
        // Cities are saved with the "市" suffix and matched against the configured names without
        // it. An empty name counts as not known yet, and the prompt shows.
        setting->saveCurrentCity(std::string(c.city));
        root->orderViewControllerSetupCommonAddress(home);
        // The prompt has the same 2 s delay as the rating prompt.
        UiDriver::advance(1.9);
        EXPECT_EQ(TKAlertView::current(), nullptr);
        UiDriver::advance(0.2);
        EXPECT_EQ(TKAlertView::current() != nullptr, c.shown);
        if (TKAlertView::current()) {
            EXPECT_EQ(TKAlertView::current()->tag(), TKRootViewController::kTagCommonAddress);
            EXPECT_NE(UiDriver::findByText("设置常用地址，从此即刻叫车"), nullptr);
            ASSERT_TRUE(closeAlert("下次再说"));
        }
    }

    setting->setEntrance(0);
    setting->saveCurrentCity(std::string("北京市"));
    // The order matters: "下次再说" and "马上设置" leave the prompt due for the next round, checked at the
    // top of each loop, and "不再提示" comes last because it stops it.
    for (const char* button : {"下次再说", "马上设置", "不再提示"}) {
        SCOPED_TRACE(button);
        EXPECT_TRUE(setting->checkShowSetupCommonAddress());
        root->orderViewControllerSetupCommonAddress(home);
        UiDriver::advance(2.1);
        ASSERT_NE(TKAlertView::current(), nullptr);
        ASSERT_TRUE(closeAlert(button));
        // Only "马上设置" presents a screen, the common-address page inside a navigation controller.
        if (std::string(button) == "马上设置") {
            EXPECT_NE(std::dynamic_pointer_cast<TKCommonAddressViewController>(presented()), nullptr);
            dismissPresented();
        } else {
            EXPECT_EQ(reveal->presentedViewController(), nullptr);
        }
    }
    EXPECT_FALSE(setting->checkShowSetupCommonAddress());
}

// "给途卡好评" stops the prompt for this version and opens the store's rating page. Escape is
// "下次再评": the prompt comes again and nothing opens; the common-address prompt's is "下次再说".
TEST_F(RootTest, RatingPromptSecondButtonOpensTheRatingPage) {
    build();
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setEntrance(0);
    root->orderViewControllerSetupCommonAddress(*root->orderViewController());
    UiDriver::advance(2.1);
    ASSERT_NE(TKAlertView::current(), nullptr);
    // Escape acts as the cancel button: the box goes, the prompt stays due, and nothing is
    // presented.
    EXPECT_TRUE(UiDriver::pressEscape());
    UiDriver::advance(0.5);
    EXPECT_EQ(TKAlertView::current(), nullptr);
    EXPECT_TRUE(setting->checkShowSetupCommonAddress());
    EXPECT_EQ(reveal->presentedViewController(), nullptr);

    root->orderViewControllerShowAppComment(*root->orderViewController());
    UiDriver::advance(2.1);
    ASSERT_NE(TKAlertView::current(), nullptr);
    // For the rating prompt Escape likewise opens no URL and leaves the prompt due.
    EXPECT_TRUE(UiDriver::pressEscape());
    UiDriver::advance(0.5);
    EXPECT_EQ(TKAlertView::current(), nullptr);
    EXPECT_TRUE(setting->checkShowAppComment());
    EXPECT_TRUE(plat::Application::shared().openedURLs().empty());

    root->orderViewControllerShowAppComment(*root->orderViewController());
    UiDriver::advance(2.1);
    ASSERT_NE(TKAlertView::current(), nullptr);
    EXPECT_NE(UiDriver::findByText("请给我们更多动力\n让我们更加努力"), nullptr);
    ASSERT_TRUE(closeAlert("给途卡好评"));
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->checkShowAppComment());
    ASSERT_EQ(plat::Application::shared().openedURLs().size(), 1u);
    // The rating button stops the prompt and opens the review URL exactly once.
    EXPECT_EQ(plat::Application::shared().openedURLs()[0], TKGlobal::appStoreReviewUrl());
}

// While the menu is open a shield covers the home screen: a tap on it closes the menu, and the
// shield goes with the menu.
TEST_F(RootTest, TouchShieldWhileTheMenuIsOpen) {
    logIn("13800138000");
    build();
    // No shield exists before the menu first opens.
    EXPECT_EQ(root->maskView22(), nullptr);
    reveal->toggleSidebar(true, 0.25);
    UiDriver::advance(0.3);
    const auto shield = root->maskView22();
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(shield->superview().get(), root->view().get());
    EXPECT_EQ(shield->frame(), root->view()->bounds());
    // The shield is the topmost subview and covers the whole view, so home takes no touches while
    // the menu shows.
    EXPECT_EQ(root->view()->subviews().back(), shield);
    // The tap lands at x=300, within the strip of home still visible at the right edge.
    UiDriver::tap(plat::Point{300, 300});  // the strip of home left at the right edge
    UiDriver::advance(0.3);
    EXPECT_FALSE(reveal->isSidebarShowing());
    // Closing the menu removes the shield from its superview but keeps the instance.
    EXPECT_EQ(shield->superview(), nullptr);
    // Opened again, the same shield comes back.
    reveal->toggleSidebar(true, 0);
    EXPECT_EQ(root->maskView22(), shield);
    EXPECT_EQ(shield->superview().get(), root->view().get());
}

// The city the map found is mapped onto the configured ones when there are any, stored as it
// is when there are none, and either way the home page is told to choose its calling.
TEST_F(RootTest, CurrentCityNotificationMapsStoresAndAnnounces) {
    // The cases run in order: the last two rely on "上海" having been stored by the case before
    // them.
    build();
    auto setting = TKGlobalSetting::sharedInstance();
    int updates = 0, callTypes = 0;
    auto& center = plat::NotificationCenter::defaultCenter();
    auto t1 = center.addObserver("notificationUpdateCurrentCity", [&](const plat::Notification&) { ++updates; });
    auto t2 = center.addObserver("otificationChangeCallType", [&](const plat::Notification&) { ++callTypes; });
    const struct {
        const char* what;
        const char* cities;
        plat::Value name;
        std::string stored;
        int updates, callTypes;
    } cases[] = {
        {"no cities configured", R"({"errno": 0})", "北京市", "北京市", 0, 1},
        {"mapped onto the list", R"({"errno": 0, "city": [{"c_id": "1", "c_name": "上海"}]})", "上海市", "上海", 1, 1},
        {"an empty name", R"({"errno": 0})", "", "上海", 0, 1},
        {"not a name", R"({"errno": 0})", 7, "上海", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case installs its own configuration; "city" may be absent, which counts as no
        // configured cities.
        setting->setConfigModel(TKConfigModel::parseDataFromJson(plat::Value::parse(c.cities)));
        updates = callTypes = 0;
        center.post("NotificationGetCurrentCity", c.name);
        UiDriver::runUntilIdle();
        // An empty or non-string name leaves the stored city as it was, yet the call-type
        // notification is still posted once.
        EXPECT_EQ(setting->getCurrentCity(), c.stored);
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(callTypes, c.callTypes);
    }
}

// A boarding confirmed on a waiting page reaches the server through the container.
TEST_F(RootTest, OnCarIsReportedThroughTheContainer) {
    logIn("13800138000");
    build();
    // Clearing first leaves only this request in the log.
    server.clearRequests();
    // The call returns true when it hands the boarding to the server.
    EXPECT_TRUE(root->orderViewControllerWithOid(*root->orderViewController(), "O-77"));
    settleRequests();
    const auto sent = server.requests("p_setoncar");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form.at("oid"), "O-77");
    EXPECT_EQ(sent[0].form.at("token"), token);
}

// Written to docs/example-home.png (with TUKA_DOCS_DIR set) for a person to look at.
TEST_F(RootTest, ExampleHomeScreen) {
    // The position is set before the build so that the first fix, the address bubble and the
    // nearby taxis refer to it.
    plat::LocationSimulator::shared().setPosition(plat::Coordinate2D{39.9087, 116.3975});
    logIn("13800138000");
    build();
    ASSERT_NO_FATAL_FAILURE(reachHomeWithItsAddress());
    auto map = TKMapViewManager::sharedInstance()->mapView();
    ASSERT_FALSE(map->annotations().empty());

    // The screen is drawn at scale 2.
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // An empty TUKA_DOCS_DIR counts as unset, and the picture goes to the test root instead.
    const std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    // The directory is created first so that writePng has somewhere to write.
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-home.png"));
}

}  // namespace
}  // namespace tuka::test

namespace tuka::test {
namespace {

// docs/example-home-page.png (with TUKA_DOCS_DIR set): the home page as a passenger sees it
// after the launch, its bar, the bottom bar with the call and reservation buttons, and the
// address bubble over the passenger.
TEST_F(RootTest, ExampleHomePage) {
    plat::LocationSimulator::shared().setPosition(plat::Coordinate2D{39.9087, 116.3975});
    logIn("13800138000");
    build();
    // Same steady state as the other example, so both pictures are taken at the same virtual
    // instant.
    ASSERT_NO_FATAL_FAILURE(reachHomeWithItsAddress());
    auto home = root->orderViewController();
    ASSERT_NE(home->mainMenuBottomView(), nullptr);
    // The bottom bar's real-time order button must be visible before the picture is taken.
    EXPECT_TRUE(UiDriver::isShown(*home->mainMenuBottomView()->realTimeOrderButton()));
    const auto& bubble = TKMapViewManager::sharedInstance()->userBubble();
    ASSERT_NE(bubble, nullptr);
    // The bubble must be on screen, or the picture would miss the address.
    EXPECT_TRUE(UiDriver::isShown(*bubble));

    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    // Written next to the other example under its own name.
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-home-page.png"));
}

}  // namespace
}  // namespace tuka::test

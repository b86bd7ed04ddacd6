// The home page keeping the idle map alive against the dev server, on the virtual clock: the
// taxis around the passenger as he moves, the retries after failures, the map held still until
// the first taxis, and the unfinished-order count as badge and mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/PointAnnotation.h"
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "support/ApiServerTest.h"
#include "support/UiDriver.h"

using tuka::dev::World;
using tuka::test::UiDriver;

namespace {

constexpr const char* kPhone = "13800138123";
constexpr TKCoordinate kHere{39.9087, 116.3975};

// A point the given metres north of kHere.
TKCoordinate north(double metres) { return {kHere.latitude + metres / 111194.9, kHere.longitude}; }

class HomeTaxisTest : public tuka::test::ApiServerTest {
protected:
    void SetUp() override {
        ApiServerTest::SetUp();
        plat::Device::current().reset();
        plat::Device::current().setScreen(320, 568, 2);
        plat::Application::shared().reset();
        plat::TouchDispatcher::shared().reset();
        plat::ViewAnimation::clearRecords();
        PromptCenter::sharedInstance()->removeAllPrompt();
        plat::UserDefaults::standard().setInteger(TKMainMenuViewController::kGuideCountKey, 2);
        LocationService::sharedInstance()->setCoor({});
        TKMapViewManager::sharedInstance()->mapView();
        TKCurrentAddressService::sharedInstance()->setApiAccess(std::make_shared<TKApiAccess>());
        TKGlobalSetting::sharedInstance()->setHasUnFinishOrder(false);
    }
    void TearDown() override {
        PromptCenter::sharedInstance()->removeAllPrompt();
        settle();
        stack.reset();
        home.reset();
        TKMapViewManager::sharedInstance()->removeMapview();
        window.reset();
        LocationService::sharedInstance()->setCoor({});
        auto setting = TKGlobalSetting::sharedInstance();
        setting->savePassengerToken(std::nullopt);
        setting->setHasUnFinishOrder(false);
        setting->setBackGroundRun(false);
        plat::UserDefaults::standard().remove(TKMainMenuViewController::kGuideCountKey);
        plat::TouchDispatcher::shared().reset();
        plat::Application::shared().reset();
        ApiServerTest::TearDown();
    }

    void logIn() {
        std::string token;
        server_.withWorld([&](World& world) { token = world.issueToken(kPhone); });
        TKGlobalSetting::sharedInstance()->savePassengerToken(token);
    }

    // The home container's arrangement: the map under the bar, the page stack with the home page.
    void build() {
        window = plat::Window::create();
        window->makeKeyAndVisible();
        container = plat::View::create(window->bounds());
        window->addSubview(container);
        auto map = TKMapViewManager::sharedInstance()->mapView();
        map->setFrame({0, 44, 320, container->bounds().height() - 44});
        container->addSubview(map);
        home = TKMainMenuViewController::create(container, {});
        stack = TKNavigationBar::create(home, container);
        container->addSubview(stack->navigationBarView());
        home->viewDidAppearTK(false);
        settle();
    }

    // A position fix, as the location service announces it.
    static void fix(TKCoordinate at) {
        LocationService::sharedInstance()->setCoor(at);
        plat::NotificationCenter::defaultCenter().post(kLocationSucced);
    }
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) out.push_back(e.message.value_or("<nil>"));
        return out;
    }
    std::size_t taxiQueries() const { return server_.requests("p_nearbydrivers").size(); }
    static std::size_t taxisShown() { return TKMapViewManager::sharedInstance()->driversArr().size(); }
    static std::size_t taxiMarkers() {
        std::size_t n = 0;
        for (const auto& a : TKMapViewManager::sharedInstance()->mapView()->annotations()) {
            auto p = std::dynamic_pointer_cast<PointAnnotation>(a);
            if (p && p->annotationType() == PointAnnotation::kTaxi) ++n;
        }
        return n;
    }
    static bool mapLocked() {
        const auto& map = TKMapViewManager::sharedInstance()->mapView();
        return !map->isZoomEnabled() && !map->isScrollEnabled();
    }
    std::shared_ptr<plat::View> todoMark() const {
        auto more = stack->navigationBarView()->leftButton();
        return more ? more->viewWithTag(TKMainMenuViewController::kTodoTag) : nullptr;
    }

    std::shared_ptr<plat::Window> window;
    plat::ViewPtr container;
    std::shared_ptr<TKMainMenuViewController> home;
    std::shared_ptr<TKNavigationBar> stack;
};

}  // namespace

// The first fix queries at once; a move under 200 m from the last answer does not, one of
// 200 m does; the answer's taxis are drawn and the last position taken from the answer.
TEST_F(HomeTaxisTest, TaxisFollowThePassengerAsHeMoves) {
    build();
    EXPECT_EQ(taxiQueries(), 0u);  // no position yet
    fix(kHere);
    settle();
    ASSERT_EQ(taxiQueries(), 1u);
    EXPECT_GT(taxisShown(), 0u);
    ASSERT_TRUE(home->driversModel());
    EXPECT_NEAR(home->lastLocationCoordinate2D().latitude, kHere.latitude, 1e-4);
    EXPECT_FALSE(home->isGetNearDrivers());

    struct Step {
        double metres;
        std::size_t queries;
    };
    const Step steps[] = {{150, 1}, {199, 1}, {205, 2}, {300, 2}, {420, 3}};
    for (const auto& s : steps) {
        fix(north(s.metres));
        settle();
        EXPECT_EQ(taxiQueries(), s.queries) << s.metres << " m";
    }
    auto last = lastRequest("p_nearbydrivers");
    EXPECT_NEAR(std::stod(last.query["lat"]), north(420).latitude, 1e-4);

    // The server's taxis cruise: a later answer puts them elsewhere.
    const auto before = TKMapViewManager::sharedInstance()->driversArr().front()->lat();
    advance(30);
    fix(north(700));
    settle();
    ASSERT_EQ(taxiQueries(), 4u);
    EXPECT_NE(TKMapViewManager::sharedInstance()->driversArr().front()->lat(), before);

    // The first-use guide closed: the last answer is drawn again.
    TKMapViewManager::sharedInstance()->removeAllDriverAnn();
    EXPECT_EQ(taxiMarkers(), 0u);
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kReloadMap);
    EXPECT_EQ(taxiMarkers(), home->driversModel()->list().size());
    EXPECT_EQ(taxiQueries(), 4u);
}

// No query while the map is not idle, without a position, or while one is in flight.
TEST_F(HomeTaxisTest, NoQueryUnlessTheMapIsIdleAndThePositionKnown) {
    build();
    fix({0, kHere.longitude});
    settle();
    EXPECT_EQ(taxiQueries(), 0u);

    TKMapViewManager::sharedInstance()->setCommonState(TKMapState::ConfirmVoice);  // an order page on top
    fix(kHere);
    settle();
    EXPECT_EQ(taxiQueries(), 0u);

    // Back to the root: idle again, taxis asked for at once.
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kBackToRoot);
    settle();
    EXPECT_EQ(taxiQueries(), 1u);

    server_.setDelay("p_nearbydrivers", 0.5);
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kBackToRoot);
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kBackToRoot);
    EXPECT_TRUE(home->isGetNearDrivers());
    settle();
    EXPECT_EQ(taxiQueries(), 2u);
    EXPECT_FALSE(home->isGetNearDrivers());
}

// A failed query, by transport or by an error reply, is retried every 5 s until one succeeds;
// the failure shows its toast. The map, held still at first, moves again.
TEST_F(HomeTaxisTest, FailuresRetryEveryFiveSeconds) {
    const std::string online = server_.apiBase();
    struct Case {
        const char* name;
        std::function<void(tuka::dev::DevServer&)> script;
        std::size_t queriesPerTry;  // what reaches the server while it fails
        const char* toast;
    };
    const Case cases[] = {
        {"error reply", [](auto& s) { s.setErrno("p_nearbydrivers", 5, "服务繁忙"); }, 1, "服务繁忙"},
        {"unreadable reply", [](auto& s) { s.setStatus("p_nearbydrivers", 502, "bad gateway"); }, 1,
         TKOrderViewController::kNoReplyText},
        {"no connection",
         [](auto&) { plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; }); }, 0,
         TKOrderViewController::kNetFailureText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        EXPECT_TRUE(mapLocked());
        c.script(server_);
        fix(kHere);
        settle();
        ASSERT_EQ(taxiQueries(), c.queriesPerTry);
        EXPECT_FALSE(home->driversModel());
        EXPECT_FALSE(home->isGetNearDrivers());
        const auto shown = toasts();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.toast);
        advance(1.0);
        EXPECT_FALSE(mapLocked());

        advance(3.9);
        settle();
        EXPECT_EQ(taxiQueries(), c.queriesPerTry);
        advance(0.2);
        settle();
        EXPECT_EQ(taxiQueries(), 2 * c.queriesPerTry);

        server_.clearScript("p_nearbydrivers");
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = online; });
        advance(5.0);
        settle();
        EXPECT_EQ(taxiQueries(), 2 * c.queriesPerTry + 1);
        EXPECT_TRUE(home->driversModel());
        advance(20);  // a success stops the retries
        settle();
        EXPECT_EQ(taxiQueries(), 2 * c.queriesPerTry + 1);

        PromptCenter::sharedInstance()->removeAllPrompt();
        stack.reset();
        home.reset();
        TKMapViewManager::sharedInstance()->removeMapview();
        window.reset();
        LocationService::sharedInstance()->setCoor({});
        server_.clearRequests();
    }
}

// At first launch the map is held still until 1 s after the first taxis arrive.
TEST_F(HomeTaxisTest, MapHeldStillUntilTheFirstTaxis) {
    build();
    EXPECT_TRUE(mapLocked());
    fix(kHere);
    settle();
    EXPECT_TRUE(mapLocked());
    advance(1.0);
    EXPECT_FALSE(mapLocked());
}

// In the background every answer asks again 5 s later.
TEST_F(HomeTaxisTest, InTheBackgroundTaxisKeepComing) {
    build();
    TKGlobalSetting::sharedInstance()->setBackGroundRun(true);
    fix(kHere);
    settle();
    for (std::size_t n = 2; n <= 4; ++n) {
        advance(5.0);
        settle();
        EXPECT_EQ(taxiQueries(), n);
    }
    TKGlobalSetting::sharedInstance()->setBackGroundRun(false);
    advance(5.0);
    settle();
    advance(10.0);
    settle();
    EXPECT_EQ(taxiQueries(), 5u);
}

// The unfinished orders set the badge, the shared flag and the mark on the more button, 5 s
// after the first appearance; further triggers within 5 s push the query back.
TEST_F(HomeTaxisTest, UnfinishedOrdersMarkTheBarAndTheBadge) {
    logIn();
    server_.withWorld([](World& world) {
        for (int i = 0; i < 3; ++i) {
            tuka::dev::Order order;
            order.phone = kPhone;
            order.lat = kHere.latitude;
            order.lng = kHere.longitude;
            world.addOrder(order);
        }
    });
    build();
    std::vector<bool> announced;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        TKMainMenuViewController::kUnfinishTip,
        [&](const plat::Notification& n) { announced.push_back(n.object.is_boolean() && n.object.get<bool>()); });
    advance(4.0);
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kUnfinishAccess);
    advance(4.9);
    settle();
    EXPECT_TRUE(server_.requests("p_todoorder").empty());
    advance(0.2);
    settle();
    ASSERT_EQ(server_.requests("p_todoorder").size(), 1u);
    EXPECT_EQ(plat::Application::shared().applicationIconBadgeNumber(), 3);
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->hasUnFinishOrder());
    EXPECT_EQ(announced, std::vector<bool>{true});
    auto mark = std::dynamic_pointer_cast<plat::ImageView>(todoMark());
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->frame(), plat::Rect(34, 5, 15, 12));

    // All orders done: badge and mark go.
    server_.withWorld([](World& world) {
        for (auto& [oid, order] : world.orders) world.end(order);
    });
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kUnfinishAccess);
    advance(5.1);
    settle();
    EXPECT_EQ(plat::Application::shared().applicationIconBadgeNumber(), 0);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->hasUnFinishOrder());
    EXPECT_FALSE(todoMark());
}

// A mark announced while another page covers home waits for home to come back on top; failures
// and a missing login change nothing.
TEST_F(HomeTaxisTest, MarkOnlyOnTopAndFailuresKeepTheLastState) {
    build();
    advance(6);  // not logged in: no query
    settle();
    EXPECT_TRUE(server_.requests("p_todoorder").empty());

    auto cover = TKOrderViewController::create(container, {});
    stack->pushViewController(cover, false, home);
    advance(0.5);
    settle();
    TKGlobalSetting::sharedInstance()->setHasUnFinishOrder(true);
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kUnfinishTip, true);
    EXPECT_FALSE(home->imgTodo() && home->imgTodo()->superview());
    stack->popViewControllerAnimated(true);
    advance(0.5);
    settle();
    ASSERT_TRUE(todoMark());
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kUnfinishTip, true);
    int marks = 0;
    for (const auto& v : stack->navigationBarView()->leftButton()->subviews())
        if (v->tag() == TKMainMenuViewController::kTodoTag) ++marks;
    EXPECT_EQ(marks, 1);

    logIn();
    plat::Application::shared().setApplicationIconBadgeNumber(2);
    server_.setStatus("p_todoorder", 502, "bad gateway");
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kUnfinishAccess);
    advance(5.1);
    settle();
    EXPECT_EQ(server_.requests("p_todoorder").size(), 1u);
    EXPECT_EQ(plat::Application::shared().applicationIconBadgeNumber(), 2);
    EXPECT_TRUE(todoMark());
    EXPECT_TRUE(toasts().empty());  // silent
    server_.clearScript("p_todoorder");
}

// docs/example-home-taxis.png: the idle home page with the taxis around the passenger and the
// unfinished-order mark on the more button.
TEST_F(HomeTaxisTest, PictureOfTheTaxisAroundThePassenger) {
    build();
    TKMapViewManager::sharedInstance()->mapView()->setCenterCoordinate({kHere.latitude, kHere.longitude});
    fix(kHere);
    settle();
    ASSERT_GT(taxisShown(), 0u);
    TKGlobalSetting::sharedInstance()->setHasUnFinishOrder(true);
    plat::NotificationCenter::defaultCenter().post(TKMainMenuViewController::kUnfinishTip, true);
    advance(1.5);
    settle();
    UiDriver::runUntilIdle();
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-home-taxis.png"));
}

// A taxi's card, tapped, opens its driver's page from the home page, with the event "tk_main";
// while another page covers the home page the same tap pushes nothing.
TEST_F(HomeTaxisTest, ATaxisCardOpensItsDriversPage) {
    build();
    fix(kHere);
    settle();
    ASSERT_GT(taxisShown(), 0u);
    auto manager = TKMapViewManager::sharedInstance();
    const auto driver = manager->driversArr().front();
    ASSERT_TRUE(driver && driver->did());
    const auto before = TukAnalytics::reportedEvents().size();
    manager->clickDriverWithID(*driver->did());  // what the card's tap sends
    advance(0.5);
    auto page = std::dynamic_pointer_cast<TKDriverController>(stack->topOrderViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->driverID(), driver->did());
    EXPECT_EQ(stack->pages().size(), 2u);
    const auto events = TukAnalytics::reportedEvents();
    EXPECT_NE(std::find(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(), "tk_main"), events.end());

    manager->clickDriverWithID(*driver->did());
    advance(0.5);
    EXPECT_EQ(stack->pages().size(), 2u);
    EXPECT_EQ(stack->topOrderViewController(), page);
}

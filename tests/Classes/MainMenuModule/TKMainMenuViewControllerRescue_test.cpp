// The home page bringing the passenger back after a restart, against the dev server on the
// virtual clock: the crash record of each kind, state and age reopened in its page, the check of
// the last order sent, and the move of an older installation's login.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "Classes/WaitTaxiModules/ReservationWaitTaxiModule/TKReservationWaitTaxiViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "support/ApiServerTest.h"
#include "support/UiDriver.h"

using tuka::dev::World;
using tuka::test::UiDriver;

namespace {

constexpr const char* kRescuePhone = "13800138123";
constexpr const char* kTakenNotice = "您预约的订单已有师傅接单，请在\"我的订单\xE2\x80\x9C中查看~";

// "yyyy-MM-dd HH:mm:ss" in local time.
std::string rescueDateTime(plat::Date d) {
    const plat::LocalTime t = plat::Clock::local(d);
    return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// "real-time taken 2 h ago" -> "RealTimeTaken2HAgo", a name a test may carry.
std::string caseName(const std::string& text) {
    std::string out;
    bool upper = true;
    for (char ch : text) {
        const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!alnum) {
            upper = true;
            continue;
        }
        out += upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
        upper = false;
    }
    return out;
}

class HomeRescueTest : public tuka::test::ApiServerTest {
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
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setOrderStatus(nullptr);
        setting->setPreOrder(nullptr);
        setting->setOrderModel(nullptr);
        setting->setWaitOrder(nullptr);
    }
    void TearDown() override {
        for (int i = 0; i < 3 && TKAlertView::current(); ++i) {
            auto any = plat::Button::create();
            TKAlertView::current()->cancelClicked(*any);
            advance(0.5);
        }
        PromptCenter::sharedInstance()->removeAllPrompt();
        settle();
        stack.reset();
        home.reset();
        TKMapViewManager::sharedInstance()->removeMapview();
        window.reset();
        LocationService::sharedInstance()->setCoor({});
        auto setting = TKGlobalSetting::sharedInstance();
        setting->savePassengerToken(std::nullopt);
        setting->setPassengerUserModel(nullptr);
        setting->setPhoneNumber(std::nullopt);
        setting->removeLastOrderId();
        setting->setOrderStatus(nullptr);
        setting->setPreOrder(nullptr);
        setting->setOrderModel(nullptr);
        setting->setWaitOrder(nullptr);
        auto& defaults = plat::UserDefaults::standard();
        for (const char* key : {"TK_kCrashSign", "phone", "code", "token", "phoneNumber"}) defaults.remove(key);
        defaults.remove(TKMainMenuViewController::kGuideCountKey);
        plat::TouchDispatcher::shared().reset();
        plat::Application::shared().reset();
        ApiServerTest::TearDown();
    }

    void logIn() {
        std::string token;
        server_.withWorld([&](World& world) { token = world.issueToken(kRescuePhone); });
        TKGlobalSetting::sharedInstance()->savePassengerToken(token);
    }

    // settleAfter false: the state as the rescue left it, before the pushed page's own requests
    // answer.
    void build(bool settleAfter = true) {
        window = plat::Window::create();
        window->makeKeyAndVisible();
        container = plat::View::create(window->bounds());
        window->addSubview(container);
        auto map = TKMapViewManager::sharedInstance()->mapView();
        map->setFrame({0, 44, 320, container->bounds().height() - 44});
        container->addSubview(map);
        home = TKMainMenuViewController::create(container, {});
        stack = TKNavigationBar::create(home, container);
        container->addSubview(stack->navigationBarView());  // the stack made home appear
        if (!settleAfter) return;
        settle();
        advance(0.5);
    }

    std::string topPage() const {
        auto top = stack->topOrderViewController();
        if (!top) return "none";
        if (top == home) return "home";
        if (std::dynamic_pointer_cast<TKRealTimeWaitTaxiViewController>(top)) return "real-time wait";
        if (std::dynamic_pointer_cast<TKReservationWaitTaxiViewController>(top)) return "reservation wait";
        if (std::dynamic_pointer_cast<TKEvaluateDriverViewController>(top)) return "evaluate";
        return "other";
    }

    static long long sign() { return plat::UserDefaults::standard().integer("TK_kCrashSign"); }
    static bool mapLocked() {
        const auto& map = TKMapViewManager::sharedInstance()->mapView();
        return !map->isZoomEnabled() && !map->isScrollEnabled();
    }

    // The record a real-time order leaves once a driver took it (wait status 1) or the trip
    // ended (3), made ageSeconds ago.
    static void recordRealTime(int waitstatus, double ageSeconds) {
        auto setting = TKGlobalSetting::sharedInstance();
        setting->saveOrderOid(std::string("R100"));
        auto status = std::make_shared<TKOrderStatusModel>();
        auto pos = std::make_shared<TKOrderStatusPosModel>();
        pos->setLat(39.95f);
        pos->setLng(116.41f);
        status->setPos(pos);
        auto driver = std::make_shared<TKDriverModel>();
        driver->setDid(std::string("D1001"));
        status->setDriver(driver);
        setting->setOrderStatus(status);
        LocationService::sharedInstance()->setCoor({39.9087, 116.3975});
        TKOrderHelper::toWaitRealOrder(waitstatus);
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
        advance(ageSeconds);
        // A new process: nothing of the order is in memory.
        setting->setOrderStatus(nullptr);
        setting->saveOrderOid(std::nullopt);
        LocationService::sharedInstance()->setCoor({});
    }

    // A reservation's record, departing departIn seconds from now.
    static void recordReservation(int waitstatus, double departIn) {
        auto setting = TKGlobalSetting::sharedInstance();
        setting->saveOrderOid(std::string("P200"));
        auto pre = std::make_shared<TKPreOrderModel>();
        pre->setFrom(std::string("西单"));
        pre->setTo(std::string("首都机场"));
        pre->setTime(rescueDateTime(plat::Date::now().addingSeconds(departIn)));
        pre->setTip(5);
        pre->setCityIdx(1);
        setting->setPreOrder(pre);
        setting->setOrderStatus(std::make_shared<TKOrderStatusModel>());
        TKOrderHelper::toWaitReservationOrder(waitstatus);
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
        setting->setPreOrder(nullptr);
        setting->setOrderStatus(nullptr);
        setting->saveOrderOid(std::nullopt);
    }

    std::shared_ptr<plat::Window> window;
    plat::ViewPtr container;
    std::shared_ptr<TKMainMenuViewController> home;
    std::shared_ptr<TKNavigationBar> stack;
};

}  // namespace

struct RescueRecordCase {
    const char* name;
    bool reservation;
    int waitstatus;
    double seconds;  // real-time: age; reservation: departure from now
    const char* page;
    long long signAfter;
};

// Test listings name the case, not its bytes.
void PrintTo(const RescueRecordCase& c, std::ostream* os) { *os << c.name; }
class RescueRecordTest : public HomeRescueTest, public ::testing::WithParamInterface<RescueRecordCase> {};

// Each kind of record, in each state and age, opens its page at the first appearance; a stale
// one opens nothing and loses its sign.
TEST_P(RescueRecordTest, CrashRecordReopensItsPage) {
    const RescueRecordCase& c = GetParam();
    if (c.reservation) recordReservation(c.waitstatus, c.seconds);
    else recordRealTime(c.waitstatus, c.seconds);
    build();
    EXPECT_EQ(topPage(), c.page);
    EXPECT_EQ(sign(), c.signAfter);
    // A rescued order unlocks the map; a first appearance without one locks it.
    EXPECT_EQ(mapLocked(), std::string(c.page) == "home");
}

INSTANTIATE_TEST_SUITE_P(
    Records, RescueRecordTest,
    ::testing::Values(RescueRecordCase{"real-time taken 2 h ago", false, 1, 2 * 3600, "real-time wait", 1},
                      RescueRecordCase{"real-time over 1 h ago", false, 3, 3600, "evaluate", 1},
                      RescueRecordCase{"real-time taken 4 h ago", false, 1, 4 * 3600, "home", 0},
                      RescueRecordCase{"reservation in 30 min", true, 1, 1800, "reservation wait", 1},
                      RescueRecordCase{"reservation over", true, 3, -1800, "evaluate", 1},
                      RescueRecordCase{"reservation in 2 h", true, 1, 2 * 3600, "home", 0}),
    [](const auto& info) { return caseName(info.param.name); });

// The rescued wait page shows no left button, as when it is reached through the order flow:
// the home page's menu button would open the side menu in the middle of the order.
TEST_F(HomeRescueTest, TheRescuedWaitPageHasNoMenuButton) {
    recordRealTime(1, 2 * 3600);
    build();
    ASSERT_EQ(topPage(), "real-time wait");
    const auto& bar = stack->navigationBarView();
    EXPECT_EQ(bar->leftButton(), nullptr);
    for (const auto& sub : bar->subviews()) {
        auto button = std::dynamic_pointer_cast<plat::Button>(sub);
        auto image = button ? button->image(plat::control::Normal) : nullptr;
        EXPECT_FALSE(image && image->name() == "icon_more");
    }
}

// The real-time record restores the shared state the wait page reads: the driver has the order,
// the taxi where the record left it, and the passenger's position until the next fix.
TEST_F(HomeRescueTest, RealTimeRecordRestoresTheSharedState) {
    recordRealTime(1, 2 * 3600);
    build(false);
    ASSERT_EQ(topPage(), "real-time wait");
    auto setting = TKGlobalSetting::sharedInstance();
    EXPECT_EQ(setting->getOrderOid(), std::optional<std::string>("R100"));
    EXPECT_EQ(setting->getOrderType(), TKOrderType::RealTimeVoice);
    auto status = setting->orderStatus();
    ASSERT_TRUE(status && status->pos() && status->driver());
    EXPECT_EQ(status->status(), 1);
    EXPECT_FLOAT_EQ(status->pos()->lat(), 39.95f);
    EXPECT_FLOAT_EQ(status->pos()->lng(), 116.41f);
    EXPECT_EQ(status->driver()->did(), std::optional<std::string>("D1001"));
    const TKCoordinate here = LocationService::sharedInstance()->coor();
    EXPECT_NEAR(here.latitude, 39.9087, 1e-4);
    EXPECT_NEAR(here.longitude, 116.3975, 1e-4);
}

TEST_F(HomeRescueTest, ReservationRecordRestoresTheReservation) {
    recordReservation(1, 1800);
    build(false);
    ASSERT_EQ(topPage(), "reservation wait");
    auto setting = TKGlobalSetting::sharedInstance();
    auto pre = setting->preOrder();
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->oid(), std::optional<std::string>("P200"));
    EXPECT_EQ(pre->from(), std::optional<std::string>("西单"));
    EXPECT_EQ(pre->tip(), 5);
    const std::string departure = pre->time().value_or("");
    EXPECT_EQ(pre->timeCon(), "今天 " + departure.substr(11, 5));
    EXPECT_EQ(setting->getOrderType(), TKOrderType::Reservation);
    ASSERT_TRUE(setting->orderModel());
    EXPECT_EQ(setting->orderModel()->oid(), std::optional<std::string>("P200"));
    EXPECT_EQ(setting->waitOrder()->oid(), std::optional<std::string>("P200"));
}

struct RescueStatusCase {
    int kind;    // 0 real-time, 1 reservation
    int status;  // in the server's reply
    const char* page;
    bool notice;
    bool idKept;
};

void PrintTo(const RescueStatusCase& c, std::ostream* os) {
    *os << (c.kind == 0 ? "real-time" : "reservation") << " status " << c.status << ", " << c.page;
}
class LastOrderTest : public HomeRescueTest, public ::testing::WithParamInterface<RescueStatusCase> {};

// No record, but an order sent a few minutes ago: the server's status decides. A taken
// real-time order becomes a record and opens the evaluation page; a taken reservation only
// gets the notice; any other answer keeps the id for the next appearance.
TEST_P(LastOrderTest, LastOrderCheckFollowsTheServersStatus) {
    const RescueStatusCase& c = GetParam();
    TKGlobalSetting::sharedInstance()->saveLastOrderId(std::string("L300"), c.kind);
    advance(600);
    server_.setReply("p_getorderstatus", {{"errno", 0}, {"errmsg", ""}, {"status", c.status}});
    build();
    settle();
    advance(0.5);
    ASSERT_EQ(server_.requests("p_getorderstatus").size(), 1u);
    EXPECT_EQ(lastRequest("p_getorderstatus").param("oid"), std::optional<std::string>("L300"));
    EXPECT_EQ(topPage(), c.page);
    const auto texts = UiDriver::visibleTexts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), kTakenNotice) != texts.end(), c.notice);
    if (c.notice) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), "我知道了"), texts.end());
    }
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->lastOrderId().has_value(), c.idKept);
    if (std::string(c.page) == "evaluate") {
        EXPECT_EQ(sign(), 1);
        EXPECT_EQ(TKGlobalSetting::sharedInstance()->getOrderOid(), std::optional<std::string>("L300"));
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, LastOrderTest,
                         ::testing::Values(RescueStatusCase{0, 1, "evaluate", false, false},
                                           RescueStatusCase{0, 3, "evaluate", false, false},
                                           RescueStatusCase{1, 2, "home", true, false},
                                           RescueStatusCase{0, 0, "home", false, true},
                                           RescueStatusCase{0, 4, "home", false, true}),
                         [](const auto& info) {
                             return fmt::format("{}Status{}", info.param.kind == 0 ? "RealTime" : "Reservation",
                                                info.param.status);
                         });

// The check's reply comes after the passenger began a new order: it speaks of the old order and
// must not put it back over the new one.
TEST_F(HomeRescueTest, LastOrderReplyAfterANewOrderBeganKeepsTheNewOrder) {
    auto setting = TKGlobalSetting::sharedInstance();
    setting->saveLastOrderId(std::string("L300"), 0);
    advance(600);
    server_.setReply("p_getorderstatus", {{"errno", 0}, {"errmsg", ""}, {"status", 1}});
    server_.holdAnswers("p_getorderstatus");
    build(false);
    auto& loop = plat::RunLoop::main();
    for (int i = 0; i < 4000 && server_.requests("p_getorderstatus").empty(); ++i) {
        loop.runDue();
        loop.waitAfterRunDue({}, 0.005);
    }
    ASSERT_EQ(server_.requests("p_getorderstatus").size(), 1u);
    // What the confirm page does for a new order that the server accepted.
    setting->setIsOrdering(true);
    setting->saveOrderOid(std::string("N400"));
    setting->saveLastOrderId(std::string("N400"), 0);
    server_.releaseHeld("p_getorderstatus");
    settle();
    advance(0.5);
    EXPECT_EQ(topPage(), "home");
    EXPECT_EQ(setting->lastOrderId(), std::optional<std::string>("N400"));
    EXPECT_EQ(setting->getOrderOid(), std::optional<std::string>("N400"));
    EXPECT_NE(sign(), 1);
    EXPECT_FALSE(TKOrderHelper::loadCrashOrder());
    setting->setIsOrdering(false);
    server_.clearScript("p_getorderstatus");
}

// An order sent more than 1800 s ago is not asked about.
TEST_F(HomeRescueTest, OldLastOrderIsNotChecked) {
    TKGlobalSetting::sharedInstance()->saveLastOrderId(std::string("L301"), 0);
    advance(1801);
    build();
    EXPECT_TRUE(server_.requests("p_getorderstatus").empty());
    EXPECT_EQ(topPage(), "home");
}

struct RescueLoginCase {
    const char* name;
    const char* phone;
    const char* code;
    bool asks;
    bool loggedIn;
};

void PrintTo(const RescueLoginCase& c, std::ostream* os) { *os << c.name; }
class OldLoginTest : public HomeRescueTest, public ::testing::WithParamInterface<RescueLoginCase> {};

// A login left by an older installation moves to the current one; a short phone or code, or a
// refused login, leaves everything as it was.
TEST_P(OldLoginTest, OldLoginMigrates) {
    const RescueLoginCase& c = GetParam();
    server_.withWorld([&](World& world) { world.sentCodes[kRescuePhone] = "1234"; });
    auto& defaults = plat::UserDefaults::standard();
    defaults.setString("phone", std::string(c.phone));
    defaults.setString("code", std::string(c.code));
    int changed = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "ID_kChangeUserLogin", [&](const plat::Notification&) { ++changed; });
    build();
    settle();
    EXPECT_EQ(server_.requests("p_login").size(), c.asks ? 1u : 0u);
    auto setting = TKGlobalSetting::sharedInstance();
    EXPECT_EQ(setting->hasLogin(), c.loggedIn);
    EXPECT_EQ(changed, c.loggedIn ? 1 : 0);
    if (c.loggedIn) {
        EXPECT_EQ(setting->phoneNumber(), std::optional<std::string>(c.phone));
        EXPECT_EQ(defaults.string("phoneNumber"), std::optional<std::string>(c.phone));
        EXPECT_TRUE(defaults.string("token").has_value());
        EXPECT_FALSE(defaults.string("phone").has_value());
        EXPECT_FALSE(defaults.string("code").has_value());
        // The unfinished orders are asked for with the new login.
        advance(5.1);
        settle();
        EXPECT_FALSE(server_.requests("p_todoorder").empty());
    } else {
        EXPECT_EQ(defaults.string("phone"), std::optional<std::string>(c.phone));
    }
}

INSTANTIATE_TEST_SUITE_P(Logins, OldLoginTest,
                         ::testing::Values(RescueLoginCase{"Accepted", kRescuePhone, "1234", true, true},
                                           RescueLoginCase{"NineDigitPhone", "138001381", "1234", false, false},
                                           RescueLoginCase{"OneDigitCode", kRescuePhone, "1", false, false},
                                           RescueLoginCase{"Refused", kRescuePhone, "9999", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reservation's wait for the taxi against the dev server, its clock held to the virtual one:
// the countdown to departure, the switch to following the taxi an hour before, and boarding.
#include "Classes/WaitTaxiModules/ReservationWaitTaxiModule/TKReservationWaitTaxiViewController.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/FinishOrderModule/TKFinishOrderViewController.h"
#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "../WaitTaxiFixture.h"
#include "platform/foundation/File.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"

namespace tuka::test {
namespace {

using ResTaxiPage = TKReservationWaitTaxiViewController;

class ReservationWaitTaxiTest : public WaitTaxiTest {
protected:
    void SetUp() override {
        WaitTaxiTest::SetUp();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setEntrance(0);
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 0);
        server.withWorld([](tuka::dev::World& w) { w.realDistanceEnabled = 0; });
    }
    void TearDown() override {
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setPreOrder(nullptr);
        setting->setEntrance(0);
        setting->saveOrderOid(std::nullopt);
        WaitTaxiTest::TearDown();
    }

    void holdServerClock() {
        server.withWorld([](tuka::dev::World& w) { w.frozenNow = plat::Clock::now(); });
    }
    // A reservation leaving in that many seconds (or at that text), taken by a driver who sets
    // off half an hour before and arrives at the departure; the shared state then holds it as
    // the wait for responses leaves it.
    std::string takeReservation(double departIn, std::optional<std::string> timeText = {}) {
        holdServerClock();
        const std::string departure = dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(departIn));
        std::string oid;
        server.withWorld([&](tuka::dev::World& w) {
            tuka::dev::OrderPlan plan;
            plan.takeAtPoll = 1;
            plan.approachSeconds = 1800;
            plan.approachMetres = 1000;
            tuka::dev::Order order;
            order.phone = "13800138000";
            order.reservation = true;
            order.lat = kHere.latitude;
            order.lng = kHere.longitude;
            order.time = departure;
            order.tip = 5;
            order.plan = plan;
            oid = w.addOrder(order).oid;
        });
        auto delegate = std::make_shared<RecordingDelegate>();
        auto api = std::make_shared<TKApiAccess>(delegate);
        api->getOrderStatusByOid(oid, 0, 0);
        settle();
        auto status = delegate->calls.empty() ? nullptr : delegate->calls.back().as<TKOrderStatusModel>();
        EXPECT_TRUE(status && status->driver()) << "nobody took the reservation";
        auto setting = TKGlobalSetting::sharedInstance();
        setting->saveOrderOid(oid);
        setting->setOrderStatus(status);
        auto pre = std::make_shared<TKPreOrderModel>();
        pre->setOid(oid);
        pre->setCityName(std::string("北京市"));
        pre->setTip(5);
        pre->setFrom(std::string("北京站"));
        pre->setTo(std::string("国贸"));
        pre->setTime(timeText ? *timeText : departure);
        setting->setPreOrder(pre);
        TKOrderHelper::addOrderOid(oid, 1);
        TKLocalNotifier::sharedInstance()->registerLocalNotificationForOid(oid, status ? status->driver() : nullptr,
                                                                           departure);
        server.clearRequests();
        return oid;
    }
    std::shared_ptr<ResTaxiPage> open() {
        auto page = ResTaxiPage::create(host, {});
        stack->pushViewController(page, true, home);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
        return page;
    }
    void close() {
        stack->popToRootViewAnimated(false);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
    }
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            UiDriver::advance(1.0);
            holdServerClock();
            auto top = stack->topOrderViewController();
            if (top && top->shouldUsePollingTimer()) top->polling();
            settle();
        }
    }
    static std::string countdown(const std::shared_ptr<ResTaxiPage>& page) {
        auto panel = std::dynamic_pointer_cast<TKReservationWaitTaxiBottomView>(page->bottomView());
        return panel ? panel->differenceTimeLabel()->text().value_or("") : "(no countdown)";
    }
    static bool boarding(const std::shared_ptr<ResTaxiPage>& page) {
        return !!std::dynamic_pointer_cast<TKRealTimeWaitTaxiBottomView>(page->bottomView());
    }
    static long long crashSign() { return plat::UserDefaults::standard().integer("TK_kCrashSign"); }
};

TEST_F(ReservationWaitTaxiTest, CountdownShowsHoursAndMinutesLeft) {
    struct Row {
        double departIn;
        const char* shown;
    };
    for (const Row row : {Row{2 * 3600 + 5 * 60 + 30, "02:05"}, Row{61 * 60 + 30, "01:01"}, Row{25 * 3600 + 30, "25:00"}}) {
        SCOPED_TRACE(row.shown);
        takeReservation(row.departIn);
        auto page = open();
        EXPECT_EQ(countdown(page), row.shown);
        EXPECT_NE(UiDriver::findByText("距离出发还有"), nullptr);
        EXPECT_NE(UiDriver::findByText(TKWaitTaxiBaseViewController::kTitle), nullptr);
        EXPECT_NE(UiDriver::findByText("我未上车"), nullptr);
        ASSERT_TRUE(page->driverView());
        EXPECT_EQ(page->driverView()->frame(), (plat::Rect{0, 64, 320, 80}));
        EXPECT_EQ(crashSign(), 0);
        EXPECT_EQ(TKMapViewManager::sharedInstance()->orderType(), TKOrderType::Reservation);
        EXPECT_EQ(TKMapViewManager::sharedInstance()->commonState(), TKMapState::WaitTaxi);
        tick(30);
        EXPECT_EQ(statusPolls(), 0u) << "no polls while counting down";
        close();
    }
}

// The countdown refreshes every 60 ticks; the first tick at most an hour before departure
// switches to the boarding panel for good, writes the recovery record once and starts polling.
TEST_F(ReservationWaitTaxiTest, AnHourBeforeDepartureItFollowsTheTaxi) {
    const std::string oid = takeReservation(3600 + 90);
    auto page = open();
    EXPECT_EQ(countdown(page), "01:01");
    tick(60);  // refreshed on the first of them only
    EXPECT_EQ(countdown(page), "01:01");
    tick();  // the 61st: 3600 + 90 - 61.3 seconds left
    EXPECT_EQ(countdown(page), "01:00");
    UiDriver::advance(28);  // the clock moves; the page counts ticks
    EXPECT_EQ(statusPolls(), 0u);
    EXPECT_FALSE(boarding(page));

    // Within the hour the page goes over to the taxi on the next tick and polls at once.
    tick();
    ASSERT_TRUE(boarding(page));
    EXPECT_EQ(statusPolls(), 1u);
    auto poll = server.requests("p_getorderstatus").back();
    EXPECT_EQ(poll.param("wait"), "89");
    EXPECT_EQ(poll.param("status"), "1");
    EXPECT_EQ(crashSign(), 1);
    auto record = TKOrderHelper::loadCrashOrder();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->oid(), oid);
    EXPECT_EQ(record->type(), 22);
    EXPECT_EQ(record->waitstatus(), 1);
    tick(6);
    EXPECT_EQ(statusPolls(), 3u);  // every coor_interval (3) ticks

    // Another appearance keeps the panel and the record as they are.
    TKGlobalSetting::sharedInstance()->preOrder()->setTip(15);
    stack->pushViewController(TKFinishOrderViewController::create(host, {}), true, page);
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    stack->popViewControllerAnimated(true);
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_TRUE(boarding(page));
    EXPECT_EQ(TKOrderHelper::loadCrashOrder()->tip(), 5);
}

// A departure that cannot be read counts as now: the boarding panel at once.
TEST_F(ReservationWaitTaxiTest, UnreadableDepartureGoesStraightToBoarding) {
    for (const char* text : {"明天 8点", "", "8:30"}) {
        SCOPED_TRACE(text);
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 0);
        takeReservation(3 * 3600, std::string(text));
        auto page = open();
        EXPECT_TRUE(boarding(page));
        EXPECT_EQ(crashSign(), 1);
        tick(3);
        EXPECT_EQ(statusPolls(), 1u);
        close();
    }
}

// The taxi arrives at the departure: the arrival tip, then boarding without the button; the
// order's status entry and recovery record stay as they were, its notifications go. An order
// reopened from the history gets the arrival tip but never the share tip.
TEST_F(ReservationWaitTaxiTest, ArrivalBoardsAtOnce) {
    for (int entrance : {0, 1}) {
        SCOPED_TRACE(entrance);
        TKGlobalSetting::sharedInstance()->setEntrance(entrance);
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 0);
        const std::string oid = takeReservation(40 * 60);
        auto page = open();
        ASSERT_TRUE(boarding(page));
        EXPECT_EQ(reminders(oid).size(), 1u);  // the half-hour departure reminder
        tick(4);
        EXPECT_EQ(page->isPopShare(), entrance != 1);
        EXPECT_FALSE(page->isPopArrive());
        EXPECT_EQ(statusPolls(), 2u);
        EXPECT_TRUE(TKMapViewManager::sharedInstance()->innerDistance());

        UiDriver::advance(40 * 60);
        tick(3);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
        EXPECT_TRUE(page->isPopArrive());
        ASSERT_TRUE(page->shareTipView());
        const auto items = page->shareTipView()->itemTexts();
        EXPECT_NE(std::find(items.begin(), items.end(), "师傅快到了，请到路边等待"), items.end());
        EXPECT_TRUE(std::dynamic_pointer_cast<TKEvaluateDriverViewController>(stack->topOrderViewController()));
        ASSERT_EQ(server.requests("p_setoncar").size(), 1u);
        EXPECT_EQ(server.requests("p_setoncar")[0].param("oid"), oid);
        EXPECT_TRUE(reminders(oid).empty());
        EXPECT_EQ(TKOrderHelper::statusForOid(oid), 1);
        ASSERT_TRUE(TKOrderHelper::loadCrashOrder());
        EXPECT_EQ(TKOrderHelper::loadCrashOrder()->waitstatus(), 1);
        close();
    }
}

// Replies still on their way once the arrival has boarded the passenger report nothing more.
TEST_F(ReservationWaitTaxiTest, ArrivalBoardsOnceWhateverRepliesFollow) {
    const std::string oid = takeReservation(20 * 60);
    auto page = open();
    UiDriver::advance(20 * 60);
    holdServerClock();
    for (int i = 0; i < 3; ++i)
        page->apiAccess()->getOrderStatusByOid(oid, 1, ResTaxiPage::kStatusWaitSeconds);
    settle();
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<TKEvaluateDriverViewController>(stack->topOrderViewController()));
    EXPECT_EQ(stack->pages().size(), 3u);
    EXPECT_EQ(server.requests("p_setoncar").size(), 1u);
}

// "我已上车" while the taxi is far asks first; confirming reports boarding, drops the status
// entry, rewrites the recovery record with status 3 and cancels the order's notifications.
TEST_F(ReservationWaitTaxiTest, BoardingByTheButton) {
    const std::string oid = takeReservation(40 * 60);
    auto page = open();
    tick();
    TKLocalNotifier::sharedInstance()->registerOnBoardLocalNotificationForOid(oid, 1,
                                                                              plat::Date::now().addingSeconds(600));
    ASSERT_EQ(reminders(oid).size(), 2u);
    plat::Analytics::shared().reset();
    ASSERT_TRUE(UiDriver::tapText("我已上车"));
    ASSERT_NE(UiDriver::findByText(TKRealTimeWaitTaxiBottomView::kConfirmMessage), nullptr);
    UiDriver::advance(0.2);
    ASSERT_TRUE(UiDriver::tapText("确认上车"));
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<TKEvaluateDriverViewController>(stack->topOrderViewController()));
    ASSERT_EQ(server.requests("p_setoncar").size(), 1u);
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), -1);
    auto record = TKOrderHelper::loadCrashOrder();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->waitstatus(), 3);
    EXPECT_TRUE(reminders(oid).empty());
    const auto events = plat::Analytics::shared().events();
    EXPECT_NE(std::find(events.begin(), events.end(), "co_on_board"), events.end());
}

// After boarding, or after "我未上车", an "arrived" reply of a poll under way, landing inside the
// next page's slide or after it, neither reminds of boarding nor plays the arrival sound.
TEST_F(ReservationWaitTaxiTest, AnArrivalReplyAfterBoardingOrNotAboardIsOver) {
    struct Case {
        bool aboard;
        double landsAt;  // seconds after the next page's push
    } cases[] = {{true, 0.1}, {true, 0.4}, {false, 0.1}, {false, 0.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.aboard ? "boarded" : "not aboard") + ", lands at " + std::to_string(c.landsAt));
        const std::string oid = takeReservation(40 * 60);
        auto page = open();
        ASSERT_TRUE(boarding(page));
        const auto sounds = UiDriver::playedSoundNames().size();
        const auto polls = statusPolls();
        server.holdAnswers("p_getorderstatus");
        page->apiAccess()->getOrderStatusByOid(oid, 1, ResTaxiPage::kStatusWaitSeconds);
        pumpUntil([&] { return statusPolls() > polls; });
        ASSERT_EQ(statusPolls(), polls + 1);
        if (c.aboard) {
            ASSERT_TRUE(UiDriver::tapText("我已上车"));
            UiDriver::advance(0.2);
            ASSERT_TRUE(UiDriver::tapText("确认上车"));
        } else {
            ASSERT_TRUE(UiDriver::tapText("我未上车"));
        }
        UiDriver::advance(c.landsAt);
        holdServerClock();
        server.withWorld([&](tuka::dev::World& w) { w.orders[oid].status = tuka::dev::Order::kArrived; });
        server.releaseHeld("p_getorderstatus");
        settle();
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        tick(2);
        EXPECT_NE(stack->topOrderViewController(), page);
        EXPECT_FALSE(page->isPopArrive());
        const auto played = UiDriver::playedSoundNames();
        EXPECT_EQ(std::count(played.begin() + static_cast<std::ptrdiff_t>(sounds), played.end(), "taxi_arrive"), 0);
        const auto due = reminders(oid);
        EXPECT_EQ(std::count_if(due.begin(), due.end(),
                                [](const auto& n) { return n->alertBody == TKLocalNotifier::kOnBoardText; }),
                  0);
        server.clearScript("p_getorderstatus");
        close();
    }
}

// Ending the reservation on "我未上车" goes home for good: a poll sent before, answering "arrived"
// inside the way home's slide or after it, and ticks there, bring nothing of it back.
TEST_F(ReservationWaitTaxiTest, AnEndedReservationStaysOverWhateverComesDuringTheWayHome) {
    for (const auto& e : kEndings) {
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(std::string(e.what) + (inside ? ", lands inside the slide" : ", lands after it"));
            const std::string oid = takeReservation(40 * 60);
            auto page = open();
            ASSERT_TRUE(boarding(page));
            ASSERT_NO_FATAL_FAILURE(endTheOrderWithAPollHeld(page, e));
            const auto polls = statusPolls();
            landThePollOnTheWayHome(oid, inside, [this] { holdServerClock(); });
            tick(2);
            EXPECT_FALSE(page->isPopArrive());
            expectTheOrderOver(oid, polls);
            server.clearScript("p_getorderstatus");
        }
    }
}

// Only a reply without an error (or one that is no JSON at all) replaces the taxi's stored
// place; the reply's driver is not taken over.
TEST_F(ReservationWaitTaxiTest, OnlyGoodRepliesMoveTheTaxi) {
    takeReservation(40 * 60);
    auto page = open();
    tick();
    auto setting = TKGlobalSetting::sharedInstance();
    const auto driver = setting->orderStatus()->driver();
    ASSERT_TRUE(setting->orderStatus()->pos());
    server.setReply("p_getorderstatus", {{"errno", 1004},
                                         {"errmsg", "忙"},
                                         {"status", 1},
                                         {"driver", {{"did", "someone"}, {"name", "别人"}}},
                                         {"pos", {{"lat", 39.95}, {"lng", 116.4}, {"distance", "3.0"}, {"time", "9"}}}});
    tick(3);
    ASSERT_TRUE(setting->orderStatus()->pos());
    EXPECT_NE(setting->orderStatus()->pos()->distance(), "3.0");
    EXPECT_EQ(setting->orderStatus()->driver(), driver);
    server.setReply("p_getorderstatus",
                    {{"errno", 0}, {"status", 1}, {"pos", {{"lat", 39.95}, {"lng", 116.4}, {"distance", "3.0"}, {"time", "9"}}}});
    tick(3);
    ASSERT_TRUE(setting->orderStatus()->pos());
    EXPECT_EQ(setting->orderStatus()->pos()->distance(), "3.0");
    server.setRawBody("p_getorderstatus", "<html>");
    tick(3);
    EXPECT_FALSE(setting->orderStatus()->pos());
    EXPECT_EQ(setting->orderStatus()->driver(), driver);
    EXPECT_EQ(stack->topOrderViewController(), page);
}

// Within the hour the page polls every coor_interval ticks, also while the taxi is far and its
// travel time is asked of the outside service.
TEST_F(ReservationWaitTaxiTest, FarTaxiIsPolledAtTheInterval) {
    server.withWorld([](tuka::dev::World& w) { w.realDistanceEnabled = 1; });
    takeReservation(50 * 60);
    auto page = open();
    tick(10);
    EXPECT_EQ(statusPolls(), 4u);  // ticks 1, 4, 7, 10
}

// The back button leaves the order running (its reminders stay) and nothing is to be restored.
TEST_F(ReservationWaitTaxiTest, BackLeavesTheOrderRunning) {
    const std::string oid = takeReservation(50 * 60);
    auto page = open();
    EXPECT_EQ(crashSign(), 1);
    const auto before = reminders(oid).size();
    ASSERT_TRUE(stack->navigationBarView()->leftButton());
    UiDriver::tap(*stack->navigationBarView()->leftButton());
    settle();
    EXPECT_EQ(stack->topOrderViewController(), home);
    EXPECT_EQ(crashSign(), 0);
    EXPECT_EQ(reminders(oid).size(), before);
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), 1);
}

// The tip panel is heard only once the page shows it again after a return: closing it by hand
// then cancels the retraction 600 s after the drop; on the first visit it does not.
TEST_F(ReservationWaitTaxiTest, TheTipPanelIsHeardOnceShownAgain) {
    struct Case {
        const char* what;
        bool returned;
        bool retracts;
    } cases[] = {{"first visit", false, true}, {"after a return", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        takeReservation(1800);
        auto page = open();
        UiDriver::advance(4.5);
        ASSERT_TRUE(page->isPopShare());
        auto tip = page->shareTipView();
        ASSERT_TRUE(tip && tip->opened());
        EXPECT_EQ(tip->delegate().lock(), nullptr);
        if (c.returned) {
            stack->pushViewController(TKFinishOrderViewController::create(host, {}), true, page);
            UiDriver::advance(TKNavigationBar::kAnimationDuration);
            EXPECT_TRUE(tip->isHidden());
            stack->popViewControllerAnimated(true);
            UiDriver::advance(TKNavigationBar::kAnimationDuration);
            settle();
            EXPECT_FALSE(tip->isHidden());
            EXPECT_EQ(tip->delegate().lock(), std::static_pointer_cast<PullableViewDelegate>(page));
        }
        UiDriver::tap(*tip->handleView());  // closed by hand
        UiDriver::advance(0.5);
        EXPECT_FALSE(tip->opened());
        UiDriver::tap(*tip->handleView());  // and opened again
        UiDriver::advance(1.0);
        ASSERT_TRUE(tip->opened());
        UiDriver::advance(TKWaitTaxiBaseViewController::kTipRetractDelay);
        EXPECT_EQ(tip->opened(), !c.retracts);
        close();
    }
}

// The panels the page adds later (the boarding panel an hour before departure, a panel built
// again on a later appearance) come in under an open share bar and its dimming layer.
TEST_F(ReservationWaitTaxiTest, AnOpenShareBarStaysAboveNewPanels) {
    takeReservation(3600 + 20);
    auto page = open();
    UiDriver::advance(4.5);
    auto items = page->shareTipView()->items();
    ASSERT_EQ(items.size(), 1u);
    UiDriver::tap(*items[0]->shareButton());
    UiDriver::advance(0.5);
    ASSERT_TRUE(page->shareMenuView() && UiDriver::isShown(*page->shareBackground()));
    const auto below = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto& order = host->subviews();
        const auto at = [&](const plat::ViewPtr& v) { return std::find(order.begin(), order.end(), v) - order.begin(); };
        ASSERT_TRUE(page->bottomView());
        EXPECT_LT(at(page->bottomView()), at(page->shareBackground()));
        EXPECT_LT(at(page->shareBackground()), at(page->shareMenuView()));
    };
    for (int i = 0; i < 30 && !boarding(page); ++i) tick();
    ASSERT_TRUE(boarding(page));
    below("the boarding panel");

    stack->pushViewController(TKFinishOrderViewController::create(host, {}), true, page);
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    stack->popViewControllerAnimated(true);
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    below("a later appearance");
}

// Written to docs/example-reservation-wait-taxi.png (with TUKA_DOCS_DIR set) for a person to
// look at: the countdown to departure under the driver's card.
TEST_F(ReservationWaitTaxiTest, ExampleReservationWaitTaxiScreen) {
    takeReservation(2 * 3600 + 5 * 60 + 30);
    auto page = open();
    tick(2);
    UiDriver::finishDownloads();
    UiDriver::layout();
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-reservation-wait-taxi.png"));
}

}  // namespace
}  // namespace tuka::test

// Scheduling, de-duplicating and cancelling the order's local notifications, and handling one
// that was opened. (Keeping them across a restart is the platform's.)
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

// SetUp stores a pre-order, an order id and a driver that the notifier reads when it builds
// reminders; TearDown clears the notifier's per-order record and every stored order value, so
// tests do not see each other's state.
class TKLocalNotifierTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The status check of an opened reminder goes nowhere.
        plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; });
        auto pre = std::make_shared<TKPreOrderModel>();
        pre->setFrom("北京西站");
        pre->setTo("首都机场");
        pre->setTip(10);
        pre->setCityIdx(1);
        pre->setLatf("39.894000");
        pre->setLngf("116.321000");
        setting->setPreOrder(pre);
        setting->saveOrderOid(std::string("77001"));
        // The driver's name is what reminders copy into their "drivername" entry.
        driver = TKDriverModel::parseDataFromJson(plat::Value{{"name", "张建国"}, {"did", "d1"}});
    }
    void TearDown() override {
        // Clears the per-order record of the last immediate body, which would otherwise suppress
        // repeats in later tests.
        notifier->setLocalNotifierData({});
        setting->setPreOrder(nullptr);
        setting->saveOrderOid(std::nullopt);
        setting->setOrderStatus(nullptr);
        setting->setWaitOrder(nullptr);
        plat::Settings::update([](plat::Settings& s) { s.apiBase.clear(); });
        UiTest::TearDown();
    }
    // Negative minutes give a departure in the past.
    static std::string departureIn(double minutes) {
        return dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(minutes * 60));
    }
    static std::vector<plat::LocalNotificationPtr> pending() {
        return plat::Application::shared().scheduledLocalNotifications();
    }
    // (type, oid) of every pending notification, in order.
    static std::vector<std::pair<int, std::string>> pendingKinds() {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& n : pending())
            out.emplace_back(intValueForKey(n->userInfo, TKLocalNotifier::kTypeKey, 0),
                             stringValueForKey(n->userInfo, "oid", "", 2).value_or(""));
        return out;
    }

    std::shared_ptr<TKLocalNotifier> notifier = TKLocalNotifier::sharedInstance();
    std::shared_ptr<TKGlobalSetting> setting = TKGlobalSetting::sharedInstance();
    std::shared_ptr<TKDriverModel> driver;
};

using Kinds = std::vector<std::pair<int, std::string>>;

// The tags of the restored orders shown on board.
struct BoardListener : TKLocalNotifierDelegate {
    void localNotifierShowWaitOrderOnBoard(TKLocalNotifier&, std::int32_t tag) override { tags.push_back(tag); }
    std::vector<std::int32_t> tags;
};

TEST_F(TKLocalNotifierTest, DepartureRemindersOnlyWhileTheirTimeLiesAhead) {
    struct Case {
        std::optional<std::string> departure;
        Kinds kinds;
    };
    // At 90 minutes both the hour and half-hour reminders still lie ahead; at 45 only the
    // half-hour one does; at 20 neither; past, unparseable or absent departures schedule nothing.
    const Case cases[] = {
        {departureIn(90), {{60, "77001"}, {30, "77001"}}},
        {departureIn(45), {{30, "77001"}}},
        {departureIn(20), {}},
        {departureIn(-10), {}},
        {std::string("明天八点"), {}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.departure.value_or("<none>"));
        // Each case starts from no pending notifications.
        notifier->cancelAllLocalNotification();
        notifier->registerLocalNotificationForOid(std::string("77001"), driver, c.departure);
        EXPECT_EQ(pendingKinds(), c.kinds);
    }

    notifier->cancelAllLocalNotification();
    const std::string departure = departureIn(90);
    notifier->registerLocalNotificationForOid(std::string("77001"), driver, departure);
    const auto list = pending();
    ASSERT_EQ(list.size(), 2u);
    const auto& hour = *list[0];
    EXPECT_EQ(hour.alertBody, "您预约的订单将在一小时后出发~");
    EXPECT_EQ(hour.alertAction, "确定");
    EXPECT_EQ(hour.soundName, "default");
    // The hour reminder fires an hour before a departure 90 minutes away, so 30 minutes from now.
    EXPECT_NEAR(hour.fireDate->seconds, plat::Clock::now() + 30 * 60, 1);
    EXPECT_EQ(hour.userInfo["drivername"], "张建国");
    EXPECT_EQ(hour.userInfo["text"], "一小时");
    EXPECT_EQ(list[1]->alertBody, "您预约的订单将在半小时后出发~");
    // The reminder carries the wait order built from SetUp's pre-order, including its from, tip
    // and latitude, with type 1 and wait status 1.
    auto order = TKWaitOrderModel::parseDataFromJson(hour.userInfo["orderModel"]);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->oid(), "77001");
    EXPECT_EQ(order->from(), "北京西站");
    EXPECT_EQ(order->tip(), 10);
    EXPECT_EQ(order->type(), 1);
    EXPECT_EQ(order->waitstatus(), 1);
    EXPECT_EQ(order->latf(), "39.894000");
}

// Every status reply with a driver asks again: the reminders are replaced, never stacked.
TEST_F(TKLocalNotifierTest, DepartureRemindersScheduledTwiceLeaveOnePair) {
    const std::string departure = departureIn(90);
    notifier->registerLocalNotificationForOid(std::string("77001"), driver, departure);
    notifier->registerLocalNotificationForOid(std::string("77002"), driver, departure);
    // Registering 77001 again removes its pair and adds a new one at the end, which is why 77002's
    // pair now comes first.
    notifier->registerLocalNotificationForOid(std::string("77001"), driver, departure);
    // With the departure 40 minutes away only the half-hour reminder is replaced; a null driver
    // leaves out the driver's name.
    notifier->registerLocalNotificationForOid(std::string("77001"), nullptr, departureIn(40));
    EXPECT_EQ(pendingKinds(), (Kinds{{60, "77002"}, {30, "77002"}, {60, "77001"}, {30, "77001"}}));
    // The half-hour one follows the latest departure; the hour one is still the earlier.
    EXPECT_NEAR(pending()[3]->fireDate->seconds, plat::Clock::now() + 10 * 60, 1);
    EXPECT_FALSE(pending()[3]->userInfo.contains("drivername"));

    // At 31 minutes the two hour reminders (due at 30) and 77001's half-hour one (due at 10) have
    // fired; 77002's half-hour one is due at 60.
    advance(31 * 60);  // both hour reminders and 77001's half hour fire
    EXPECT_EQ(pendingKinds(), (Kinds{{30, "77002"}}));
    EXPECT_EQ(plat::Application::shared().deliveredLocalNotifications().size(), 3u);
}

// Immediate notifications are remembered per order by their body: a repeated body for the same
// order is skipped, while a new body or another order shows; an empty or absent id shows nothing.
TEST_F(TKLocalNotifierTest, ImmediateNotificationsOncePerOrderAndBody) {
    auto shown = [] { return plat::Application::shared().deliveredLocalNotifications().size(); };
    notifier->registerHaveResponseLocalNotificationForOid(std::string("77001"), driver, "司机已接单", "taxi_response.m4a");
    notifier->registerHaveResponseLocalNotificationForOid(std::string("77001"), driver, "司机已接单", "taxi_response.m4a");
    // Delivery is counted only after the run loop has drained.
    runUntilIdle();
    EXPECT_EQ(shown(), 1u);
    notifier->registerHaveResponseLocalNotificationForOid(std::string("77001"), driver, "司机已到达", "taxi_arrive.m4a");
    notifier->registerHaveResponseLocalNotificationForOid(std::string("77002"), driver, "司机已接单", "taxi_response.m4a");
    notifier->registerHaveResponseLocalNotificationForOid(std::string(""), driver, "司机已接单", "x");
    notifier->registerHaveResponseLocalNotificationForOid(std::nullopt, driver, "司机已接单", "x");
    runUntilIdle();
    const auto list = plat::Application::shared().deliveredLocalNotifications();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->alertBody, "司机已到达");
    EXPECT_EQ(list[1]->soundName, "taxi_arrive.m4a");
    EXPECT_TRUE(list[1]->userInfo.is_null());
    // The record keeps the latest body for each order.
    EXPECT_EQ(notifier->localNotifierData().at("77001"), "司机已到达");

    // The recall notification has a fixed text, no action and no user info.
    notifier->registerRecallOrder();
    runUntilIdle();
    const auto recall = plat::Application::shared().deliveredLocalNotifications().back();
    EXPECT_EQ(recall->alertBody, TKLocalNotifier::kRecallText);
    EXPECT_FALSE(recall->hasAction);
    EXPECT_TRUE(recall->userInfo.is_null());
}

TEST_F(TKLocalNotifierTest, BoardingReminderAtMostOncePerOrder) {
    const auto now = plat::Date::now();
    notifier->registerOnBoardLocalNotificationForOid(std::string("r1"), 0, now);
    // A second request while one is pending adds nothing.
    notifier->registerOnBoardLocalNotificationForOid(std::string("r1"), 0, now);  // pending
    EXPECT_EQ(pendingKinds(), (Kinds{{1, "r1"}}));
    EXPECT_EQ(pending()[0]->alertBody, TKLocalNotifier::kOnBoardText);
    // The boarding reminder fires 25 minutes after the given date.
    EXPECT_NEAR(pending()[0]->fireDate->seconds, now.seconds + 25 * 60, 0.01);
    EXPECT_TRUE(TKOrderHelper::hasPushOnBoardForOid(std::string("r1")));
    advance(26 * 60);
    EXPECT_TRUE(pending().empty());
    // After it has fired, the stored mark keeps another from being scheduled for the same order.
    notifier->registerOnBoardLocalNotificationForOid(std::string("r1"), 0, plat::Date::now());  // fired: the mark
    EXPECT_TRUE(pending().empty());

    // Too late, no date, no id: nothing.
    notifier->registerOnBoardLocalNotificationForOid(std::string("r2"), 0, plat::Date::now().addingSeconds(-26 * 60));
    notifier->registerOnBoardLocalNotificationForOid(std::string("r3"), 0, std::nullopt);
    notifier->registerOnBoardLocalNotificationForOid(std::string(""), 0, plat::Date::now());
    EXPECT_TRUE(pending().empty());

    // A reservation's carries the order; another kind gets the odd type.
    notifier->registerOnBoardLocalNotificationForOid(std::string("p1"), 1, plat::Date::now());
    notifier->registerOnBoardLocalNotificationForOid(std::string("o1"), 7, plat::Date::now());
    EXPECT_EQ(pendingKinds(), (Kinds{{2, "p1"}, {TKLocalNotifier::kOnBoardOther, "o1"}}));
    EXPECT_TRUE(pending()[0]->userInfo.contains("orderModel"));
    EXPECT_FALSE(pending()[1]->userInfo.contains("orderModel"));

    // Cancelling the real-time kind leaves the reservation's of the same order.
    auto realTime = std::make_shared<plat::LocalNotification>(*pending()[0]);
    realTime->userInfo = plat::Value{{TKLocalNotifier::kTypeKey, 1}, {"oid", "p1"}};
    plat::Application::shared().scheduleLocalNotification(realTime);
    notifier->cancelOnBoardNotificationForOid(std::string("p1"), 0);
    EXPECT_EQ(pendingKinds(), (Kinds{{2, "p1"}, {TKLocalNotifier::kOnBoardOther, "o1"}}));
    notifier->cancelOnBoardNotificationForOid(std::string("p1"), 1);
    EXPECT_EQ(pendingKinds(), (Kinds{{TKLocalNotifier::kOnBoardOther, "o1"}}));
}

TEST_F(TKLocalNotifierTest, CancelByOrderLeavesTheOthers) {
    const std::string departure = departureIn(90);
    notifier->registerLocalNotificationForOid(std::string("77001"), driver, departure);
    notifier->registerLocalNotificationForOid(std::string("77002"), driver, departure);
    notifier->registerOnBoardLocalNotificationForOid(std::string("77001"), 1, plat::Date::now());
    // Empty or absent ids cancel nothing, leaving all five: two pairs and one boarding reminder.
    notifier->cancelLocalNotificationForOrderID(std::string(""));
    notifier->cancelLocalNotificationForOrderID(std::nullopt);
    EXPECT_EQ(pending().size(), 5u);
    // Cancelling 77001 removes its departure pair and its boarding reminder alike.
    notifier->cancelLocalNotificationForOrderID(std::string("77001"));
    EXPECT_EQ(pendingKinds(), (Kinds{{60, "77002"}, {30, "77002"}}));
}

// An opened departure reminder: the message, and the status check, only while the order is
// stored as taken.
TEST_F(TKLocalNotifierTest, OpenedDepartureReminderShowsItsMessageOnlyForATakenOrder) {
    auto order = notifier->createWaitOrder();
    order->setTime(departureIn(30));
    // Built like a half-hour departure reminder, with the order 30 minutes from departure.
    const plat::Value info{{TKLocalNotifier::kTypeKey, 30},
                           {"oid", "77001"},
                           {"drivername", "张建国"},
                           {"text", "半小时"},
                           {"orderModel", order->toData()}};
    notifier->localNotifierInfo(info, true, {});
    EXPECT_FALSE(UiDriver::alert());  // not stored as taken

    // Status 1 is what stores the order as taken; only then does the reminder raise an alert.
    TKOrderHelper::addOrderOid(std::string("77001"), 1);
    notifier->localNotifierInfo(info, true, {});
    auto alert = UiDriver::alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "您预约的订单将在半小时后出发~");
    // The alert's tag is the hash of the order id, which links it back to the order.
    EXPECT_EQ(alert->tag(), TKLocalNotifier::hashOfOid("77001"));
    UiDriver::answerAlert("知道了");

    // A day past its departure it does nothing.
    order->setTime(dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(-86401)));
    plat::Value old = info;
    old["orderModel"] = order->toData();
    notifier->localNotifierInfo(old, true, {});
    EXPECT_FALSE(UiDriver::alert());
    notifier->localNotifierInfo(plat::Value(), true, {});
    EXPECT_FALSE(UiDriver::alert());

    // The status check: an order that is over leaves the store.
    notifier->tkApiAccessGetOrderStatusModel(*std::make_shared<TKApiAccess>(),
                                             TKOrderStatusModel::parseDataFromJson(plat::Value{{"errno", 0}, {"status", 2}}));
    EXPECT_EQ(TKOrderHelper::statusForOid(std::string("77001")), 1);
    notifier->tkApiAccessGetOrderStatusModel(*std::make_shared<TKApiAccess>(),
                                             TKOrderStatusModel::parseDataFromJson(plat::Value{{"errno", 0}, {"status", 4}}));
    EXPECT_EQ(TKOrderHelper::statusForOid(std::string("77001")), -1);
}

// An opened boarding reminder of a reservation restores it as the order in progress.
TEST_F(TKLocalNotifierTest, OpenedReservationReminderRestoresTheOrder) {
    // Created while SetUp's pre-order is still stored, so the order takes its from value, which
    // later shows up in the restored pre-order.
    auto order = notifier->createWaitOrder();
    order->setOid("88001");
    order->setTime(departureIn(-20));
    order->setDriver(driver);
    auto listener = std::make_shared<BoardListener>();
    notifier->setDelegate(listener);
    int posted = 0;
    auto observer = plat::NotificationCenter::defaultCenter().addObserver("kOrderWaitOnboard", [&](auto&) { ++posted; });
    // With no pre-order stored, whatever pre-order is there afterwards comes from the reminder
    // alone.
    setting->setPreOrder(nullptr);
    notifier->localNotifierInfo(plat::Value{{TKLocalNotifier::kTypeKey, 2}, {"oid", "88001"}, {"orderModel", order->toData()}},
                                false, {});
    ASSERT_EQ(listener->tags, (std::vector<std::int32_t>{TKLocalNotifier::hashOfOid("88001")}));
    // A tag that is not the kept order's hash restores nothing.
    notifier->setOrderProperty(listener->tags[0] + 1);
    EXPECT_EQ(posted, 0);
    // The matching tag posts the on-board notice once, makes 88001 the order in progress, builds
    // its pre-order with the date and time joined by a space, and stores a status carrying the
    // driver.
    notifier->setOrderProperty(listener->tags[0]);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(setting->getOrderOid(), "88001");
    ASSERT_TRUE(setting->preOrder());
    EXPECT_EQ(setting->preOrder()->oid(), "88001");
    EXPECT_EQ(setting->preOrder()->from(), "北京西站");
    EXPECT_EQ(setting->preOrder()->waitstatus(), 1);
    EXPECT_EQ(setting->preOrder()->timeCon(),
              TKDateUtil::dateCompare(*order->time()) + " " + *TKDateUtil::timeWithDateTime(*order->time()));
    ASSERT_TRUE(setting->orderStatus());
    EXPECT_EQ(setting->orderStatus()->driver()->name(), "张建国");
    notifier->setDelegate({});
}

// Every reminder handled is the one kept, acted on or not: "查看" on an earlier one's alert then
// restores nothing. The status check still clears the order it asked about.
TEST_F(TKLocalNotifierTest, EveryHandledReminderReplacesTheKeptOne) {
    auto listener = std::make_shared<BoardListener>();
    notifier->setDelegate(listener);
    int posted = 0;
    auto observer = plat::NotificationCenter::defaultCenter().addObserver("kOrderWaitOnboard", [&](auto&) { ++posted; });
    // Builds the user info of a reminder of the given type for an order whose departure lies
    // departureMinutes away.
    auto reminder = [&](int type, const char* oid, double departureMinutes) {
        auto order = notifier->createWaitOrder();
        order->setOid(oid);
        order->setTime(departureIn(departureMinutes));
        return plat::Value{{TKLocalNotifier::kTypeKey, type}, {"oid", oid}, {"text", "半小时"}, {"orderModel", order->toData()}};
    };
    // 88004 is stored with status 2, so a departure reminder for it finds the order not taken.
    TKOrderHelper::addOrderOid(std::string("88004"), 2);
    struct Case {
        const char* what;
        plat::Value info;
        bool ordering;
        std::optional<std::string> kept;
    } cases[] = {
        {"boarding, while ordering", reminder(2, "88002", -20), true, "88002"},
        {"boarding, a day old", reminder(2, "88003", -24 * 60 - 1), false, "88003"},
        {"departure, not taken", reminder(30, "88004", 30), false, "88004"},
        {"departure, a day old", reminder(60, "88005", -24 * 60 - 1), false, "88005"},
        {"departure, no order", plat::Value{{TKLocalNotifier::kTypeKey, 60}, {"oid", "88006"}}, false, std::nullopt},
    };
    const std::int32_t first = TKLocalNotifier::hashOfOid("88001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // First a boarding reminder for 88001 becomes the kept one and reaches the listener.
        notifier->localNotifierInfo(reminder(2, "88001", -20), false, {});
        ASSERT_EQ(listener->tags.back(), first);
        listener->tags.clear();
        setting->setIsOrdering(c.ordering);
        // The case's reminder neither reaches the listener nor raises an alert, yet replaces the
        // kept order; without an order in it nothing is kept.
        notifier->localNotifierInfo(c.info, true, {});
        setting->setIsOrdering(false);
        EXPECT_TRUE(listener->tags.empty());
        EXPECT_FALSE(UiDriver::alert());
        EXPECT_EQ(notifier->waitOrder() ? notifier->waitOrder()->oid() : std::nullopt, c.kept);
        // The first order's tag no longer matches the kept order, so nothing is posted.
        notifier->setOrderProperty(first);
        EXPECT_EQ(posted, 0);
    }

    // A departure reminder asks after its order; one declined meanwhile takes the kept place,
    // and the answer that the first order is over clears that order alone.
    TKOrderHelper::addOrderOid(std::string("88001"), 1);
    // Taken 88001's departure reminder raises an alert and asks for its status.
    notifier->localNotifierInfo(reminder(30, "88001", 30), true, {});
    UiDriver::answerAlert("知道了");
    // The not-taken 88004 becomes the kept order meanwhile.
    notifier->localNotifierInfo(reminder(30, "88004", 30), true, {});
    EXPECT_EQ(notifier->waitOrder()->oid(), "88004");
    // The status-4 answer removes 88001 alone; 88004 keeps its status 2.
    notifier->tkApiAccessGetOrderStatusModel(*std::make_shared<TKApiAccess>(),
                                             TKOrderStatusModel::parseDataFromJson(plat::Value{{"errno", 0}, {"status", 4}}));
    EXPECT_EQ(TKOrderHelper::statusForOid(std::string("88001")), -1);
    EXPECT_EQ(TKOrderHelper::statusForOid(std::string("88004")), 2);
    notifier->setDelegate({});
}

}  // namespace

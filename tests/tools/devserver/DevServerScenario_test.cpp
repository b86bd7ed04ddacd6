// The dev server alone, driven through the situations its scenarios make: an order's life by
// polls and by the clock, the refusals after a driver took the order, reservations around their
// departure, payments, share contents and pages, the history and the driver's page.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DevServer.h"
#include "Scenario.h"
#include "SignedClient.h"

namespace tuka::dev {
namespace {

// Every ScenarioTest freezes the world's clock here, and times in the tests are counted from it. A
// reservation set at kStart + 7200 leaves two hours ahead, and a comment written with no later
// advance is dated with this value as whole seconds.
constexpr double kStart = 1796000000;  // a fixed moment for the world's clock
// The pickup point of every order, kept as text because it goes straight into request parameters.
// Distances in the checks are measured back to it after std::stod.
constexpr const char* kLat = "39.908722";
constexpr const char* kLng = "116.397499";

// Drives the dev server through the request helpers of DevServerTest under a world clock that
// stands still. Time moves only when a test calls setClock or advance, so a case that waits 900 s
// on the server's clock runs at once and comes out the same on every run.
class ScenarioTest : public DevServerTest {
protected:
    // The base SetUp runs first, so server_ already exists when the clock is frozen.
    void SetUp() override {
        DevServerTest::SetUp();
        // Each test begins at the same moment, whatever an earlier test did to the world.
        setClock(kStart);
    }

    // now_ and the world's frozenNow must always change together. advance adds to now_ and never
    // reads the world back.
    void setClock(double seconds) {
        now_ = seconds;
        server_.withWorld([seconds](World& w) { w.frozenNow = seconds; });
    }
    // Relative to the last setting: advance(400) right after SetUp sets frozenNow to kStart + 400.
    void advance(double seconds) { setClock(now_ + seconds); }

    // Asks for a code, then logs in with 1234. A failed step records a failure but the test goes
    // on, and the token comes back empty when the reply has none.
    std::string login(const std::string& phone = "13800138000") {
        EXPECT_EQ(body(get("p_getsmscode", {{"phone", phone}}))["errno"], 0);
        const json reply = body(post("p_login", {{"phone", phone}, {"code", "1234"}}));
        EXPECT_EQ(reply["errno"], 0);
        return reply.value("token", "");
    }

    // Every order of a test takes the same plan unless a case sets its own.
    void play(const OrderPlan& plan) {
        // The same plan goes into both the immediate and the reservation slot, so a p_preorder
        // follows it too. The orders list stays empty.
        Scenario scenario;
        scenario.order = plan;
        scenario.reservation = plan;
        server_.setScenario(scenario);
    }

    // An immediate order from the fixed pickup point with no tip. Its oid, or an empty string when
    // the reply carries none.
    std::string order(const std::string& token) {
        const json reply = body(post("p_neworder", {{"token", token}, {"input", "1"}, {"lat", kLat}, {"lng", kLng},
                                                    {"tip", "0"}, {"from", "天安门"}, {"to", "国贸"}}));
        EXPECT_EQ(reply["errno"], 0);
        return reply.value("oid", "");
    }

    // Each call counts as one poll of the order. Steps set by poll number, such as takeAtPoll or
    // arriveAfterPolls, depend on how many of these a test makes.
    json poll(const std::string& oid) { return body(get("p_getorderstatus", {{"oid", oid}, {"status", "0"}})); }

    // An order taken, boarded and ready to pay.
    std::string aboardOrder(const std::string& token) {
        // With the default plan, the first poll finds the order waiting and the second finds it
        // taken, as the first case of the life test shows. A plan that takes later would leave the
        // order untaken here.
        const std::string oid = order(token);
        poll(oid);
        poll(oid);
        // Marks the passenger aboard, which the payment tests need before they ask for payment
        // parameters.
        EXPECT_EQ(body(post("p_setoncar", {{"token", token}, {"oid", oid}}))["errno"], 0);
        return oid;
    }

    // Mirrors the world's frozenNow so that advance can add to it.
    double now_ = kStart;
};

// ---- An order's life ----

struct Poll {
    // Applied through advance before the poll is made, so a zero means a poll at the same moment
    // as the one before.
    double after;     // seconds on the world's clock before the poll
    int status;
    double distance;  // km the taxi still has to come; -1: no position in the reply
    // The reply's expected "timeout" field. It is 0 unless a case names another value.
    int timeout = 0;
};

// Each case plays its own plan and places a fresh order, then checks status, distance, timeout and
// position poll by poll.
TEST_F(ScenarioTest, OrderLifeByPollsAndByTheClock) {
    // Starts from a default OrderPlan and applies one change, so each case states only what
    // differs from the defaults.
    auto plan = [](auto change) {
        OrderPlan p;
        change(p);
        return p;
    };
    struct Case {
        const char* scenario;
        OrderPlan plan;
        std::vector<Poll> polls;
        std::string driver;  // who has it at the end: "*" the first free one, empty nobody
    };
    // The default plan: waiting at the first poll, taken at 1.0 km at the second, then 0.7 and
    // 0.3, and at 0.0 from the fifth poll on.
    const Case cases[] = {
        {"taken at the 2nd poll, there 3 polls later", plan([](OrderPlan&) {}),
         {{0, 0, -1}, {0, 1, 1.0}, {0, 1, 0.7}, {0, 1, 0.3}, {0, 2, 0.0}, {0, 2, 0.0}}, "*"},
        {"taken after 5 s, a minute's approach from 1.2 km",
         plan([](OrderPlan& p) {
             p.takeAtPoll = 0;
             p.takeAfterSeconds = 5;
             // Taken 5 s after the order, so the poll at 3 s still finds it waiting and the one at
             // 6 s finds it taken at 1.2 km. Covering 1.2 km in 60 s means 300 m every 15 s: 0.9
             // km after 15 s, 0.3 km after 45 s, there after 60 s.
             p.approachMetres = 1200;
             p.arriveAfterPolls = 0;
             p.arriveAfterSeconds = 60;
         }),
         {{0, 0, -1}, {3, 0, -1}, {3, 1, 1.2}, {15, 1, 0.9}, {30, 1, 0.3}, {15, 2, 0.0}}, "*"},
        {"by whichever comes first: polls before seconds",
         plan([](OrderPlan& p) {
             // Poll 1 comes long before 100 s, so the first poll already finds the order taken,
             // and arrival comes two polls after that.
             p.takeAtPoll = 1;
             p.takeAfterSeconds = 100;
             p.arriveAfterPolls = 2;
             p.arriveAfterSeconds = 100;
         }),
         {{0, 1, 1.0}, {0, 1, 0.5}, {0, 2, 0.0}}, "*"},
        {"the driver the plan names", plan([](OrderPlan& p) { p.driver = "D1005"; }),
         {{0, 0, -1}, {0, 1, 1.0}}, "D1005"},
        {"nobody takes it: timed out from the 2nd poll, ended after 900 s",
         plan([](OrderPlan& p) {
             p.takeAtPoll = 0;
             // takeAtPoll 0 means no poll takes it. The timeout flag rises from the second poll
             // on. The order ends once 900 s have passed since it was placed (0 + 0 + 899 + 1),
             // and it stays ended after that.
             p.timeoutAtPoll = 2;
         }),
         {{0, 0, -1, 0}, {0, 0, -1, 1}, {899, 0, -1, 1}, {1, 4, -1, 1}, {60, 4, -1, 1}}, ""},
        {"the server ends it on the way", plan([](OrderPlan& p) { p.endAtPoll = 3; }),
         {{0, 0, -1}, {0, 1, 1.0}, {0, 4, -1}}, "*"},
        {"the server reports the passenger aboard",
         plan([](OrderPlan& p) {
             p.endAtPoll = 4;
             // The fourth poll reports status 3 instead of the usual end, and the reply carries no
             // position.
             p.endStatus = 3;
         }),
         {{0, 0, -1}, {0, 1, 1.0}, {0, 1, 0.7}, {0, 3, -1}}, "*"},
    };
    // One login serves every case. Each case's order follows the plan played just before it.
    const std::string token = login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        play(c.plan);
        const std::string oid = order(token);
        // Reset for each case, so the first position of an order is never compared with the last
        // order's.
        std::optional<std::pair<double, double>> lastPosition;
        json reply;
        for (std::size_t i = 0; i < c.polls.size(); ++i) {
            SCOPED_TRACE("poll " + std::to_string(i + 1));
            const Poll& p = c.polls[i];
            advance(p.after);
            reply = poll(oid);
            ASSERT_EQ(reply["errno"], 0);
            EXPECT_EQ(reply["status"], p.status);
            EXPECT_EQ(reply["timeout"], p.timeout);
            if (p.distance < 0) {
                // Without a distance there are no position checks, and the driver's own position
                // is not compared either.
                EXPECT_FALSE(reply.contains("pos"));
                continue;
            }
            ASSERT_TRUE(reply.contains("pos"));
            const json& pos = reply["pos"];
            EXPECT_NEAR(pos["distance"].get<double>(), p.distance, 1e-9);
            // The time is distance in metres over 500, rounded: 1.2 km gives 2.4, which rounds to
            // 2, and 0.3 km gives 0.6, which rounds to 1.
            EXPECT_EQ(pos["time"], static_cast<int>(std::lround(p.distance * 1000 / 500)));
            // The taxi comes closer with every poll until it is there.
            const std::pair<double, double> position{pos["lat"], pos["lng"]};
            const double metres = World::distanceMetres(std::stod(kLat), std::stod(kLng), position.first, position.second);
            // The straight-line distance from the pickup may exceed the reported distance by up to
            // 60 m.
            EXPECT_LE(metres, p.distance * 1000 + 60);
            // Only while the taxi is still on its way: two polls at 0.0 may report the same spot.
            if (lastPosition && p.distance > 0) {
                EXPECT_LT(World::distanceMetres(std::stod(kLat), std::stod(kLng), position.first, position.second),
                          World::distanceMetres(std::stod(kLat), std::stod(kLng), lastPosition->first,
                                                lastPosition->second));
            }
            lastPosition = position;
            // The driver's own latitude in the reply matches the reported position.
            EXPECT_EQ(reply["driver"]["lat"], pos["lat"]);
        }
        // A driver is present in the last reply exactly when the case names one. "*" accepts
        // whichever driver it is.
        EXPECT_EQ(reply.contains("driver"), !c.driver.empty());
        if (c.driver != "*" && !c.driver.empty()) {
            EXPECT_EQ(reply["driver"]["did"], c.driver);
        }
        if (!c.driver.empty()) {
            // Any order a driver has carries the share object with activity 1001.
            EXPECT_TRUE(reply["share"].is_object());
            EXPECT_EQ(reply["share"]["activityid"], "1001");
        }
    }
}

// What `make run` plays, polled as the waiting pages poll: every 3 s until a driver has the
// order, then every 9 s.
TEST_F(ScenarioTest, DemonstrationTakesWithinSecondsAndComesForAboutAMinute) {
    // The demo scenario as played here, with the waiting page's cadence imitated by the test loop.
    server_.setScenario(Scenario::demo());
    const std::string token = login();
    const std::string oid = order(token);
    double takenAfter = -1, arrivedAfter = -1;
    std::vector<double> distances;
    // Bounded at 300 s of world time. Steps are 3 s until the taking and 9 s after it, and the
    // loop stops at the first poll that reports arrival.
    for (double waited = 0; waited < 300 && arrivedAfter < 0;) {
        const json reply = poll(oid);
        if (reply["status"] == 1 && takenAfter < 0) takenAfter = waited;
        if (reply["status"] == 1) distances.push_back(reply["pos"]["distance"]);
        if (reply["status"] == 2) arrivedAfter = waited;
        const double step = takenAfter < 0 ? 3 : 9;
        advance(step);
        waited += step;
    }
    // With 3 s steps, a taking between 3 and 6 s can only be seen at 3 or at 6 s.
    EXPECT_GE(takenAfter, 3);
    EXPECT_LE(takenAfter, 6);
    // Arrival is counted in 9 s steps from the taking: 54 to 72 s is six to eight steps.
    EXPECT_GE(arrivedAfter - takenAfter, 54);
    EXPECT_LE(arrivedAfter - takenAfter, 72);
    ASSERT_GE(distances.size(), 6u);
    EXPECT_EQ(distances.front(), 1.2);
    // Checking the reversed list for ascending order demands distances that never grow. Equal
    // neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(distances.rbegin(), distances.rend()));
    // The passenger's history waits for him, each kind once.
    EXPECT_EQ(body(get("p_history", {{"token", token}, {"pagenum", "0"}}))["order_done"].size(), 6u);
}

// Orders take plans from the list in turn, and once the list is used up every later order takes
// the default.
TEST_F(ScenarioTest, OrdersOfTheListGoFirstThenTheDefault) {
    Scenario scenario;
    OrderPlan quick, never;
    quick.takeAtPoll = 1;
    never.takeAtPoll = 0;
    // First an order nobody takes, then one taken at its first poll by the first free driver. The
    // third order falls to the default, which names D1007.
    scenario.orders = {never, quick};
    scenario.order = quick;
    scenario.order->driver = "D1007";
    server_.setScenario(scenario);
    const std::string token = login();
    std::vector<int> statuses;
    std::vector<std::string> drivers;
    for (int i = 0; i < 3; ++i) {
        const json reply = poll(order(token));
        statuses.push_back(reply["status"]);
        drivers.push_back(reply.contains("driver") ? reply["driver"]["did"].get<std::string>() : "");
    }
    // One poll each: the first order is still waiting, and the other two are taken.
    EXPECT_EQ(statuses, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(drivers, (std::vector<std::string>{"", "D1001", "D1007"}));
}

// An order nobody takes ends expireAfterSeconds after it was placed, or after its last resend,
// even if nobody polls it.
TEST_F(ScenarioTest, UntakenOrdersRunOutSoTheUnfinishedCountDoesNotGrow) {
    OrderPlan never;
    never.takeAtPoll = 0;
    never.expireAfterSeconds = 600;
    play(never);
    const std::string token = login();
    const std::string first = order(token);
    advance(400);
    // Placed 400 s after the first, so the two run out 400 s apart.
    const std::string second = order(token);
    auto todo = [&] { return body(get("p_todoorder", {{"token", token}}))["cnt_todo"].get<int>(); };
    EXPECT_EQ(todo(), 2);
    // At 600 s only the first has run out. A resend of the second at this moment pushes its end
    // from 1000 s to 1200 s.
    advance(200);  // the first has waited 600 s, unpolled
    EXPECT_EQ(todo(), 1);
    // A resend starts the wait anew.
    EXPECT_EQ(body(post("p_recall", {{"token", token}, {"oid", second}, {"tip", "5"}}))["errno"], 0);
    // At 1100 s the resent order is still counted. It runs out at 1200 s.
    advance(500);
    EXPECT_EQ(todo(), 1);
    advance(100);
    EXPECT_EQ(todo(), 0);
    EXPECT_EQ(poll(first)["status"], 4);
    // A resend of an order that has ended is refused as closed.
    EXPECT_EQ(body(post("p_recall", {{"token", token}, {"oid", first}, {"tip", "5"}}))["errno"], err::kOrderClosed);
}

// Adds ten more orders than the limit: the first still waiting, the rest ended.
TEST_F(ScenarioTest, WorldKeepsABoundedNumberOfOrders) {
    server_.withWorld([](World& w) {
        for (std::size_t i = 0; i < World::kOrderLimit + 10; ++i) {
            Order o;
            o.phone = "13800138000";
            o.status = i == 0 ? Order::kWaiting : Order::kEnded;
            w.addOrder(o);
        }
        EXPECT_LE(w.orders.size(), World::kOrderLimit);
        // The expectation is that ids are given in order from 880001. The waiting first order
        // stays, and the ended second one is among those dropped.
        EXPECT_TRUE(w.findOrder("880001"));  // the running one stays, finished ones go first
        EXPECT_FALSE(w.findOrder("880002"));
    });
}

// ---- A driver took it first ----

TEST_F(ScenarioTest, CancelTipAndResendAfterTheTakingCarryTheDriver) {
    // polls: with the default plan, one poll leaves the order waiting, two see it taken and five
    // see the taxi there.
    struct Case {
        const char* what;
        int polls;        // before the request
        bool allowCancel;
        std::string operation;
        int code;
        int status;
        bool driver;
    };
    // Every refusal after a taking still names the driver in its reply, and so does a cancel the
    // plan allows.
    const Case cases[] = {
        {"cancel while waiting", 1, false, "p_cancelorder", 0, 4, false},
        {"cancel after the taking", 2, false, "p_cancelorder", err::kOrderTaken, 1, true},
        {"cancel once the taxi is there", 5, false, "p_cancelorder", err::kOrderClosed, 2, true},
        {"cancel after the taking, plan lets it", 2, true, "p_cancelorder", 0, 4, true},
        {"tip while waiting", 1, false, "p_changetip", 0, 0, false},
        {"tip after the taking", 2, false, "p_changetip", err::kOrderTaken, 1, true},
        {"resend after the taking", 2, false, "p_recall", err::kOrderTaken, 1, true},
        {"keep a reservation waiting after the taking", 2, false, "p_wait", err::kOrderTaken, 1, true},
    };
    const std::string token = login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderPlan plan;
        // The plan refuses a cancel after the taking unless the case allows it.
        plan.refuseCancelAfterTaking = !c.allowCancel;
        play(plan);
        const std::string oid = order(token);
        for (int i = 0; i < c.polls; ++i) poll(oid);
        // One parameter set serves all four operations. Each takes what it needs from it.
        const Params params = {{"token", token}, {"oid", oid}, {"tip", "5"}, {"type", "1"}};
        // p_changetip is sent as a GET, and the other operations as POSTs.
        const json reply = body(c.operation == "p_changetip" ? get(c.operation, params) : post(c.operation, params));
        EXPECT_EQ(reply["errno"], c.code);
        // Replies to p_recall and p_wait are not checked for a status.
        if (c.operation != "p_recall" && c.operation != "p_wait") {
            EXPECT_EQ(reply["status"], c.status);
        }
        EXPECT_EQ(reply.contains("driver"), c.driver);
        // Every refusal explains itself with a message that is not empty.
        if (c.code != 0) {
            EXPECT_FALSE(reply["errmsg"].get<std::string>().empty());
        }
    }
}

// ---- Reservations ----

TEST_F(ScenarioTest, ReservationIsTakenSoonAndComesAroundTheDeparture) {
    // Taken 8 s after booking, 3 km away, and it covers the distance over the last 1800 s before
    // the departure.
    OrderPlan plan;
    plan.takeAtPoll = 0;
    plan.takeAfterSeconds = 8;
    plan.approachMetres = 3000;
    plan.approachSeconds = 1800;
    Scenario scenario;
    scenario.reservation = plan;
    server_.setScenario(scenario);
    const std::string token = login();
    // Two hours after the start of the world's clock.
    const double departure = kStart + 7200;
    const json sent = body(post("p_preorder", {{"token", token}, {"input", "1"}, {"area", "1"}, {"tip", "0"},
                                               {"time", World::timeText(departure)}, {"flat", kLat}, {"flng", kLng},
                                               {"from_name", "天安门"}, {"to_name", "北京南站"}}));
    ASSERT_EQ(sent["errno"], 0);
    const std::string oid = sent["oid"];
    // Cumulative times: 10 s, then 3610 and 5400 s still at 3.0 km, because the approach starts at
    // 7200 − 1800. Then 6300 s gives 1.5 km, 6900 s gives 0.5 km, and 7200 s gives arrival.
    const std::vector<Poll> polls = {
        {0, 0, -1}, {10, 1, 3.0}, {3600, 1, 3.0}, {1790, 1, 3.0}, {900, 1, 1.5}, {600, 1, 0.5}, {300, 2, 0.0},
    };
    for (std::size_t i = 0; i < polls.size(); ++i) {
        SCOPED_TRACE("poll " + std::to_string(i + 1));
        advance(polls[i].after);
        const json reply = poll(oid);
        EXPECT_EQ(reply["status"], polls[i].status);
        if (polls[i].distance >= 0) {
            EXPECT_NEAR(reply["pos"]["distance"].get<double>(), polls[i].distance, 1e-9);
        }
    }
}

// An untaken reservation runs out expireAfterSeconds after its departure, not after its booking.
TEST_F(ScenarioTest, UntakenReservationRunsOutAfterItsDeparture) {
    OrderPlan plan;
    plan.takeAtPoll = 0;
    plan.expireAfterSeconds = 600;
    Scenario scenario;
    scenario.reservation = plan;
    server_.setScenario(scenario);
    const std::string token = login();
    const json sent = body(post("p_preorder", {{"token", token}, {"input", "1"}, {"area", "1"},
                                               {"time", World::timeText(kStart + 3600)}, {"flat", kLat}, {"flng", kLng}}));
    const std::string oid = sent["oid"];
    // One second short of 600 s past the departure: still waiting.
    advance(3600 + 599);
    EXPECT_EQ(poll(oid)["status"], 0);
    advance(1);
    EXPECT_EQ(poll(oid)["status"], 4);
}

// ---- Payment ----

TEST_F(ScenarioTest, PaymentParametersAndResults) {
    // isPayed is what the client claims in its query. tradeStat is the result the server must
    // report.
    struct Query {
        const char* isPayed;
        const char* devPaid;  // said by the desktop's pay dialog before the query; null: nothing
        int tradeStat;
    };
    struct Case {
        const char* scenario;
        PayPlan pay;
        int paramsErrno;
        std::vector<Query> queries;
    };
    // Starts from a default PayPlan and applies one change, so each case states only what differs.
    auto pay = [](auto change) {
        PayPlan p;
        change(p);
        return p;
    };
    // By default the client's claim decides, and once paid the order stays paid. With pending, the
    // first queries say nothing. A cancel or a failure holds whatever the client says, and outcome
    // "none" never pays, even after the dialog said paid.
    const Case cases[] = {
        {"paid as the client says", pay([](PayPlan&) {}), 0, {{"0", nullptr, 0}, {"1", nullptr, 1}, {"0", nullptr, 1}}},
        {"pending for 2 queries, paid in the pay dialog", pay([](PayPlan& p) { p.pending = 2; }), 0,
         {{"0", "paid", 0}, {"0", nullptr, 0}, {"0", nullptr, 1}}},
        {"cancelled in the pay dialog", pay([](PayPlan&) {}), 0, {{"0", "cancelled", 0}, {"1", nullptr, 0}}},
        {"fails", pay([](PayPlan& p) {
             p.outcome = "failed";
             p.failStat = -2;
         }),
         0, {{"1", nullptr, -2}}},
        {"never any result", pay([](PayPlan& p) { p.outcome = "none"; }), 0, {{"1", nullptr, 0}, {"1", "paid", 0}}},
        {"already paid", pay([](PayPlan& p) { p.paramsErrno = err::kAlreadyPaid; }), err::kAlreadyPaid,
         {{"0", nullptr, 1}}},
        {"amount refused", pay([](PayPlan& p) { p.paramsErrno = err::kBadAmount; }), err::kBadAmount, {}},
        {"refresh or call", pay([](PayPlan& p) { p.paramsErrno = 1016; }), 1016, {}},
        {"any other refusal", pay([](PayPlan& p) { p.paramsErrno = 1020; }), 1020, {}},
    };
    const std::string token = login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        OrderPlan plan;
        plan.pay = c.pay;
        play(plan);
        const std::string oid = aboardOrder(token);
        // Sent with the pay base path. A paid result must then report 2350 − 500 = 1850 as its
        // cost.
        const json params = body(post("wxPay/genPayParams",
                                      {{"token", token}, {"out_trade_no", oid}, {"total_fee", "2350"},
                                       {"discount_fee", "500"}, {"phone", "13800138000"}},
                                      {}, "/pay/api/v2"));
        EXPECT_EQ(params["errno"], c.paramsErrno);
        if (c.paramsErrno != 0) {
            EXPECT_FALSE(params["errmsg"].get<std::string>().empty());
        }
        for (std::size_t i = 0; i < c.queries.size(); ++i) {
            SCOPED_TRACE("query " + std::to_string(i + 1));
            const Query& q = c.queries[i];
            if (q.devPaid) {
                // Posted unsigned, straight through client_, as the chat app's pay dialog does. It
                // names the payment by the prepayid taken from the parameters.
                const json said = body(client_->Post(
                    "/chatapp/paid", httplib::Params{{"prepayid", params.value("prepayid", "")}, {"result", q.devPaid}}));
                EXPECT_EQ(said["errno"], 0);
            }
            const json result = body(post("wxPay/getpayresult",
                                          {{"token", token}, {"orderid", oid}, {"type", "1"}, {"is_payed", q.isPayed}},
                                          {}, "/pay/api/v2"));
            EXPECT_EQ(result["trade_stat"], q.tradeStat);
            // pay_info is present in every result that is not paid.
            EXPECT_EQ(result.contains("pay_info"), q.tradeStat != 1);
            if (q.tradeStat == 1) {
                EXPECT_EQ(result["cost"], 1850);
            }
        }
    }
}

// With the prompt on, every parameter is a non-empty string, and the share button is offered.
TEST_F(ScenarioTest, PaymentParametersCarryEveryFieldAndThePrompt) {
    OrderPlan plan;
    plan.pay.prompt = true;
    play(plan);
    const std::string token = login();
    const std::string oid = aboardOrder(token);
    const json params = body(post("wxPay/genPayParams", {{"token", token}, {"out_trade_no", oid}, {"total_fee", "3000"},
                                                         {"discount_fee", "500"}}, {}, "/pay/api/v2"));
    for (const char* key : {"appkey", "prepayid", "noncestr", "timestamp", "partnerid", "prompt_title", "prompt_subtitle",
                            "pay_order_title", "pay_order_subtitle"}) {
        ASSERT_TRUE(params[key].is_string()) << key;
        EXPECT_FALSE(params[key].get<std::string>().empty()) << key;
    }
    EXPECT_EQ(params["show_prompt"], 1);
    EXPECT_EQ(params["share"]["show_sharebutton"], 1);
    // The paid panel's lines name what was paid.
    EXPECT_EQ(params["pay_order_title"], "已支付 30.00 元");
    EXPECT_EQ(params["pay_order_subtitle"], "车费 35.00 元，微信支付立减 5.00 元");

    // A second order on the same token with the prompt and sharing off: neither the prompt fields
    // nor the share object appear.
    plan.pay.prompt = false;
    plan.pay.share = false;
    play(plan);
    const std::string plain = aboardOrder(token);
    const json without = body(post("wxPay/genPayParams", {{"token", token}, {"out_trade_no", plain}, {"total_fee", "3000"}},
                                   {}, "/pay/api/v2"));
    EXPECT_EQ(without["show_prompt"], 0);
    EXPECT_FALSE(without.contains("prompt_title"));
    EXPECT_FALSE(without.contains("share"));
}

// The hook only places a known payment with a known answer. Neither an unknown payment nor an
// empty prepayid finds an order.
TEST_F(ScenarioTest, PayDialogHookRefusesWhatItCannotPlace) {
    const std::string token = login();
    const std::string oid = aboardOrder(token);
    const json params = body(post("wxPay/genPayParams", {{"token", token}, {"out_trade_no", oid}, {"total_fee", "100"}},
                                  {}, "/pay/api/v2"));
    struct Case {
        const char* what;
        std::string prepayId, result;
        int code;
    };
    const Case cases[] = {
        {"unknown payment", "wx000", "paid", err::kNoSuchOrder},
        {"no payment named", "", "paid", err::kNoSuchOrder},
        {"unknown answer", params["prepayid"], "maybe", err::kBadRequest},
        {"paid", params["prepayid"], "paid", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(body(client_->Post("/chatapp/paid", httplib::Params{{"prepayid", c.prepayId}, {"result", c.result}}))["errno"],
                  c.code);
    }
    // The chat app's service, not the client: nothing of it is on the payment base.
    EXPECT_EQ(body(post("wxPay/devPaid", {{"prepayid", "x"}, {"result", "paid"}}, {}, "/pay/api/v2"))["errno"],
              err::kUnknownMethod);
}

// ---- Sharing and pages ----

TEST_F(ScenarioTest, ShareContentOfEachKindAndItsPagesOnLoopback) {
    struct Case {
        int item;
        int code;
    };
    const std::string token = login();
    // Share items 0 to 2 are valid. -1 makes the server answer with a server error instead.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{-1, err::kServerError}}) {
        SCOPED_TRACE(c.item);
        OrderPlan plan;
        plan.shareItem = c.item;
        play(plan);
        const json reply = body(get("p_snsconfig", {{"token", token}, {"channel", "dev"}, {"oid", order(token)}}));
        EXPECT_EQ(reply["errno"], c.code);
        if (c.code != 0) continue;
        EXPECT_EQ(reply["icon_type"], c.item);
        for (const char* key : {"title", "detail", "pic_url", "icon_name", "redirect", "activity_title", "activityid"})
            EXPECT_TRUE(reply[key].is_string() && !reply[key].get<std::string>().empty()) << key;
    }
    // The activity page and its picture come from this server, unsigned, as a browser loads them.
    const json info = body(get("p_activityinfo", {{"token", token}}));
    // Pages must point back to this server on loopback. The prefix is cut off to fetch them
    // through client_.
    const std::string prefix = "http://127.0.0.1:" + std::to_string(port_);
    const std::string page = info["redirect"], picture = info["pic_url"];
    ASSERT_EQ(page.rfind(prefix, 0), 0u);
    ASSERT_EQ(picture.rfind(prefix, 0), 0u);
    auto html = client_->Get(page.substr(prefix.size()));
    ASSERT_TRUE(html);
    EXPECT_EQ(html->status, 200);
    EXPECT_NE(html->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(html->body.find("function CloseDiv()"), std::string::npos);
    // Every share link names its grade, and every grade has its own share text.
    std::set<std::string> grades;
    // Each link starts after the 6 characters of href=", and its grade follows the 11 characters
    // of "shareclick:".
    for (std::size_t at = html->body.find("href=\"shareclick"); at != std::string::npos;
         at = html->body.find("href=\"shareclick", at + 1)) {
        const std::size_t start = at + 6, end = html->body.find('"', start);
        const std::string link = html->body.substr(start, end - start);
        ASSERT_EQ(link.rfind("shareclick:", 0), 0u) << link;
        grades.insert(link.substr(11));
    }
    EXPECT_EQ(grades, (std::set<std::string>{"0", "1", "3"}));
    std::set<std::string> texts;
    auto png = client_->Get(picture.substr(prefix.size()));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->status, 200);
    EXPECT_EQ(png->body.rfind("\x89PNG", 0), 0u);
    // The picture was requested without a signature and recorded under the web base.
    EXPECT_EQ(server_.requests().back().base, Base::Web);
    for (const std::string& grade : grades) {
        const json lottery = body(get("p_lotteryshare", {{"token", token}, {"grade", grade}}));
        EXPECT_EQ(lottery["url"], page);
        const std::string text = lottery["content"];
        // Only grade 0 lacks a prize in its text. Every text points at the activity page itself,
        // and no text contains "//".
        EXPECT_EQ(text.find("等奖") == std::string::npos, grade == "0") << text;
        EXPECT_EQ(text.find("//"), std::string::npos) << text;
        texts.insert(text);
    }
    // No two grades share a text.
    EXPECT_EQ(texts.size(), grades.size());
}

// A signed request gets the HTML page. The same path without a signature gets a JSON refusal.
TEST_F(ScenarioTest, NoticeIsAnHtmlPageBehindTheSignature) {
    auto res = get("p_getnotice", {{"notice", "notice1"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(res->body.find("乘客指南"), std::string::npos);
    auto unsigned_ = client_->Get("/api/v2/p_getnotice?notice=notice1");
    ASSERT_TRUE(unsigned_);
    EXPECT_EQ(body(unsigned_)["errno"], err::kBadSignature);
}

// ---- Configuration, nearby taxis ----

TEST_F(ScenarioTest, ConfigurationCarriesEveryKeyAndThreeKindsOfCity) {
    const json config = body(get("p_getconfig", {{"apptype", "101"}}));
    for (const char* key : {"poll_interval", "coor_interval", "audio_time", "wait_tip", "comment_tip", "complaint_tip",
                            "orderover_title", "orderover_tip_id", "recall_tip", "commany", "share",
                            "IOS_app_comment_url", "city"})
        EXPECT_TRUE(config.contains(key)) << key;
    // Three on-time resend tips, and one text for reservations.
    EXPECT_EQ(config["recall_tip"]["ontime"].size(), 3u);
    EXPECT_TRUE(config["recall_tip"]["pre"].is_string());
    EXPECT_TRUE(config["share"]["wb"]["pic_url"].get<std::string>().rfind("http://127.0.0.1:", 0) == 0);
    std::vector<int> callTypes;
    std::vector<json> tips;
    for (const json& city : config["city"]) {
        callTypes.push_back(city["call_type"]);
        tips.push_back(city["tip"]);
        if (city["call_type"] != 0) {
            EXPECT_FALSE(city["call_msg"].get<std::string>().empty());
        }
    }
    // Cities appear in call-type order 0, 1, 2. Each one that is not type 0 explains itself in
    // call_msg, and neighbouring cities differ in their tips.
    EXPECT_EQ(callTypes, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(tips[0], tips[1]);
    EXPECT_NE(tips[1], tips[2]);
    // A scenario's configuration goes over the built-in one.
    Scenario scenario;
    // A scenario's config replaces only the keys it names. The city list stays as built in.
    scenario.config = {{"poll_interval", 5}};
    server_.setScenario(scenario);
    const json changed = body(get("p_getconfig", {{"apptype", "101"}}));
    EXPECT_EQ(changed["poll_interval"], 5);
    EXPECT_EQ(changed["city"].size(), 3u);
}

// The same six taxis are asked for before and after 10 s of world time.
TEST_F(ScenarioTest, NearbyTaxisDriveOnAsTimeGoesBy) {
    auto taxis = [&] {
        return body(get("p_nearbydrivers", {{"lat", kLat}, {"lng", kLng}}))["drivers"];
    };
    const json before = taxis();
    const json same = taxis();
    advance(10);
    const json after = taxis();
    ASSERT_EQ(before.size(), 6u);
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(before, same);  // the clock stood still
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i]["did"], before[i]["did"]);
        const double moved = World::distanceMetres(before[i]["lat"], before[i]["lng"], after[i]["lat"], after[i]["lng"]);
        // Each taxi moves between 20 and 100 m and stays within 1.5 km of the pickup.
        EXPECT_GT(moved, 20);  // about 80 m in 10 s, less where a taxi turns
        EXPECT_LT(moved, 100);
        EXPECT_LT(World::distanceMetres(std::stod(kLat), std::stod(kLng), after[i]["lat"], after[i]["lng"]), 1500);
    }
}

// ---- History and the driver's page ----

TEST_F(ScenarioTest, HistoryShowsEveryWaitStatusAndStyle) {
    Scenario scenario = Scenario::demo();
    server_.setScenario(scenario);
    const std::string token = login();
    // A second login of the same phone must not add a second set of history.
    login();  // a second login gives no second set
    const json history = body(get("p_history", {{"token", token}, {"pagenum", "0"}}));
    ASSERT_EQ(history["errno"], 0);
    std::vector<std::string> waiting;
    for (const json& w : history["order_waiting"]) {
        waiting.push_back(w["status"]);
        EXPECT_TRUE(w["share"].is_object());
    }
    // The statuses are strings in the reply, and only statuses 5 and 1 appear.
    EXPECT_EQ(waiting, (std::vector<std::string>{"5", "1"}));
    // Harmony as the list tells them apart: 1 closed and rated, 2 closed, 3 complaint, 0 other.
    struct Seen {
        int close, isCmt, cmtStyle, type;
        bool withDestination;
    };
    std::vector<std::string> styles;
    for (const json& d : history["order_done"]) {
        const Seen s{d["close"], d["is_cmt"], d["cmt_style"], d["type"], !d["to"].get<std::string>().empty()};
        // cmt_style 1 marks a complaint whatever else is set. Otherwise close and is_cmt together
        // give closed+rated, and each one alone gives closed or rated.
        std::string style = s.cmtStyle == 1 ? "complaint" : s.close && s.isCmt ? "closed+rated" : s.close ? "closed"
                                                                              : s.isCmt ? "rated" : "to rate";
        if (s.type == 1) style += " reservation";
        if (!s.withDestination) style += " no destination";
        styles.push_back(style);
        EXPECT_TRUE(d["driver"].is_object());
        EXPECT_TRUE(d["share"].is_object());
    }
    EXPECT_EQ(styles, (std::vector<std::string>{"rated", "to rate no destination", "closed+rated", "closed", "complaint",
                                                "rated reservation"}));
    // The eight orders are two waiting and six done.
    EXPECT_EQ(history["cnt_order"], 8);

    // Drivers of reservations far ahead are free for orders now, however many passengers come.
    for (int i = 0; i < 10; ++i) login("1390000000" + std::to_string(i));
    OrderPlan quick;
    quick.takeAtPoll = 1;
    play(quick);
    // Even so, an order is taken at its first poll, and all six taxis still show nearby.
    EXPECT_EQ(poll(order(token))["status"], 1);
    EXPECT_EQ(body(get("p_nearbydrivers", {{"lat", kLat}, {"lng", kLng}}))["drivers"].size(), 6u);
}

TEST_F(ScenarioTest, DriverPageHasPagesPhotosAndCommentTimesInSeconds) {
    std::vector<std::size_t> sizes;
    // Pages hold ten comments each, so the driver's 23 comments fill pages 0 and 1, page 2 has 3
    // and page 3 is empty.
    for (int page = 0; page < 4; ++page) {
        const json reply = body(get("p_getdriverinfo", {{"did", "D1002"}, {"page", std::to_string(page)}}));
        sizes.push_back(reply["d_comment_info"].size());
        for (const json& c : reply["d_comment_info"]) {
            const std::string time = c["comment_time"];
            ASSERT_FALSE(time.empty());
            // Comment times are whole seconds, written as digits only.
            EXPECT_EQ(time.find_first_not_of("0123456789"), std::string::npos) << time;
        }
        if (page == 0) {
            const std::string head = reply["head_url"];
            const std::string prefix = "http://127.0.0.1:" + std::to_string(port_);
            ASSERT_EQ(head.rfind(prefix, 0), 0u);
            // The head photo is fetched from this server, and its body must start with the PNG
            // signature.
            auto photo = client_->Get(head.substr(prefix.size()));
            ASSERT_TRUE(photo);
            EXPECT_EQ(photo->body.rfind("\x89PNG", 0), 0u);
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 10, 3, 0}));
    // A driver the server does not know gets a 404, not a picture.
    auto unknownPhoto = client_->Get("/web/driver/D9999.png");
    ASSERT_TRUE(unknownPhoto);
    EXPECT_EQ(unknownPhoto->status, 404);

    // A new comment is dated by the world's clock.
    const std::string token = login();
    OrderPlan plan;
    plan.driver = "D1002";
    play(plan);
    const std::string oid = aboardOrder(token);
    ASSERT_EQ(body(post("p_comment", {{"token", token}, {"oid", oid}, {"score1", "5"}, {"content", "好"}}))["errno"], 0);
    const json reply = body(get("p_getdriverinfo", {{"did", "D1002"}, {"page", "0"}}));
    // The new comment leads page 0 and is dated at kStart, since the clock never moved.
    EXPECT_EQ(reply["d_comment_info"][0]["comment_time"], std::to_string(static_cast<long long>(kStart)));
}

// ---- Scenario files ----

TEST(ScenarioFileTest, ReadsPlansAndNamesTheFirstFault) {
    std::string error;
    // A scenario that sets every kind of section, parsed without a fault.
    auto good = Scenario::parse(json::parse(R"({
        "order": {"take_after_seconds": 5, "arrive_after_seconds": 60, "pay": {"pending": 2, "outcome": "failed", "fail_stat": -3}},
        "orders": [{"take_at_poll": 0}, {"driver": "D1004", "share_item": 1}],
        "reservation": {"approach_seconds": 900},
        "history": [{"kind": "waiting", "wait_status": 1}],
        "config": {"coor_interval": 5},
        "reply_delays": {"p_getorderstatus": 0.25}})"), error);
    ASSERT_TRUE(good) << error;
    EXPECT_EQ(good->order->takeAfterSeconds, 5);
    EXPECT_EQ(good->order->pay.failStat, -3);
    ASSERT_EQ(good->orders.size(), 2u);
    EXPECT_EQ(good->orders[1].driver, "D1004");
    EXPECT_EQ(good->reservation->approachSeconds, 900);
    EXPECT_EQ(good->config["coor_interval"], 5);
    EXPECT_EQ(good->replyDelays, (std::map<std::string, double>{{"p_getorderstatus", 0.25}}));

    struct Case {
        const char* text;
        const char* fault;  // a part of the error
    };
    // Each bad scenario must fail, and its error must name the first faulty key or path.
    const Case cases[] = {
        {R"([])", "not an object"},
        {R"({"order": {"take_at_pol": 2}})", "take_at_pol"},
        {R"({"order": {"take_at_poll": "2"}})", "take_at_poll"},
        {R"({"order": {"take_at_poll": -1}})", "take_at_poll"},
        {R"({"order": {"end_status": 2}})", "end_status"},
        {R"({"orders": [{}, {"pay": {"outcome": "maybe"}}]})", "orders[1].pay"},
        {R"({"orders": {}})", "orders"},
        {R"({"history": [{"kind": "lost"}]})", "history[0]"},
        {R"({"config": []})", "config"},
        {R"({"order": {"approach_metres": 1e300}})", "approach_metres"},
        {R"({"order": {"take_after_seconds": -1}})", "take_after_seconds must be a number from 0 to 86400"},
        {R"({"reply_delays": {"p_getorderstatus": 31}})", "p_getorderstatus must be a number from 0 to 30"},
        {R"({"reply_delays": [0.2]})", "reply_delays must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Scenario::parse(json::parse(c.text), error));
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }

    // The ready scenarios of the source tree read without a fault.
    const char* source = std::getenv("TUKA_SOURCE_DIR");
    std::string root = source && *source ? source : "";
    if (root.empty()) {  // run by hand: the tree this file was compiled from
        root = __FILE__;
        root.resize(root.rfind("/tests/tools/devserver/"));
    }
    const std::string folder = root + "/tools/devserver/scenarios";
    for (const char* name : {"busy-evening.json", "late-status.json"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Scenario::load(folder + "/" + name, error)) << error;
    }

    // The process id in the name keeps simultaneous runs from sharing a file.
    const std::string path = ::testing::TempDir() + "/scenario-not-json-" + std::to_string(::getpid()) + ".json";
    // Unquoted keys and an unfinished object make text that is not JSON.
    std::ofstream(path) << "{ order: ";
    EXPECT_FALSE(Scenario::load(path, error));
    // Removed as soon as load has read it, before the error is checked.
    std::remove(path.c_str());  // tests leave nothing behind
    EXPECT_NE(error.find("not JSON"), std::string::npos);
    // A path that was never written gives a read error, not a JSON error.
    EXPECT_FALSE(Scenario::load(::testing::TempDir() + "/no-such-scenario.json", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace tuka::dev

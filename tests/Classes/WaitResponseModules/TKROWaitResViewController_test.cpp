// The reservation's wait for a driver, tick by tick on the virtual clock against the dev server,
// with its resend screen.
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitResViewController.h"

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitRetryViewController.h"
#include "Classes/WaitTaxiModules/ReservationWaitTaxiModule/TKReservationWaitTaxiViewController.h"
#include "ReservationWaitFixture.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/render/Renderer.h"

namespace {

using tuka::test::ReservationWaitTest;
using tuka::test::UiDriver;
using ResWaitPage = TKROWaitResViewController;
using Lines = std::vector<std::string>;

bool showsText(const std::string& text) {
    const auto texts = UiDriver::visibleTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A whole wait nobody answers: the tick at appearance polls at once, then every third tick
// until the final phase, which polls at every tick under the HUD; the resend screen comes on
// the tick after the countdown has run out.
TEST_F(ReservationWaitTest, WholeWaitNobodyTakesEndsOnTheResendScreen) {
    server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 0; });
    openWait();
    auto map = TKMapViewManager::sharedInstance();
    EXPECT_EQ(map->commonState(), TKMapState::WaitResponse);
    EXPECT_EQ(map->orderType(), TKOrderType::Reservation);
    EXPECT_EQ(setting->orderModel()->type(), 22);
    EXPECT_NE(UiDriver::findByText("等待抢单"), nullptr);
    ASSERT_TRUE(wait->waitResponseView());
    EXPECT_EQ(wait->waitResponseView()->frame().origin.x, ResWaitPage::kBubbleX);
    EXPECT_EQ(polledWaits(), std::vector<int>{0});
    EXPECT_TRUE(showsText(std::to_string(reached)));

    std::vector<int> expected{0};
    for (int t = 2; t <= 390; ++t) {
        tick();
        const int past = t - 1;
        if (t >= 90 || past % 3 == 0) expected.push_back(past);
        ASSERT_EQ(wait->progressHUD() != nullptr, t >= 90) << "tick " << t;
        ASSERT_EQ(stack->topOrderViewController(), wait) << "tick " << t;
        if (t == 2) {
            EXPECT_TRUE(showsText("88"));
        }
    }
    EXPECT_EQ(polledWaits(), expected);
    EXPECT_EQ(polledWaits().back(), 389);
    EXPECT_EQ(UiDriver::hudText(), "订单状态更新中~");

    tick();  // tick 391: the count is below 0
    advance(TKNavigationBar::kAnimationDuration);
    auto retry = top<TKROWaitRetryViewController>();
    ASSERT_TRUE(retry);
    EXPECT_EQ(wait->progressHUD(), nullptr);
    EXPECT_EQ(wait->waitResponseView(), nullptr);
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 0);
    EXPECT_EQ(map->commonState(), TKMapState::Resend);
    EXPECT_EQ(retry->tipView()->tipSlider()->SelectedIndex(), 1);  // the reservation's 5 yuan
}

// A timeout reply while counting: the resend suggestion at once (once), the resend screen when
// the final phase begins.
TEST_F(ReservationWaitTest, TimeoutReplyLeadsToTheResendScreenAtTheFinalPhase) {
    server.withWorld([](tuka::dev::World& world) {
        world.takeAtPoll = 0;
        world.timeoutAtPoll = 3;
    });
    openWait();
    tick(6);  // tick 7: the third poll
    EXPECT_TRUE(wait->hasOrderTimeOut());
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 1);
    tick(82);  // tick 89
    EXPECT_EQ(stack->topOrderViewController(), wait);
    tick();  // tick 90: shown 0
    EXPECT_TRUE(top<TKROWaitRetryViewController>());
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 1);
}

// Taken: the status stored, the order listed with status 1, the two departure reminders, the
// sound, the wait for the taxi and the order archived, once, however many replies say so.
TEST_F(ReservationWaitTest, TakenSchedulesRemindersAndArchivesOnce) {
    server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 2; });
    setting->saveLastOrderId(oid, 0);
    openWait();
    tick(2);
    EXPECT_EQ(stack->topOrderViewController(), wait);
    // Three polls at once: the replies come while the first one's push is under way.
    for (int i = 0; i < 3; ++i) wait->lookOrderStatus(3);
    settle();
    auto next = top<TKReservationWaitTaxiViewController>();
    ASSERT_TRUE(next);
    ASSERT_TRUE(setting->orderStatus());
    EXPECT_EQ(setting->orderStatus()->status(), 1);
    EXPECT_TRUE(setting->orderStatus()->driver());
    EXPECT_FALSE(setting->lastOrderId());
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), 1);
    auto types = reminderTypes();
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{30, 60}));
    EXPECT_EQ(UiDriver::playedSoundNames(), Lines{"taxi_response"});  // only while the page was on top
    auto archived = TKOrderHelper::loadWaitOrder();
    ASSERT_TRUE(archived);
    ASSERT_EQ(archived->size(), 1u);
    EXPECT_EQ((*archived)[0]->oid(), oid);
    EXPECT_EQ((*archived)[0]->time(), departure);
    EXPECT_TRUE((*archived)[0]->driver());
}

// In the background the page stays: the have-response notification once, the reminders once,
// and the next tick in the foreground moves on.
TEST_F(ReservationWaitTest, TakenInTheBackgroundNotifiesAndMovesOnBackInFront) {
    server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 2; });
    openWait();
    UiDriver::enterBackground();
    tick(12);  // replies with the driver at ticks 4, 7, 10 and 13
    EXPECT_EQ(stack->topOrderViewController(), wait);
    const auto driver = setting->orderStatus()->driver();
    ASSERT_TRUE(driver);
    const std::string text = *driver->company() + " " + *driver->card() + " " + *driver->name() + "将在出发时间来接您～";
    EXPECT_EQ(ResWaitPage::getNotifyText(driver), text);
    EXPECT_EQ(notifications(text), 1);
    EXPECT_EQ(reminderTypes().size(), 2u);
    EXPECT_TRUE(UiDriver::playedSoundNames().empty());
    EXPECT_EQ(TKOrderHelper::loadWaitOrder(), std::nullopt);

    UiDriver::enterForeground();
    tick();
    EXPECT_TRUE(top<TKReservationWaitTaxiViewController>());
    auto archived = TKOrderHelper::loadWaitOrder();
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->size(), 1u);
}

// An accepted cancel ends the reservation: a poll under way whose reply comes after it, and ticks
// inside the pop's slide and after it, neither bring it back nor schedule its reminders.
TEST_F(ReservationWaitTest, AcceptedCancelEndsTheReservationWhateverComesDuringTheSlide) {
    configure(1);
    for (const bool pollUnderWay : {false, true}) {
        SCOPED_TRACE(pollUnderWay ? "a poll under way" : "ticks only");
        if (pollUnderWay) {
            stack->popToRootViewAnimated(false);
            advance(TKNavigationBar::kAnimationDuration);
            server.clearScript("p_cancelorder");
            newReservation();
        }
        openWait();
        setting->saveLastOrderId(oid, 1);
        if (pollUnderWay) {
            server.holdAnswers("p_getorderstatus");
            const auto sent = server.requests("p_getorderstatus").size();
            advance(1);
            tickNow();
            ASSERT_TRUE(tuka::test::pumpUntil([&] { return server.requests("p_getorderstatus").size() > sent; }));
        }
        cancelConfirmed();
        const auto polls = server.requests("p_getorderstatus").size();
        server.releaseHeld("p_getorderstatus");
        settle();
        advance(0.1);
        tickNow();  // inside the slide
        settle();
        advance(0.2);
        tick(3);
        EXPECT_EQ(server.requests("p_getorderstatus").size(), polls);
        expectNothingOfTheOrderKept();
        EXPECT_TRUE(reminderTypes().empty());
        EXPECT_EQ(TKOrderHelper::statusForOid(oid), -1);
        server.clearScript("p_getorderstatus");
    }
}

// The cancel ends the reservation at the server at once, but its answer comes after that of a
// poll sent just before it, which already says the order is over (status 4): no reminder,
// nothing filed as taken, no poll while the cancel is under way, and the cancel's answer ends
// the reservation at home.
TEST_F(ReservationWaitTest, CancelAnsweredAfterAPollsReplyDecidesAlone) {
    configure(1);
    server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 0; });
    openWait();
    setting->saveLastOrderId(oid, 1);
    server.holdAnswers("p_getorderstatus");
    server.holdReplies("p_cancelorder");
    const auto polls = server.requests("p_getorderstatus").size();
    advance(1);
    holdServerClock();
    tickNow();
    ASSERT_TRUE(tuka::test::pumpUntil([&] { return server.requests("p_getorderstatus").size() == polls + 1; }));
    ASSERT_TRUE(UiDriver::tapText("取消订单"));
    advance(0.3);
    ASSERT_TRUE(UiDriver::tapText("确定取消"));
    ASSERT_TRUE(tuka::test::pumpUntil([this] { return server.requests("p_cancelorder").size() == 1; }));
    ASSERT_TRUE(tuka::test::pumpUntil([this] { return orderEndedOnServer(); }));
    server.releaseHeld("p_getorderstatus");
    ASSERT_TRUE(handledAllBut(1));
    for (int i = 0; i < 3; ++i) {
        advance(1);
        tickNow();
    }
    EXPECT_EQ(stack->topOrderViewController(), wait);
    EXPECT_EQ(server.requests("p_getorderstatus").size(), polls + 1);
    EXPECT_TRUE(reminderTypes().empty());

    server.releaseHeld("p_cancelorder");
    settle();
    advance(1);
    EXPECT_EQ(toasts(), Lines{"取消订单成功"});
    tick(3);
    expectNothingOfTheOrderKept();
    EXPECT_EQ(server.requests("p_getorderstatus").size(), polls + 1);
    EXPECT_TRUE(reminderTypes().empty());
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), -1);
    EXPECT_EQ(TKOrderHelper::loadWaitOrder(), std::nullopt);
}

// The tick that ends the wait pushes 重发订单 while replies are under way; each lands inside the
// screen's slide (0.1 s) or after it (0.4 s), with the same effect. A driver taking the
// reservation (a status, or a tip raise refused because he did) leads on to its wait for the
// taxi with its reminders, its place in the status list and its archive; its end leads home
// with none of them; what a tip raise's answer would tell the passenger is dropped.
TEST_F(ReservationWaitTest, RepliesUnderTheResendScreenHaveTheSameEffectAtAnyMoment) {
    enum Outcome { kTaken, kEnded, kStays };
    struct Case {
        const char* name;
        bool tip;
        std::function<void()> script;  // the server's side, before the request
        Outcome outcome;
        int tipKept;
    };
    const auto take = [this] {
        server.withWorld([this](tuka::dev::World& world) {
            world.orders[oid].status = tuka::dev::Order::kTaken;
            world.orders[oid].driverId = world.drivers.front().did;
        });
    };
    const std::vector<Case> cases = {
        {"status: taken", false, take, kTaken, 5},
        {"status: over", false, [this] { endOrderOnServer(); }, kEnded, 5},
        {"tip: taken first", true, take, kTaken, 5},
        {"tip: raised", true, [] {}, kStays, 10},
        {"tip: refused", true, [this] { server.setErrno("p_changetip", 1004, "加价失败"); }, kStays, 5},
    };
    for (const double at : {0.1, 0.4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
            stack->popToRootViewAnimated(false);
            advance(TKNavigationBar::kAnimationDuration);
            for (const char* m : {"p_changetip", "p_getorderstatus"}) server.clearScript(m);
            TKOrderHelper::removeWaitOrders();
            newReservation();
            // The first poll says nobody took it in time: the final phase's first tick polls
            // and pushes the resend screen.
            server.withWorld([](tuka::dev::World& world) {
                world.takeAtPoll = 0;
                world.timeoutAtPoll = 1;
            });
            openWait();
            ASSERT_TRUE(wait->hasOrderTimeOut());
            c.script();
            const char* method = c.tip ? "p_changetip" : "p_getorderstatus";
            server.holdAnswers(method);
            if (c.tip) {
                wait->tipViewChangedTip(*wait->tipView(), 2);
                wait->tipViewSenderClicked(*wait->tipView(), 2);
            }
            wait->setCountDownObject(TKCountDownObject::countDownObjectWithMaxCount(ResWaitPage::kCountDown));
            // The final phase's first tick, or (with a tip raise under way) the tick after the end.
            wait->countDownObject()->minus(c.tip ? ResWaitPage::kCountDown + 1 : ResWaitPage::kCountDown - 300);
            const auto polls = server.requests("p_getorderstatus").size();
            advance(1);
            holdServerClock();
            tickNow();
            ASSERT_TRUE(top<TKROWaitRetryViewController>());
            ASSERT_TRUE(tuka::test::pumpUntil([&] { return server.requests(method).size() == (c.tip ? 1 : polls + 1); }));
            advance(at);
            server.releaseHeld(method);
            settle();
            advance(1);
            settle();

            EXPECT_TRUE(toasts().empty());
            EXPECT_FALSE(TKAlertView::isShow());
            const auto& pages = stack->pages();
            EXPECT_EQ(std::count_if(pages.begin(), pages.end(),
                                    [](auto& p) { return std::dynamic_pointer_cast<TKROWaitRetryViewController>(p); }),
                      c.outcome == kStays ? 1 : 0);
            auto types = reminderTypes();
            std::sort(types.begin(), types.end());
            const auto archived = TKOrderHelper::loadWaitOrder();
            switch (c.outcome) {
            case kTaken:
                ASSERT_TRUE(top<TKReservationWaitTaxiViewController>());
                EXPECT_EQ(stack->preOrderViewController(), wait);
                EXPECT_EQ(UiDriver::findByText("重发订单"), nullptr);
                ASSERT_TRUE(setting->orderStatus());
                EXPECT_EQ(setting->orderStatus()->status(), 1);
                EXPECT_EQ(TKOrderHelper::statusForOid(oid), 1);
                EXPECT_EQ(types, (std::vector<int>{30, 60}));
                ASSERT_TRUE(archived);
                ASSERT_EQ(archived->size(), 1u);
                EXPECT_EQ((*archived)[0]->oid(), oid);
                break;
            case kEnded:
                expectNothingOfTheOrderKept();
                EXPECT_TRUE(types.empty());
                EXPECT_EQ(TKOrderHelper::statusForOid(oid), -1);
                EXPECT_EQ(archived, std::nullopt);
                break;
            case kStays:
                EXPECT_TRUE(top<TKROWaitRetryViewController>());
                EXPECT_EQ(setting->preOrder()->tip(), c.tipKept);
                EXPECT_TRUE(types.empty());
                break;
            }
            closeAlert();
        }
    }
}

TEST_F(ReservationWaitTest, PollIntervalComesFromTheConfigurationAndFallsBackBelowOne) {
    struct Case {
        std::optional<int> configured;
        std::vector<int> waits;  // over 11 ticks
    };
    const Case cases[] = {
        {3, {0, 3, 6, 9}}, {4, {0, 4, 8}}, {0, {0, 3, 6, 9}}, {-1, {0, 3, 6, 9}}, {std::nullopt, {0, 3, 6, 9}},
    };
    server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 0; });
    openWait();
    for (const auto& c : cases) {
        if (c.configured) configure(*c.configured);
        else setting->setConfigModel(nullptr);
        wait->setCountDownObject(TKCountDownObject::countDownObjectWithMaxCount(ResWaitPage::kCountDown));
        server.clearRequests();
        tick(11);
        EXPECT_EQ(polledWaits(), c.waits) << c.configured.value_or(-99);
    }
}

// docs/example-reservation-wait.png (with TUKA_DOCS_DIR set): the reservation's wait with its
// own bubble in the middle of the free map area.
TEST_F(ReservationWaitTest, PictureOfTheReservationWait) {
    auto manager = TKMapViewManager::sharedInstance();
    auto map = manager->mapView();
    map->setFrame(host->bounds());
    host->insertSubview(map, 0);
    map->setCenterCoordinate({kLat, kLng});
    advance(3);
    manager->updateUserLocation();
    server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 0; });
    openWait();
    tick(5);
    advance(1);
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-reservation-wait.png"));
}

// ---- the resend screen ----

class ReservationRetryTest : public ReservationWaitTest {
protected:
    // Nobody took the reservation: the resend screen after the whole wait.
    std::shared_ptr<TKROWaitRetryViewController> waitInVain() {
        server.withWorld([](tuka::dev::World& world) {
            world.takeAtPoll = 0;
            world.timeoutAtPoll = 1;
        });
        openWait();
        tick(89);
        advance(TKNavigationBar::kAnimationDuration);
        auto retry = top<TKROWaitRetryViewController>();
        EXPECT_TRUE(retry);
        server.clearRequests();
        return retry;
    }
    // Reopened from the order history: the resend screen at once.
    std::shared_ptr<TKROWaitRetryViewController> reopenFromHistory() {
        setting->setEntrance(1);
        setting->setIsClickRecall(false);
        wait = TKROWaitResViewController::create(host, nav);
        stack->pushViewController2(wait, false, root);
        settle();
        return top<TKROWaitRetryViewController>();
    }
    int serverTip() {
        int tip = 0;
        server.withWorld([&](tuka::dev::World& world) { tip = world.orders[oid].tip; });
        return tip;
    }
    int serverStatus() {
        int status = 0;
        server.withWorld([&](tuka::dev::World& world) { status = world.orders[oid].status; });
        return status;
    }
};

TEST_F(ReservationRetryTest, ResendWithAHigherTipWaitsAgain) {
    auto retry = waitInVain();
    ASSERT_TRUE(retry);
    EXPECT_NE(UiDriver::findByText("重发订单"), nullptr);
    EXPECT_EQ(retry->getOrderType(), TKOrderType::Reservation);
    EXPECT_EQ(stack->navigationBarView()->leftButton(), nullptr);  // no way back after the own wait
    server.withWorld([](tuka::dev::World& world) { world.timeoutAtPoll = 0; });
    plat::Analytics::shared().reset();
    retry->tipViewSenderClicked(*retry->tipView(), 2);
    settle();
    ASSERT_EQ(server.requests("p_recall").size(), 1u);
    EXPECT_EQ(server.requests("p_recall")[0].param("tip"), "10");
    EXPECT_EQ(server.requests("p_recall")[0].param("oid"), oid);
    EXPECT_EQ(serverTip(), 10);
    EXPECT_EQ(setting->preOrder()->tip(), 10);
    EXPECT_TRUE(setting->isClickRecall());
    EXPECT_EQ(plat::Analytics::shared().events(), (Lines{"order_recall", "rc_order_recall"}));
    advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(stack->topOrderViewController(), wait);
    EXPECT_EQ(wait->innerCurrentSelectIndex(), 2);
    EXPECT_EQ(polledWaits(), std::vector<int>{0});  // a fresh countdown, polling at once
    EXPECT_FALSE(wait->hasOrderTimeOut());
}

// Every failure of the reservation's resend screen is an alert; the screen stays.
TEST_F(ReservationRetryTest, FailuresAreAlerts) {
    struct Case {
        const char* name;
        std::function<void()> script;
        std::string alert;
    };
    const std::vector<Case> cases = {
        {"refused", [this] { server.setErrno("p_recall", 1004, "订单已结束"); }, "订单已结束"},
        {"not json", [this] { server.setRawBody("p_recall", "<html>"); }, "系统忙碌中"},
        {"transport failure", [] { cutTheNetwork(); }, TKROWaitRetryViewController::kNetFailureAlert},
    };
    auto retry = waitInVain();
    ASSERT_TRUE(retry);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        retry->tipViewSenderClicked(*retry->tipView(), 3);
        EXPECT_TRUE(retry->progressHUD());
        settle();
        EXPECT_EQ(retry->progressHUD(), nullptr);
        EXPECT_TRUE(TKAlertView::isShow());
        EXPECT_NE(UiDriver::findByText(c.alert), nullptr);
        closeAlert();
        EXPECT_TRUE(toasts().empty());
        EXPECT_EQ(stack->topOrderViewController(), retry);
        EXPECT_FALSE(setting->isClickRecall());
        server.clearScript("p_recall");
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
    }
}

// Reached after its own wait, cancelling sends nothing; reached from the order history it
// cancels the reservation on the server (type 0) and its reminders first.
TEST_F(ReservationRetryTest, CancelSendsARequestOnlyFromTheHistory) {
    int backToRoot = 0;
    auto observer = plat::NotificationCenter::defaultCenter().addObserver(
        "kBackToRoot", [&](const plat::Notification&) { ++backToRoot; });
    auto retry = waitInVain();
    ASSERT_TRUE(UiDriver::tapText("取消订单"));
    advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(backToRoot, 1);
    EXPECT_EQ(stack->topOrderViewController(), root);
    EXPECT_TRUE(server.requests("p_cancelorder").empty());
    EXPECT_EQ(serverStatus(), tuka::dev::Order::kWaiting);

    newReservation();
    TKLocalNotifier::sharedInstance()->registerLocalNotificationForOid(oid, nullptr, departure);
    ASSERT_EQ(reminderTypes().size(), 2u);
    retry = reopenFromHistory();
    ASSERT_TRUE(retry);
    EXPECT_NE(stack->navigationBarView()->leftButton(), nullptr);  // back to the history
    ASSERT_TRUE(UiDriver::tapText("取消订单"));
    EXPECT_TRUE(reminderTypes().empty());
    settle();
    advance(TKNavigationBar::kAnimationDuration);
    ASSERT_EQ(server.requests("p_cancelorder").size(), 1u);
    EXPECT_EQ(server.requests("p_cancelorder")[0].param("type"), "0");
    EXPECT_EQ(server.requests("p_cancelorder")[0].param("oid"), oid);
    EXPECT_EQ(serverStatus(), tuka::dev::Order::kEnded);
    EXPECT_EQ(backToRoot, 2);
    EXPECT_EQ(stack->topOrderViewController(), root);
}

// A cancel from the history that fails keeps the screen: the server's message, the network
// alert, and for a reply that cannot be read the busy alert (the order may still be running).
TEST_F(ReservationRetryTest, FailedCancelFromTheHistoryStays) {
    struct Case {
        const char* name;
        std::function<void()> script;
        std::string alert;
    };
    const std::vector<Case> cases = {
        {"refused", [this] { server.setErrno("p_cancelorder", 1004, "暂时无法取消"); }, "暂时无法取消"},
        {"not json", [this] { server.setRawBody("p_cancelorder", "<html>"); }, "系统忙碌中"},
        {"transport failure", [] { cutTheNetwork(); }, TKROWaitRetryViewController::kNetFailureAlert},
    };
    auto retry = reopenFromHistory();
    ASSERT_TRUE(retry);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        retry->cancelOrder(*plat::Button::create());
        settle();
        EXPECT_EQ(retry->progressHUD(), nullptr);
        EXPECT_NE(UiDriver::findByText(c.alert), nullptr);
        closeAlert();
        EXPECT_EQ(stack->topOrderViewController(), retry);
        server.clearScript("p_cancelorder");
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
    }
    EXPECT_EQ(serverStatus(), tuka::dev::Order::kWaiting);
}

// Reopened from the history: the resend screen at once, without a poll or a countdown; after a
// resend from there the wait goes on normally.
TEST_F(ReservationRetryTest, FromTheHistoryTheResendScreenComesFirst) {
    auto retry = reopenFromHistory();
    ASSERT_TRUE(retry);
    EXPECT_EQ(stack->pages().size(), 3u);
    EXPECT_TRUE(server.requests("p_getorderstatus").empty());
    EXPECT_EQ(wait->waitResponseView(), nullptr);
    retry->tipViewSenderClicked(*retry->tipView(), 1);
    settle();
    advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_TRUE(setting->isClickRecall());
    EXPECT_EQ(stack->topOrderViewController(), wait);
    EXPECT_EQ(polledWaits(), std::vector<int>{0});
    EXPECT_TRUE(wait->waitResponseView());
    tick(3);
    EXPECT_EQ(stack->topOrderViewController(), wait);
    EXPECT_EQ(polledWaits(), (std::vector<int>{0, 3}));
}

// docs/example-resend.png (with TUKA_DOCS_DIR set): the reservation's resend screen over the
// map, with the tip panel.
TEST_F(ReservationRetryTest, PictureOfTheResendScreen) {
    auto manager = TKMapViewManager::sharedInstance();
    auto map = manager->mapView();
    map->setFrame(host->bounds());
    host->insertSubview(map, 0);
    map->setCenterCoordinate({kLat, kLng});
    advance(3);
    manager->updateUserLocation();
    auto retry = waitInVain();
    ASSERT_TRUE(retry);
    advance(1);
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-resend.png"));
}

}  // namespace

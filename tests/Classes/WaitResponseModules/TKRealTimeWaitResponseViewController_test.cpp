// The real-time wait for a driver, tick by tick on the virtual clock against the dev server.
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/WaitResponseModules/TKWaitResponseRetryViewController.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "WaitPageFixture.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"

namespace {

using tuka::test::UiDriver;
using tuka::test::WaitPageTest;
using Page = TKRealTimeWaitResponseViewController;

// A whole wait nobody answers: a poll every third tick from the first, the seconds left on the
// map each tick, the taxi count from the replies, the HUD from the final phase on and the
// resend screen at the end.
TEST_F(WaitPageTest, WholeWaitPollsEveryIntervalAndShowsTheFiguresOnTheMap) {
    auto map = TKMapViewManager::sharedInstance();
    EXPECT_EQ(map->commonState(), TKMapState::WaitResponse);
    EXPECT_EQ(map->orderType(), TKOrderType::RealTimeText);
    EXPECT_EQ(UiDriver::findByText("等待抢单") != nullptr, true);

    std::vector<int> expectedWaits;
    for (int t = 1; t <= 398; ++t) {
        tick();
        ASSERT_EQ(map->innerWaitSeconds(), 98 - (t - 1)) << "tick " << t;
        if ((t - 1) % 3 == 0) expectedWaits.push_back(t - 1);
        ASSERT_EQ(page->progressHUD() != nullptr, t >= 99) << "tick " << t;
        ASSERT_EQ(stack->topOrderViewController(), page) << "tick " << t;
    }
    EXPECT_EQ(polledWaits(), expectedWaits);
    EXPECT_EQ(polledWaits().back(), 396);
    EXPECT_EQ(map->innerTaxiCount(), reached);
    EXPECT_GT(reached, 0);
    EXPECT_EQ(UiDriver::hudText(), "订单状态更新中~");

    tick();  // the countdown is over
    auto retry = top<TKWaitResponseRetryViewController>();
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->orderType(), TKOrderType::RealTimeText);
    EXPECT_TRUE(retry->innerTextCall());
    EXPECT_FALSE(retry->innerSlideCall());
    EXPECT_EQ(page->progressHUD(), nullptr);
    EXPECT_EQ(map->innerWaitSeconds(), -300);
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 0);  // in the foreground the page changes

    // Back from the resend screen: a full countdown again, polling at once.
    server.clearRequests();
    stack->popViewControllerAnimated(true);
    advance(TKNavigationBar::kAnimationDuration);
    tick();
    EXPECT_EQ(map->innerWaitSeconds(), 98);
    EXPECT_EQ(polledWaits(), (std::vector<int>{0}));
}

TEST_F(WaitPageTest, PollIntervalComesFromTheConfigurationAndFallsBackBelowOne) {
    struct Case {
        std::optional<int> configured;
        int interval;
        std::vector<int> waits;  // over 11 ticks
    };
    const Case cases[] = {
        {3, 3, {0, 3, 6, 9}}, {5, 5, {0, 5, 10}}, {1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0, 3, {0, 3, 6, 9}}, {-2, 3, {0, 3, 6, 9}}, {std::nullopt, 3, {0, 3, 6, 9}},
    };
    for (const auto& c : cases) {
        if (c.configured) configure(*c.configured);
        else setting->setConfigModel(nullptr);
        EXPECT_EQ(Page::pollInterval(), c.interval);
        page->setCountDownObject(TKCountDownObject::countDownObjectWithMaxCount(Page::kCountDown));
        server.clearRequests();
        tick(11);
        EXPECT_EQ(polledWaits(), c.waits) << c.configured.value_or(-99);
    }
}

// A driver takes the order at the second poll (tick 4) while the passenger looks.
TEST_F(WaitPageTest, TakenInTheForegroundGoesOnToTheWaitForTheTaxiWithTheSound) {
    server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 2; });
    setting->saveLastOrderId(oid, 0);
    tick(3);
    EXPECT_EQ(stack->topOrderViewController(), page);
    EXPECT_FALSE(TKOrderHelper::strivedTimeForOid(oid));
    tick();
    ASSERT_TRUE(top<TKRealTimeWaitTaxiViewController>());
    EXPECT_EQ(UiDriver::playedSoundNames(), (std::vector<std::string>{"taxi_response"}));
    EXPECT_EQ(setting->orderStatus()->status(), 1);
    ASSERT_TRUE(setting->orderStatus()->driver());
    EXPECT_EQ(page->apiAccess(), nullptr);  // no later reply reaches the page
    EXPECT_FALSE(setting->lastOrderId());
    EXPECT_TRUE(TKOrderHelper::strivedTimeForOid(oid));
    EXPECT_EQ(plat::UserDefaults::standard().integer("TK_kCrashSign"), 1);
    auto crash = TKOrderHelper::loadCrashOrder();
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->waitstatus(), 1);
    EXPECT_EQ(crash->oid(), oid);
    EXPECT_TRUE(plat::Application::shared().deliveredLocalNotifications().empty());
}

// The caches folder fails when a driver takes the order (full, read-only, out of quota, no
// longer readable): the failure is said with its own reason, the crash record and the moment of
// taking stay in memory, and the last order's id, which alone locates the order after a kill,
// stays until the record is written. Once the folder is back, the record is written within
// seconds and only then does the id go.
TEST_F(WaitPageTest, TakenWhileTheCachesFailKeepsWhatLocatesTheOrder) {
    const std::string caches = plat::Sandbox::caches();
    for (const int error : {ENOSPC, EROFS, EDQUOT, EACCES}) {
        SCOPED_TRACE(std::strerror(error));
        server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 2; });
        setting->saveLastOrderId(oid, 0);
        plat::file::failWrites(error, -1, caches);
        if (error == EACCES) plat::file::failReads(error, -1, caches);
        testing::internal::CaptureStderr();
        tick(4);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(top<TKRealTimeWaitTaxiViewController>());
        // A record whose file cannot be read is not written over it: that is the reason said.
        const std::string reason = std::string(error == EACCES ? "its file cannot be read: " : "") + std::strerror(error);
        // A write the system refused also names its file (and how to let it be written).
        const std::string end = error == EACCES ? "\n" : "; file: " + plat::file::join(caches, "wait_real_order.dat") + "; fix: ";
        EXPECT_NE(said.find("plat: the crash record could not be saved (" + reason +
                            "); kept in memory, the next save tries again" + end),
                  std::string::npos)
            << said;
        EXPECT_EQ(setting->lastOrderId(), oid);
        EXPECT_FALSE(TKOrderHelper::crashRecordSaved());
        EXPECT_TRUE(TKOrderHelper::strivedTimeForOid(oid));
        auto crash = TKOrderHelper::loadCrashOrder();
        ASSERT_TRUE(crash);
        EXPECT_EQ(crash->oid(), oid);
        // A record the system would not let be read is not damaged: nothing is set aside.
        for (const std::string& name : plat::file::list(caches)) EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;

        plat::file::failWrites(0);
        plat::file::failReads(0);
        advance(10);
        EXPECT_TRUE(TKOrderHelper::crashRecordSaved());
        EXPECT_FALSE(setting->lastOrderId());
        TKOrderHelper::removeCrashOrder();
        restartWait();
    }
}

// In the background the page stays: one notification however many replies say so, and the
// next tick in the foreground makes the change, silently.
TEST_F(WaitPageTest, TakenInTheBackgroundNotifiesOnceAndTheNextForegroundTickMovesOn) {
    server.withWorld([](tuka::dev::World& world) {
        world.takeAtPoll = 2;
        world.arriveAfterPolls = 2;
    });
    tick(2);
    UiDriver::enterBackground();
    tick(2);  // the reply with the driver
    EXPECT_EQ(stack->topOrderViewController(), page);
    EXPECT_TRUE(page->hasLocalNotify());
    const auto driver = setting->orderStatus()->driver();
    ASSERT_TRUE(driver);
    const std::string text = *driver->company() + " " + *driver->card() + " " + *driver->name() + "已来接您，请耐心等待~";
    EXPECT_EQ(notifications(text), 1);
    const auto shown = plat::Application::shared().deliveredLocalNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->soundName, "taxi_response.m4a");
    EXPECT_TRUE(shown[0]->userInfo.is_null());

    tick(9);  // more replies with the driver, then his arrival (status 2)
    EXPECT_EQ(setting->orderStatus()->status(), 2);
    EXPECT_EQ(stack->topOrderViewController(), page);
    EXPECT_EQ(plat::Application::shared().deliveredLocalNotifications().size(), 1u);
    EXPECT_EQ(UiDriver::playedSoundNames(), std::vector<std::string>{});

    UiDriver::enterForeground();
    EXPECT_EQ(stack->topOrderViewController(), page);  // unchanged until the tick
    tick();
    EXPECT_TRUE(top<TKRealTimeWaitTaxiViewController>());
    EXPECT_TRUE(UiDriver::playedSoundNames().empty());
}

// A timeout reply in the counting phase: the resend suggestion at once (once), the resend
// screen only at tick 99, when the final phase begins.
TEST_F(WaitPageTest, TimeoutReplyLeadsToTheResendScreenAtTheFinalPhase) {
    server.withWorld([](tuka::dev::World& world) { world.timeoutAtPoll = 3; });
    setting->saveLastOrderId(oid, 0);
    tick(6);
    EXPECT_FALSE(page->hasOrderTimeOut());
    tick();  // the third poll answers timeout 1
    EXPECT_TRUE(page->hasOrderTimeOut());
    EXPECT_FALSE(setting->lastOrderId());
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 1);
    tick(91);  // tick 98
    EXPECT_EQ(stack->topOrderViewController(), page);
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 1);
    tick();  // tick 99: shown 0
    EXPECT_TRUE(top<TKWaitResponseRetryViewController>());
    EXPECT_EQ(page->progressHUD(), nullptr);
}

// Nobody takes it while the passenger is away: the resend suggestion once, whether a timeout
// reply or the end of the countdown asks first; the resend screen at the first tick back.
TEST_F(WaitPageTest, EndOfTheWaitInTheBackgroundSuggestsAResendOnce) {
    tick(50);
    UiDriver::enterBackground();
    tick(348);  // tick 398: the last with a countdown
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 0);
    EXPECT_EQ(page->progressHUD(), nullptr);  // no HUD while away
    tick(5);
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 1);
    EXPECT_TRUE(page->hasNofityRecallOrder());
    EXPECT_EQ(stack->topOrderViewController(), page);

    // Back from the resend screen: a new appearance, a timeout reply in the background, then
    // the end of the countdown: still one suggestion for it.
    restartWait();
    server.withWorld([](tuka::dev::World& world) { world.timeoutAtPoll = 30; });
    plat::Application::shared().reset();
    UiDriver::enterBackground();
    tick(100);
    EXPECT_TRUE(page->hasOrderTimeOut());
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 1);
    EXPECT_EQ(stack->topOrderViewController(), page);
    tick(305);
    EXPECT_EQ(notifications(TKLocalNotifier::kRecallText), 1);
    EXPECT_TRUE(page->hasNofityRecallOrder());
    EXPECT_EQ(stack->topOrderViewController(), page);
    const auto shown = plat::Application::shared().deliveredLocalNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0]->hasAction);

    UiDriver::enterForeground();
    tick();
    EXPECT_TRUE(top<TKWaitResponseRetryViewController>());
}

// A stored status of 4 alone does not move the page on; a reply saying so (the order is over)
// ends the wait at home, with nothing of a taken order kept.
TEST_F(WaitPageTest, StoredStatusMovesOnOnlyForOneToThree) {
    struct Case {
        int stored;
        bool movesOn;
    };
    for (const Case c : {Case{1, true}, Case{3, true}, Case{4, false}, Case{0, false}}) {
        auto status = TKOrderStatusModel::parseDataFromJson(plat::Value{{"status", c.stored}});
        setting->setOrderStatus(status);
        page->setCountDownObject(TKCountDownObject::countDownObjectWithMaxCount(Page::kCountDown));
        page->countDownObject()->minus(1);  // no poll on this tick
        tick();
        EXPECT_EQ(top<TKRealTimeWaitTaxiViewController>() != nullptr, c.movesOn) << c.stored;
        if (c.movesOn) {
            stack->popViewControllerAnimated(false);
            advance(TKNavigationBar::kAnimationDuration);
        }
    }
    setting->setOrderStatus(nullptr);
    server.withWorld([this](tuka::dev::World& world) {
        world.orders[oid].status = tuka::dev::Order::kEnded;
        world.orders[oid].driverId = world.drivers.front().did;
    });
    setting->saveLastOrderId(oid, 0);
    page->setCountDownObject(TKCountDownObject::countDownObjectWithMaxCount(Page::kCountDown));
    tick();
    advance(TKNavigationBar::kAnimationDuration);
    expectNothingOfTheOrderKept();
}

// The tick that ends the wait pushes 重发订单 while replies are under way; each lands inside the
// screen's slide (0.1 s) or after it (0.4 s), with the same effect. A driver taking the order
// (a status, or a tip raise refused because he did) leads on to the wait for the taxi with the
// order kept for a restart; the order's end leads home with nothing kept; what a tip raise's
// answer would tell the passenger belongs to the page on top and is dropped.
TEST_F(WaitPageTest, RepliesUnderTheResendScreenHaveTheSameEffectAtAnyMoment) {
    enum Outcome { kTaken, kEnded, kStays };
    struct Case {
        const char* name;
        bool tip;  // the held reply is a tip raise's, else a poll's sent by the tick that ends the wait
        std::function<void()> script;  // the server's side, before the request
        Outcome outcome;
        int tipKept;
    };
    const std::vector<Case> cases = {
        {"status: taken", false, [this] { takeOrderOnServer(); }, kTaken, 5},
        {"status: over", false, [this] { endOrderOnServer(); }, kEnded, 5},
        {"tip: taken first", true, [this] { takeOrderOnServer(); }, kTaken, 5},
        {"tip: raised", true, [] {}, kStays, 10},
        {"tip: refused", true, [this] { server.setErrno("p_changetip", 1004, "加价失败"); }, kStays, 5},
    };
    for (const double at : {0.1, 0.4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
            restartWait();
            const char* method = c.tip ? "p_changetip" : "p_getorderstatus";
            c.script();
            server.holdAnswers(method);
            // A poll at every tick, or none on the last one.
            configure(c.tip ? 3 : 1);
            if (c.tip) {
                page->tipViewChangedTip(*page->tipView(), 2);
                page->tipViewSenderClicked(*page->tipView(), 2);
            }
            page->setCountDownObject(TKCountDownObject::countDownObjectWithMaxCount(Page::kCountDown));
            page->countDownObject()->minus(Page::kCountDown);
            advance(1);
            tickNow();
            ASSERT_TRUE(top<TKWaitResponseRetryViewController>());
            ASSERT_TRUE(tuka::test::pumpUntil([&] { return server.requests(method).size() == 1; }));
            advance(at);
            server.releaseHeld(method);
            settle();
            advance(1);
            settle();

            EXPECT_TRUE(toasts().empty());
            EXPECT_FALSE(TKAlertView::isShow());
            const auto& pages = stack->pages();
            EXPECT_EQ(std::count_if(pages.begin(), pages.end(),
                                    [](auto& p) { return std::dynamic_pointer_cast<TKWaitResponseRetryViewController>(p); }),
                      c.outcome == kStays ? 1 : 0);
            switch (c.outcome) {
            case kTaken: {
                ASSERT_TRUE(top<TKRealTimeWaitTaxiViewController>());
                EXPECT_EQ(stack->preOrderViewController(), page);
                EXPECT_NE(UiDriver::findByText("等待接驾"), nullptr);
                EXPECT_EQ(UiDriver::findByText("重发订单"), nullptr);
                ASSERT_TRUE(setting->orderStatus());
                // Taken, or already further on by the wait for the taxi's own polls.
                EXPECT_GE(setting->orderStatus()->status(), 1);
                EXPECT_LE(setting->orderStatus()->status(), 3);
                EXPECT_TRUE(setting->orderStatus()->driver());
                EXPECT_EQ(plat::UserDefaults::standard().integer("TK_kCrashSign"), 1);
                auto crash = TKOrderHelper::loadCrashOrder();
                ASSERT_TRUE(crash);
                EXPECT_EQ(crash->oid(), oid);
                EXPECT_EQ(home->messages.size(), c.tip ? 1u : 0u);
                break;
            }
            case kEnded:
                expectNothingOfTheOrderKept();
                break;
            case kStays:
                EXPECT_TRUE(top<TKWaitResponseRetryViewController>());
                EXPECT_EQ(setting->tip(), c.tipKept);
                EXPECT_FALSE(setting->orderStatus());
                break;
            }
            closeAlert();
        }
    }
}

// A reply for a page that is no longer on top changes nothing but the log.
TEST_F(WaitPageTest, ReplyWhileAnotherPageIsOnTopIsOnlyLogged) {
    server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 1; });
    page->apiAccess()->getOrderStatusByOid(oid, 0, 0);
    auto cover = TKOrderViewController::create(host, nav);
    stack->pushViewController2(cover, false, page);
    settle();
    EXPECT_EQ(stack->topOrderViewController(), cover);
    EXPECT_FALSE(setting->orderStatus());
    EXPECT_EQ(TKMapViewManager::sharedInstance()->innerTaxiCount(), 0);
    EXPECT_TRUE(page->apiAccess());
}

// docs/example-waiting.png (with TUKA_DOCS_DIR set): the waiting page over the map, the
// taxis reached and the seconds left in the bubble over the passenger.
TEST_F(WaitPageTest, PictureOfTheWaitingPage) {
    auto manager = TKMapViewManager::sharedInstance();
    auto map = manager->mapView();
    map->setFrame(host->bounds());
    host->insertSubview(map, 0);
    map->setCenterCoordinate({kLat, kLng});
    advance(3);
    manager->updateUserLocation();
    tick(5);
    advance(1);
    auto bubble = manager->waitResponseView();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(manager->innerTaxiCount(), reached);
    EXPECT_EQ(manager->innerWaitSeconds(), 94);

    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-waiting.png"));
}

}  // namespace

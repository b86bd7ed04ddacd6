/*
 * Tests of the real-time wait-for-taxi page, which is pushed onto the page stack the way the wait
 * for responses pushes it, while the dev server plays out an order plan. Time moves only on the
 * virtual clock: `tick` drives the home page's tick and `settle` lets replies land. Most tests
 * follow the same order: take an order on the server, set the poll interval, open the page, then
 * tick or tap and check what the page and the global setting hold. Tests that loop over cases pop
 * back to the root at the end of each pass, so that the next pass pushes a fresh page.
 */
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
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/LocationMapService/TKWaitTaxiBubbleView.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "Classes/MoreModules/ActionModule/TKActionViewController.h"
#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "platform/ui/ProgressHUD.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/NavigationController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/foundation/File.h"
#include "platform/ui/Application.h"
#include "../WaitTaxiFixture.h"

namespace tuka::test {
namespace {

// Adds order, page and sound helpers on top of the shared wait-taxi fixture.
class RealTimeWaitTaxiTest : public WaitTaxiTest {
protected:
    // The taxi comes from 1 km, arriving after that many polls; no outside travel-time queries
    // unless asked for.
    std::string takeOrder(int arriveAfterPolls, int realDistance = 0) {
        // A `realDistance` of 0, the default, keeps the server from answering with travel-time
        // data; 1 makes it do so.
        server.withWorld([&](tuka::dev::World& w) { w.realDistanceEnabled = realDistance; });
        tuka::dev::OrderPlan plan;
        // The order is taken at the first status poll, so the page's appearance poll already finds
        // a driver.
        plan.takeAtPoll = 1;
        plan.approachMetres = 1000;
        plan.arriveAfterPolls = arriveAfterPolls;
        const std::string oid = WaitTaxiTest::takeOrder(plan);
        // Raises the stored crash sign before any page is pushed, so every case starts with it at
        // 1, whatever an earlier case left.
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
        return oid;
    }
    // Pushes the page as the wait for responses does and lets the slide finish.
    std::shared_ptr<TKRealTimeWaitTaxiViewController> open() {
        // Made with an empty navigation controller, since these tests need none; the stack pushes
        // it above `home` and animates it.
        auto page = TKRealTimeWaitTaxiViewController::create(host, {});
        stack->pushViewController(page, true, home);
        // The poll sent on appearance only goes out once the slide has finished; settling then
        // handles its reply before the page is returned.
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
        return page;
    }
    // The distance as the server's string (for example "0.5"), read from the global order status;
    // nullopt when there is no status or no position in it.
    static std::optional<std::string> storedDistance() {
        auto status = TKGlobalSetting::sharedInstance()->orderStatus();
        return status && status->pos() ? status->pos()->distance() : std::nullopt;
    }
    // Counts over the whole played history, so tests that need a delta subtract a count taken
    // earlier.
    static int played(const std::string& name) {
        int n = 0;
        for (auto& s : UiDriver::playedSoundNames()) n += s == name;
        return n;
    }
};

TEST_F(RealTimeWaitTaxiTest, PollsOnAppearingThenEveryIntervalOfTicks) {
    // One row per poll interval: the ticks to run and the total polls expected, the appearance's
    // poll included.
    struct Row {
        const char* what;
        std::optional<int> interval;  // nullopt: the key is missing
        bool config;
        int ticks;
        std::size_t polls;
    };
    // Traced for "every 3 ticks": 1 poll on appearance, then one at ticks 3 and 6, which makes 3
    // after 7 ticks. For "every tick": 1 + 4 = 5. Each row without a usable interval adds only one
    // poll beyond the appearance's in 10 ticks.
    for (const Row& row : std::vector<Row>{{"every 3 ticks", 3, true, 7, 3},
                                           {"every tick", 1, true, 4, 5},
                                           {"no interval in the configuration", std::nullopt, true, 10, 2},
                                           {"no configuration at all", std::nullopt, false, 10, 2},
                                           {"an interval of 0", 0, true, 10, 2},
                                           {"a negative interval", -4, true, 10, 2}}) {
        SCOPED_TRACE(row.what);
        // Each row takes a new order, so the poll counts and the last request belong to that row's
        // page.
        takeOrder(100);
        if (row.config)
            setConfig(row.interval);
        else
            TKGlobalSetting::sharedInstance()->setConfigModel(nullptr);
        auto page = open();
        EXPECT_EQ(statusPolls(), 1u) << "the appearance polls at once";
        tick(row.ticks);
        EXPECT_EQ(statusPolls(), row.polls);
        // The last poll's parameters are the same in every row, whatever the interval.
        const auto last = server.requests("p_getorderstatus").back();
        EXPECT_EQ(last.param("wait"), "98");
        EXPECT_EQ(last.param("status"), "1");
        // Leaving without animation and then letting the clock pass the slide keeps the next row's
        // push from overlapping this page.
        stack->popToRootViewAnimated(false);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
    }
}

// The home page's tick may reach the page while it still slides in (a loaded machine draws the
// slide slowly); the page then has no server client yet, and its appearance still polls at once.
TEST_F(RealTimeWaitTaxiTest, ATickDuringTheSlideLeavesTheAppearancesPoll) {
    takeOrder(100);
    auto page = TKRealTimeWaitTaxiViewController::create(host, {});
    stack->pushViewController(page, true, home);
    // Half the slide: the page is already the stack's top but has not appeared yet.
    UiDriver::advance(TKNavigationBar::kAnimationDuration / 2);
    ASSERT_EQ(stack->topOrderViewController(), page);
    // Called by hand, as the home tick would call it on the top page.
    page->polling();
    settle();
    // A poll at this point sends nothing, which is what leaves room for the appearance's poll.
    EXPECT_EQ(statusPolls(), 0u);
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(statusPolls(), 1u) << "the appearance polls at once";
    tick(3);
    EXPECT_EQ(statusPolls(), 2u) << "then every 3 ticks";
}

TEST_F(RealTimeWaitTaxiTest, TheCardAndTheBubbleFollowTheApproach) {
    // An interval of 1 polls on every tick, and arrival comes after 5 polls, so the six passes of
    // the loop below cover the whole approach.
    setConfig(1);
    const std::string oid = takeOrder(5);
    auto page = open();
    auto driver = TKGlobalSetting::sharedInstance()->orderStatus()->driver();
    ASSERT_TRUE(page->driverInfoView());
    EXPECT_EQ(page->driverInfoView()->driverNameLabel()->text(), driver->name());
    // The driver card sits across the full width, 64 points from the top.
    EXPECT_EQ(page->driverInfoView()->frame(), (plat::Rect{0, 64, 320, 80}));

    auto map = TKMapViewManager::sharedInstance();
    std::vector<double> distances;
    auto panel = std::dynamic_pointer_cast<TKRealTimeWaitTaxiBottomView>(page->bottomView());
    ASSERT_TRUE(panel);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(storedDistance());
        // The map manager, and the bubble when it is shown, must show the same distance string as
        // the stored status.
        EXPECT_EQ(map->innerDistance(), storedDistance());
        auto bubble = std::dynamic_pointer_cast<TKWaitTaxiBubbleView>(map->waitTaxiView());
        if (bubble) {
            EXPECT_EQ(bubble->innerDistance(), storedDistance());
        }
        EXPECT_TRUE(map->innerEstimatedMinite());
        distances.push_back(std::strtod(storedDistance()->c_str(), nullptr));
        // 0.201 rather than 0.2 keeps a reply of exactly "0.2" counted as short despite the parse
        // into a double.
        EXPECT_EQ(panel->innerIsShortDistance(), distances.back() <= 0.201) << distances.back();
        tick();
    }
    // The taxi never moves away: each distance is at most the one before, from above 0.5 at the
    // start down to the short range by the end.
    for (std::size_t i = 1; i < distances.size(); ++i) EXPECT_LE(distances[i], distances[i - 1]);
    EXPECT_GT(distances.front(), 0.5);
    EXPECT_LE(distances.back(), 0.201);
    EXPECT_TRUE(page->isPopArrive());
}

TEST_F(RealTimeWaitTaxiTest, RealDistanceAsksTheTravelTimeAndPollsEveryTick) {
    // An interval of 9 would mean no poll in 3 ticks; the count below shows that real distance
    // overrides it.
    setConfig(9);
    takeOrder(100, 1);
    auto page = open();
    tick(3);
    // Every reply with the taxi far away resets the count, so each tick polls again.
    EXPECT_EQ(statusPolls(), 4u);
    // One travel-time request per status reply, the appearance's included.
    EXPECT_EQ(server.requests("navtime").size(), 4u);
    EXPECT_FALSE(page->isFirst());
    EXPECT_TRUE(TKMapViewManager::sharedInstance()->innerEstimatedMinite());
}

TEST_F(RealTimeWaitTaxiTest, ArrivalTipOnceWithSoundOrNotificationAndTheBoardingReminder) {
    // The same arrival is checked once in the foreground and once in the background, where a
    // notification stands in for the sound.
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "foreground");
        setConfig(1);
        const std::string oid = takeOrder(2);
        auto page = open();
        if (background) {
            plat::Application::shared().enterBackground();
            TKGlobalSetting::sharedInstance()->setBackGroundRun(true);
        }
        const int soundsBefore = played("taxi_arrive");
        // Arrival after 2 polls: four ticks are enough to get past it and into the arrived state.
        tick(4);
        ASSERT_TRUE(page->isPopArrive());
        ASSERT_TRUE(page->shareTipView());
        int tips = 0;
        // The arrival tip must appear exactly once among the tip view's items, although several
        // polls report the taxi as arrived.
        for (auto& t : page->shareTipView()->itemTexts()) tips += t == "师傅快到了，请到路边等待";
        EXPECT_EQ(tips, 1);
        EXPECT_EQ(played("taxi_arrive") - soundsBefore, background ? 0 : 1);
        auto delivered = plat::Application::shared().deliveredLocalNotifications();
        auto driver = TKGlobalSetting::sharedInstance()->orderStatus()->driver();
        if (background) {
            ASSERT_EQ(delivered.size(), 1u);
            // The background notification's body ends with the driver's company, plate and name,
            // joined by single spaces.
            EXPECT_EQ(delivered[0]->alertBody, "车将到，请到路边等待。" + *driver->company() + " " + *driver->card() +
                                                   " " + *driver->name() + "将为您服务～");
            EXPECT_EQ(delivered[0]->soundName, "taxi_arrive.m4a");
        } else {
            EXPECT_TRUE(delivered.empty());
        }
        auto due = reminders(oid);
        ASSERT_EQ(due.size(), 1u);
        EXPECT_EQ(due[0]->userInfo.value("kLocalNotifierType", 0), 1);
        ASSERT_TRUE(due[0]->fireDate);
        // The boarding reminder is due 1500 seconds, 25 minutes, after the time stored for the
        // order, within one second.
        EXPECT_NEAR(due[0]->fireDate->seconds - TKOrderHelper::strivedTimeForOid(oid)->seconds, 1500, 1);

        // Two more arrived replies must not repeat the sound, the notification or the tip; the
        // share tip may have dropped in the meantime, hence the optional second item.
        tick(2);  // still there: nothing more
        EXPECT_EQ(played("taxi_arrive") - soundsBefore, background ? 0 : 1);
        EXPECT_EQ(page->shareTipView()->itemTexts().size(), 1u + (page->isPopShare() ? 1u : 0u));
        if (background) {
            // Back in the foreground before the next pass, so that the foreground case does not
            // run as if in the background.
            plat::Application::shared().enterForeground();
            TKGlobalSetting::sharedInstance()->setBackGroundRun(false);
        }
        EXPECT_EQ(plat::Application::shared().deliveredLocalNotifications().size(), background ? 1u : 0u);
        stack->popToRootViewAnimated(false);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
    }
}

TEST_F(RealTimeWaitTaxiTest, BoardingFarAsksFirstThenReportsAndOpensTheEvaluation) {
    setConfig(1);
    // Arrival after 100 polls keeps the taxi far away, so boarding asks for confirmation first.
    const std::string oid = takeOrder(100);
    auto page = open();
    ASSERT_TRUE(UiDriver::tapText("我已上车"));
    ASSERT_NE(UiDriver::findByText(TKRealTimeWaitTaxiBottomView::kConfirmMessage), nullptr);
    // Taps made before the box has faded in would not reach its buttons.
    UiDriver::advance(0.2);  // the box takes touches once it has faded in
    ASSERT_TRUE(UiDriver::tapText("还未上车"));
    UiDriver::advance(1.0);  // the box fades out
    settle();
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_TRUE(server.requests("p_setoncar").empty());
    EXPECT_EQ(stack->topOrderViewController(), page);
    // Escape is "还未上车" too.
    ASSERT_TRUE(UiDriver::tapText("我已上车"));
    UiDriver::advance(0.2);
    // Escape closes the box the same way "还未上车" does: no report and no box left.
    EXPECT_TRUE(UiDriver::pressEscape());
    UiDriver::advance(1.0);
    settle();
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_TRUE(server.requests("p_setoncar").empty());

    ASSERT_TRUE(UiDriver::tapText("我已上车"));
    UiDriver::advance(0.2);
    // Only "确认上车" reports boarding, with the order's oid, and then opens the evaluation page.
    ASSERT_TRUE(UiDriver::tapText("确认上车"));
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    ASSERT_EQ(server.requests("p_setoncar").size(), 1u);
    EXPECT_EQ(server.requests("p_setoncar")[0].param("oid"), oid);
    EXPECT_TRUE(std::dynamic_pointer_cast<TKEvaluateDriverViewController>(stack->topOrderViewController()));
    // After boarding, the order's stored status is -1, and the crash record keeps the oid with a
    // wait status of 3.
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), -1);
    auto crash = TKOrderHelper::loadCrashOrder();
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->waitstatus(), 3);
    EXPECT_EQ(crash->oid(), oid);
}

TEST_F(RealTimeWaitTaxiTest, BoardingNearConfirmsAtOnceAndCancelsTheReminder) {
    setConfig(1);
    const std::string oid = takeOrder(2);
    auto page = open();
    // With arrival after 2 polls, four ticks put the taxi within short distance and schedule the
    // reminder.
    tick(4);
    ASSERT_TRUE(page->isShortDistance());
    ASSERT_EQ(reminders(oid).size(), 1u);
    ASSERT_TRUE(UiDriver::tapText("我已上车"));
    EXPECT_FALSE(TKAlertView::isShow()) << "near: no question";
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(server.requests("p_setoncar").size(), 1u);
    // Boarding from near cancels the reminder scheduled at arrival.
    EXPECT_TRUE(reminders(oid).empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<TKEvaluateDriverViewController>(stack->topOrderViewController()));
    EXPECT_EQ(TKOrderHelper::loadCrashOrder()->waitstatus(), 3);
}

TEST_F(RealTimeWaitTaxiTest, NotAboardOpensTheFinishPage) {
    takeOrder(100);
    auto page = open();
    // Saying not aboard opens the finish page without reporting anything to the server.
    ASSERT_TRUE(UiDriver::tapText("我未上车"));
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    EXPECT_TRUE(std::dynamic_pointer_cast<TKFinishOrderViewController>(stack->topOrderViewController()));
    EXPECT_TRUE(server.requests("p_setoncar").empty());
}

// Once the passenger is aboard, or says he is not, an "arrived" reply of a poll under way, landing
// inside the next page's slide or after it, neither reminds of boarding nor plays the sound.
TEST_F(RealTimeWaitTaxiTest, AnArrivalReplyAfterBoardingOrNotAboardIsOver) {
    for (const bool aboard : {true, false}) {
        SCOPED_TRACE(aboard ? "boarded" : "not aboard");
        setConfig(1);
        const std::string oid = takeOrder(100);
        auto page = open();
        // The next status reply is held at the server, so it can be released after the passenger
        // has already left the page.
        server.holdAnswers("p_getorderstatus");
        UiDriver::advance(1.0);
        page->polling();
        // Waits until the server has seen the poll, so the poll was sent while the page was still
        // on top.
        pumpUntil([&] { return statusPolls() > 0; });
        ASSERT_EQ(statusPolls(), 1u);
        if (aboard) {
            ASSERT_TRUE(UiDriver::tapText("我已上车"));
            UiDriver::advance(0.2);
            ASSERT_TRUE(UiDriver::tapText("确认上车"));
        } else {
            ASSERT_TRUE(UiDriver::tapText("我未上车"));
        }
        // The held reply is released only after the order has been switched to arrived on the
        // server, so the late answer says "arrived".
        server.withWorld([&](tuka::dev::World& w) { w.orders[oid].status = tuka::dev::Order::kArrived; });
        server.releaseHeld("p_getorderstatus");
        // The reply lands first just after the release, then 0.1 s in, still inside the next
        // page's slide, then after it; two ticks follow.
        settle();
        UiDriver::advance(0.1);
        settle();
        UiDriver::advance(0.2);
        tick(2);
        EXPECT_NE(stack->topOrderViewController(), page);
        EXPECT_FALSE(page->isPopArrive());
        EXPECT_EQ(played("taxi_arrive"), 0);
        EXPECT_TRUE(reminders(oid).empty());
        // Lifts the hold so that the next pass's polls are answered.
        server.clearScript("p_getorderstatus");
        stack->popToRootViewAnimated(false);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
    }
}

// Ending the order on "我未上车" goes home for good: a poll sent before, answering "arrived"
// inside the way home's slide or after it, and ticks there, bring nothing of the order back,
// nor replace the order sent again in its place.
TEST_F(RealTimeWaitTaxiTest, AnEndedOrderStaysOverWhateverComesDuringTheWayHome) {
    // Adds to the first two shared endings one that presses "马上重发" and is expected to send the
    // order again.
    const Ending endings[] = {kEndings[0], kEndings[1], {"no show, sent again", 1, nullptr, "马上重发", true}};
    auto setting = TKGlobalSetting::sharedInstance();
    for (const auto& e : endings) {
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(std::string(e.what) + (inside ? ", lands inside the slide" : ", lands after it"));
            setConfig(1);
            const std::string oid = takeOrder(100);
            auto page = open();
            ASSERT_NO_FATAL_FAILURE(endTheOrderWithAPollHeld(page, e));
            // Polls and current oid are taken right after the ending, so anything the late reply
            // or the ticks add shows up in the checks below.
            const auto polls = statusPolls();
            const auto current = setting->getOrderOid();
            landThePollOnTheWayHome(oid, inside);
            tick(2);
            EXPECT_FALSE(page->isPopArrive());
            expectTheOrderOver(oid, polls);
            EXPECT_EQ(server.requests("p_neworder").size(), e.sendsAgain ? 1u : 0u);
            // The late "arrived" reply must not bring back the old oid, nor replace the new one
            // that was sent again.
            EXPECT_EQ(setting->getOrderOid(), current);
            // The oid changes exactly when the ending sends the order again.
            EXPECT_EQ(current != oid, e.sendsAgain);
            server.clearScript("p_getorderstatus");
        }
    }
}

TEST_F(RealTimeWaitTaxiTest, ThePhotoOpensTheDriverPageAndTheCardComesBackWithoutDropping) {
    setConfig(1);
    takeOrder(100);
    auto page = open();
    auto driver = TKGlobalSetting::sharedInstance()->orderStatus()->driver();
    // A tap on the card's photo opens the driver's page for that driver and takes the card down.
    page->driverInfoView()->headClick();
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    auto driverPage = std::dynamic_pointer_cast<TKDriverController>(stack->topOrderViewController());
    ASSERT_TRUE(driverPage);
    EXPECT_EQ(driverPage->driverID(), driver->did());
    EXPECT_FALSE(page->driverInfoView());
    const std::size_t polls = statusPolls();
    tick(3);  // the driver page takes no ticks
    EXPECT_EQ(statusPolls(), polls);

    // Leaving, the page logged the card it took down and where it stood.
    auto logger = OVLoger::GetInstance();
    // Flushed first, so that today's log file holds the lines written when the page was covered.
    logger->flushLogs();
    const auto path = logger->getFileNameByAddingDays(0);
    ASSERT_TRUE(path);
    const std::string log = plat::file::readText(*path).value_or("");
    EXPECT_NE(log.find("self.driverInfoView=TKDriverInfoView"), std::string::npos);
    EXPECT_NE(log.find("self.driverInfoView superview=View"), std::string::npos);

    stack->popViewControllerAnimated(true);
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    // Coming back builds the card again in the same place and sends one more poll.
    ASSERT_TRUE(page->driverInfoView());
    EXPECT_EQ(page->driverInfoView()->frame(), (plat::Rect{0, 64, 320, 80}));
    EXPECT_EQ(statusPolls(), polls + 1);  // polls again on appearing
}

// Appearing sets up the share kit once, and every appearance gives the kit its key again.
TEST_F(RealTimeWaitTaxiTest, AppearingSetsUpTheShareKit) {
    takeOrder(1000);
    auto& kit = plat::SocialShare::shared();
    // No key before the page has ever appeared.
    ASSERT_FALSE(kit.appKey());
    auto page = open();
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->hasSetUmengAppKey());
    EXPECT_EQ(kit.appKey(), std::optional<std::string>(TKShareHelper::umengAppKey()));
    EXPECT_TRUE(kit.isSsoEnabled("sina"));

    // Clearing the kit stands for losing the key while the page stays open.
    kit.reset();  // the key lost meanwhile
    page->driverInfoView()->headClick();
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    stack->popViewControllerAnimated(true);
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(kit.appKey(), std::optional<std::string>(TKShareHelper::umengAppKey()));
    // After the reset, the next appearance makes a single setAppKey call and sets nothing else up
    // again.
    EXPECT_EQ(kit.calls(), std::vector<std::string>{"setAppKey"});
}

// A bottom panel built again on a later appearance comes in under an open share bar and its
// dimming layer (docs/example-wait-taxi-share.png, with TUKA_DOCS_DIR set).
TEST_F(RealTimeWaitTaxiTest, AnOpenShareBarStaysAboveTheRebuiltPanel) {
    takeOrder(1000);
    auto page = open();
    // 4.5 s: the share tip has dropped down and finished bouncing, so its button can be tapped.
    UiDriver::advance(4.5);
    auto items = page->shareTipView()->items();
    ASSERT_EQ(items.size(), 1u);
    UiDriver::tap(*items[0]->shareButton());
    UiDriver::advance(0.5);
    ASSERT_TRUE(page->shareMenuView() && UiDriver::isShown(*page->shareBackground()));
    auto firstPanel = page->bottomView();

    // Covered by another page meanwhile (the driver's, opened from the map's bubble).
    page->driverInfoView()->headClick();
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    stack->popViewControllerAnimated(true);
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    auto panel = page->bottomView();
    ASSERT_TRUE(panel && panel != firstPanel);
    const auto& order = host->subviews();
    // Index among the host's subviews; a lower index is drawn below.
    const auto at = [&](const plat::ViewPtr& v) { return std::find(order.begin(), order.end(), v) - order.begin(); };
    // The rebuilt panel must lie below the dimming layer, which must lie below the share bar.
    EXPECT_LT(at(panel), at(page->shareBackground()));
    EXPECT_LT(at(page->shareBackground()), at(page->shareMenuView()));

    UiDriver::finishDownloads();
    UiDriver::layout();
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // Writes to the test root unless `TUKA_DOCS_DIR` is set and not empty.
    const std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(plat::render::renderScreen(2), dir + "/example-wait-taxi-share.png"));
}

TEST_F(RealTimeWaitTaxiTest, StatusRepliesWithoutAPositionLeaveTheDistanceAlone) {
    setConfig(1);
    takeOrder(100);
    auto page = open();
    // A reply with status 2 but no position must neither show arrival nor store a distance.
    server.setReply("p_getorderstatus", {{"errno", 0}, {"status", 2}});
    tick();
    EXPECT_FALSE(page->isPopArrive()) << "status 2 without a distance shows nothing";
    EXPECT_FALSE(storedDistance());
    // A body that is not JSON changes nothing; the driver already stored stays.
    server.setRawBody("p_getorderstatus", "<html>busy</html>");
    tick();
    EXPECT_FALSE(page->isPopArrive());
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->orderStatus()->driver()) << "the driver stays";
    // Status 2 with a distance of 0.5 shows arrival but not short distance.
    server.setReply("p_getorderstatus",
                    {{"errno", 0}, {"status", 2}, {"pos", {{"lat", 39.91}, {"lng", 116.4}, {"distance", "0.5"}, {"time", "2"}}}});
    tick();
    EXPECT_TRUE(page->isPopArrive()) << "status 2 with a far distance";
    EXPECT_FALSE(page->isShortDistance());
}

TEST_F(RealTimeWaitTaxiTest, ShareTipDropsAfterThreeSecondsAndRetractsAfterTenMinutes) {
    takeOrder(1000);
    auto page = open();
    // The share content is asked for once, during the appearance.
    ASSERT_EQ(server.requests("p_snsconfig").size(), 1u);
    ASSERT_TRUE(page->snsContentModel());
    // The tip has not dropped at 2.5 s but has at 3.5 s, so it drops at about three seconds.
    UiDriver::advance(2.5);
    EXPECT_FALSE(page->isPopShare());
    UiDriver::advance(1.0);
    ASSERT_TRUE(page->isPopShare());
    ASSERT_TRUE(page->shareTipView());
    EXPECT_FALSE(page->shareTipView()->isHidden());
    EXPECT_EQ(page->shareTipView()->itemTexts().size(), 1u);
    UiDriver::advance(1.0);
    EXPECT_TRUE(page->shareTipView()->opened());
    // Another second opens the tip; it closes again once the retract delay has passed.
    UiDriver::advance(TKRealTimeWaitTaxiViewController::kTipRetractDelay);
    EXPECT_FALSE(page->shareTipView()->opened());
}

// The share content is asked once per page: not again when the passenger comes back from the
// finish page ("我未上车", then back), unless the first request went with the dropped client
// before its answer came.
TEST_F(RealTimeWaitTaxiTest, TheShareContentIsAskedOncePerPage) {
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered before leaving" : "left before the answer");
        // The request log is cleared per pass so that the snsconfig counts belong to this pass.
        server.clearRequests();
        takeOrder(1000);
        std::shared_ptr<TKRealTimeWaitTaxiViewController> page;
        if (answered) {
            page = open();
        } else {
            // The request held at the server while the passenger leaves: no waiting for it.
            server.holdAnswers("p_snsconfig");
            page = TKRealTimeWaitTaxiViewController::create(host, {});
            stack->pushViewController(page, true, home);
            UiDriver::advance(TKNavigationBar::kAnimationDuration);
            // Open's settle is skipped here: that would wait for the held answer.
            ASSERT_TRUE(pumpUntil([&] { return !server.requests("p_snsconfig").empty(); }));
        }
        ASSERT_EQ(server.requests("p_snsconfig").size(), 1u);
        ASSERT_TRUE(UiDriver::tapText("我未上车"));
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        // The held answer is released while the finish page is on top, and the hold is then lifted
        // for later requests.
        server.releaseHeld("p_snsconfig");
        server.clearScript("p_snsconfig");
        settle();
        stack->popViewControllerAnimated(true);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
        ASSERT_EQ(stack->topOrderViewController(), page);
        // The page asks again only when it left before the first answer came, and it has content
        // either way.
        EXPECT_EQ(server.requests("p_snsconfig").size(), answered ? 1u : 2u);
        EXPECT_TRUE(page->snsContentModel());
        stack->popToRootViewAnimated(false);
        settle();
    }
}

// The tip's item by the server's kind: the share button opens one share bar over a dimmed
// screen, the activity picture the activity page; a refused content falls back to the built-in
// one; an unknown kind drops an empty panel that still counts as shown.
TEST_F(RealTimeWaitTaxiTest, TheShareTipItemFollowsTheContentKind) {
    // `shareItem` is the content kind the server sends, with -1 for a refused content; `texts` are
    // the items' texts expected in the tip.
    struct Case {
        const char* what;
        int shareItem;
        std::vector<std::string> texts;
    } cases[] = {
        {"share text", 0, {"我在用途卡打车"}},
        {"activity picture", 1, {""}},
        {"unknown kind", 2, {}},
        {"refused", -1, {kTKDefaultWbShareTitle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tuka::dev::OrderPlan plan;
        plan.takeAtPoll = 1;
        plan.arriveAfterPolls = 1000;
        plan.shareItem = c.shareItem;
        WaitTaxiTest::takeOrder(plan);
        // Inside a navigation controller, which presents the activity page.
        auto nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
        window->setRootViewController(nav);
        window->addSubview(host);  // over the controller's view
        auto page = TKRealTimeWaitTaxiViewController::create(host, nav);
        stack->pushViewController(page, true, home);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
        UiDriver::advance(4.5);  // dropped down, the bounce over
        ASSERT_TRUE(page->isPopShare());
        ASSERT_TRUE(page->shareTipView());
        EXPECT_EQ(page->shareTipView()->itemTexts(), c.texts);
        auto items = page->shareTipView()->items();
        if (c.shareItem == 0 || c.shareItem == -1) {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0]->shareButton()->title(plat::control::Normal),
                      std::optional<std::string>(c.shareItem == 0 ? "告诉朋友" : "马上分享"));
            UiDriver::tap(*items[0]->shareButton());
            UiDriver::advance(0.5);
            auto bar = page->shareMenuView();
            ASSERT_NE(bar, nullptr);
            // The bar is 105 points high and sits at the bottom of the 568-point screen, at y 463.
            EXPECT_EQ(bar->frame(), plat::Rect(0, 568 - 105, 320, 105));
            EXPECT_TRUE(UiDriver::isShown(*page->shareBackground()));
            UiDriver::tap(*page->shareBackground());
            UiDriver::advance(0.5);
            EXPECT_FALSE(UiDriver::isShown(*page->shareBackground()));
            // A tap on the dimming layer hides it and moves the bar down to y 568, just off the
            // screen.
            EXPECT_EQ(bar->frame().y(), 568);
            UiDriver::tap(*items[0]->shareButton());
            UiDriver::advance(0.5);
            // Opening again reuses the same bar instead of building a second one.
            EXPECT_EQ(page->shareMenuView(), bar);
            // The chat app's moments, with the built-in texts and the content's activity.
            UiDriver::tap(*bar->wechatBtn());
            UiDriver::advance(0.5);
            // The chat app's answer is set before the action sheet is answered; choice 1 shares to
            // it.
            plat::SdkAnswers::shared().set("chatapp.share", {"back"});
            ASSERT_NE(UiDriver::actionSheet(), nullptr);
            EXPECT_EQ(UiDriver::actionSheet()->title(), "分享到微信");
            UiDriver::answerActionSheet(1);
            UiDriver::advance(0.1);
            const auto& shared = plat::SocialShare::shared().shareData();
            EXPECT_EQ(shared.title, kTKDefaultWeixinShareTitle);
            EXPECT_EQ(shared.webpageUrl, TKDefaultSharePageUrl());
            // The content's activity id, "1001", is stored only for the share-text kind; the
            // refused case keeps none.
            EXPECT_EQ(TKGlobalSetting::sharedInstance()->activityId(),
                      c.shareItem == 0 ? std::optional<std::string>("1001") : std::nullopt);
        } else if (c.shareItem == 1) {
            ASSERT_EQ(items.size(), 1u);
            // The activity picture item is 89.5 points high.
            EXPECT_EQ(items[0]->frame().height(), 89.5f);
            UiDriver::tap(*items[0]->activityImageView());
            UiDriver::advance(0.5);
            auto presented = std::dynamic_pointer_cast<plat::NavigationController>(nav->presentedViewController());
            ASSERT_NE(presented, nullptr);
            auto activity = std::dynamic_pointer_cast<TKActionViewController>(presented->topViewController());
            ASSERT_NE(activity, nullptr);
            // The activity page opens presented inside a navigation controller, titled "途卡活动",
            // with a content URL.
            EXPECT_TRUE(activity->isPrensent());
            EXPECT_EQ(activity->navTitle(), std::optional<std::string>("途卡活动"));
            EXPECT_TRUE(activity->contentUrlString());
        } else {
            // The unknown kind still shows the tip, but with no items.
            EXPECT_TRUE(items.empty());
        }
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
    }
}

// The share bar's microblog buttons: signed in, the compose screen at once with the share
// content; otherwise the login first, then the friends; a refused login ends with the kit's
// error text and no compose screen.
TEST_F(RealTimeWaitTaxiTest, MicroblogSharesOpenTheComposeScreenWithTheContent) {
    // `login` is the answer the kit gives to a sign-in, with null meaning signed in before the
    // page opened; `opens` says whether the compose screen must appear.
    struct Case {
        const char* what;
        bool sina;
        const char* login;  // null: signed in before
        bool opens;
    } cases[] = {
        {"a sign-in left", false, "cancel", false},
        {"Tencent Weibo after a sign-in", false, "allow", true},
        {"Sina Weibo after a sign-in", true, "allow", true},
        {"Sina Weibo signed in before", true, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The kit is reset so that no sign-in or shared data carries over from the case before.
        plat::SocialShare::shared().reset();
        const std::string name = c.sina ? "sina" : "tencent";
        if (!c.login) {
            plat::SdkAnswers::shared().set("microblog.login", {"allow"});
            // Signs in with an "allow" answer before the page exists, for the case signed in
            // before.
            plat::SocialShare::shared().login(name, {});
            settle();
        } else {
            plat::SdkAnswers::shared().set("microblog.login", {c.login});
        }
        tuka::dev::OrderPlan plan;
        plan.takeAtPoll = 1;
        plan.arriveAfterPolls = 1000;
        plan.shareItem = 0;
        WaitTaxiTest::takeOrder(plan);
        auto nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
        window->setRootViewController(nav);
        window->addSubview(host);
        auto page = TKRealTimeWaitTaxiViewController::create(host, nav);
        stack->pushViewController(page, true, home);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
        UiDriver::advance(4.5);
        auto items = page->shareTipView()->items();
        ASSERT_EQ(items.size(), 1u);
        UiDriver::tap(*items[0]->shareButton());
        UiDriver::advance(0.5);
        // The Sina button for the Sina cases, the Tencent button otherwise.
        UiDriver::tap(c.sina ? *page->shareMenuView()->weiboBtn() : *page->shareMenuView()->tecentBtn());
        settle();
        UiDriver::advance(0.5);
        // After a microblog tap the dimming layer is gone, and no progress indicator stays on the
        // host, whatever the sign-in did.
        EXPECT_FALSE(UiDriver::isShown(*page->shareBackground()));
        auto presented = std::dynamic_pointer_cast<plat::NavigationController>(nav->presentedViewController());
        auto compose = presented ? std::dynamic_pointer_cast<TKSendWbViewController>(presented->topViewController())
                                 : nullptr;
        ASSERT_EQ(compose != nullptr, c.opens);
        EXPECT_EQ(plat::ProgressHUD::forView(host), nullptr);
        if (c.login) {
            EXPECT_EQ(plat::SocialShare::shared().loginPresenter(), nav);  // signed in from the page's controller
        }
        if (compose) {
            EXPECT_EQ(compose->typeOfSNS(), name);
            // The compose screen carries the network's name, the share content's detail text and
            // the activity id "1001".
            EXPECT_EQ(compose->content(), page->snsContentModel()->detail().value_or(""));
            EXPECT_EQ(compose->activityId(), std::optional<std::string>("1001"));
            nav->dismissViewController(false);
        } else {
            auto box = TKAlertView::current();
            ASSERT_TRUE(box && TKAlertView::isShow());
            // A refused sign-in leaves an alert with the kit's error text; closing it keeps the
            // next case free of it.
            box->cancelClicked(*plat::Button::create());
        }
        UiDriver::runUntilIdle();
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
    }
}

// Written to docs/example-wait-taxi.png (with TUKA_DOCS_DIR set) for a person to look at.
TEST_F(RealTimeWaitTaxiTest, ExampleWaitTaxiScreen) {
    setConfig(1);
    // Arrival after 8 polls keeps the taxi on its way for the two ticks below.
    takeOrder(8);
    auto page = open();
    tick(2);  // on its way, before the share tip drops down
    UiDriver::advance(0.5);  // the taxi's bubble pops
    UiDriver::finishDownloads();
    UiDriver::layout();
    // Rendered at scale 2, once downloads and layout are done, so that images and positions are
    // final in the picture.
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-wait-taxi.png"));
}

}  // namespace
}  // namespace tuka::test

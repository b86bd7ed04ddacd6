// Raising the tip and cancelling while the order waits for a driver, against the dev server.
#include "Classes/WaitResponseModules/TKWaitResponseViewController.h"

#include <gtest/gtest.h>

#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "WaitPageFixture.h"
#include "platform/net/Reachability.h"

namespace {

using tuka::test::UiDriver;
using tuka::test::WaitPageTest;
using Lines = std::vector<std::string>;

// The panel's y while the confirm button shows; with the button hidden the panel sits
// kConfirmButtonHeight lower, which is how the frame checks below tell the two states apart.
constexpr float kShownY = 568 - 140;

// The confirm button shows only while the selected index differs from the one already sent.
// Pressing send on the sent index makes no p_changetip request and leaves no HUD.
TEST_F(WaitPageTest, ConfirmButtonFollowsTheTipAndAnUnchangedTipSendsNothing) {
    auto panel = page->tipView();
    ASSERT_TRUE(panel);
    EXPECT_EQ(page->innerCurrentSelectIndex(), 1);  // 5 yuan, the tip sent
    EXPECT_EQ(panel->disableMaxIndex(), 1);
    // At first the selected index equals the sent one (1), so the button is hidden and the panel
    // is pushed down by the button's height.
    EXPECT_FLOAT_EQ(panel->frame().origin.y, kShownY + TKWaitResponseViewController::kConfirmButtonHeight);

    // Index 2 differs from the sent 1, so the button comes up. The frame is read only after
    // advancing 0.3 seconds, so the panel has reached kShownY.
    page->tipViewChangedTip(*panel, 2);
    advance(0.3);
    EXPECT_TRUE(page->showConfirmButton());
    EXPECT_FLOAT_EQ(panel->frame().origin.y, kShownY);
    // Going back to the sent index hides the button again, and the panel returns to kShownY plus
    // the button height.
    page->tipViewChangedTip(*panel, 1);
    advance(0.3);
    EXPECT_FALSE(page->showConfirmButton());
    EXPECT_FLOAT_EQ(panel->frame().origin.y, kShownY + TKWaitResponseViewController::kConfirmButtonHeight);

    // The index sent is the one already on the order, so the page does nothing: no request, no HUD
    // to remove.
    page->tipViewSenderClicked(*panel, 1);
    settle();
    EXPECT_TRUE(server.requests("p_changetip").empty());
    EXPECT_EQ(page->progressHUD(), nullptr);

    // A tip that is not among the city's amounts sets no floor at the next appearance.
    restartWait();
    // A fresh page is built so that setCurrentTip runs before the push, as it does when the page
    // is first shown.
    stack->popToRootViewAnimated(false);
    page = TKRealTimeWaitResponseViewController::create(host, nav);
    page->setCurrentTip(7);
    // 7 matches none of the city's amounts, so the lookup yields -1 rather than a nearest index.
    EXPECT_EQ(page->innerCurrentSelectIndex(), -1);
    stack->pushViewController(page, true, root);
    advance(0.3);
    // With no matching index, the panel disables nothing below index 0.
    EXPECT_EQ(page->tipView()->disableMaxIndex(), 0);
}

// Each case restarts the wait, lets its script shape the server's reply, then selects index 2 and
// presses send. Index 2 goes out as tip "10", where index 1 was the 5 yuan sent.
TEST_F(WaitPageTest, RaisingTheTipAcceptedRefusedOrTakenFirst) {
    enum Outcome { kRaised, kAlert, kTakenFirst, kSilent };
    struct Case {
        const char* name;
        std::function<void()> script;
        Outcome outcome;
        // Which kind of text applies depends on the outcome: a toast for kRaised, the alert's
        // message for kAlert, the home page's message for kTakenFirst.
        std::string text;  // toast, alert message or the home page's message
    };
    const std::vector<Case> cases = {
        {"accepted", [] {}, kRaised, "加小费成功"},
        {"refused", [this] { server.setErrno("p_changetip", 1004, "订单状态不允许加价"); }, kAlert, "订单状态不允许加价"},
        {"not json", [this] { server.setRawBody("p_changetip", "<html>"); }, kAlert, "联网失败"},
        {"taken first", [this] { takeOrderOnServer(); }, kTakenFirst, "师傅接的是你本次加价前的订单~"},
        {"taken first, no message",
         [this] { server.setReply("p_changetip", scriptedReply(1002, "", true)); }, kTakenFirst,
         TKWaitResponseViewController::kTakenBeforeRaiseText},
        {"1002 without a driver", [this] { server.setReply("p_changetip", scriptedReply(1002, "已被抢", false)); },
         kAlert, "已被抢"},
        {"1003 is no sign of a driver", [this] { server.setReply("p_changetip", scriptedReply(1003, "订单已结束", true)); },
         kAlert, "订单已结束"},
        {"transport failure", [] { cutTheNetwork(); }, kSilent, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartWait();
        c.script();
        auto panel = page->tipView();
        page->tipViewChangedTip(*panel, 2);
        page->tipViewSenderClicked(*panel, 2);
        EXPECT_EQ(UiDriver::hudText(), "努力加小费中~");
        settle();
        // After a transport failure nothing reaches the dev server, so there is no request to
        // count.
        if (c.outcome != kSilent) {
            ASSERT_EQ(server.requests("p_changetip").size(), 1u);
            EXPECT_EQ(server.requests("p_changetip")[0].param("tip"), "10");
        }
        EXPECT_EQ(page->progressHUD(), nullptr);
        // The tip the dev server holds for the order, read from its world so it can be compared
        // with the client's own setting.
        const int serverTip = [this] {
            int tip = 0;
            server.withWorld([&](tuka::dev::World& world) { tip = world.orders[oid].tip; });
            return tip;
        }();
        switch (c.outcome) {
        case kRaised:
            EXPECT_EQ(plat::Analytics::shared().events(), Lines{"wr_change_tip"});
            EXPECT_EQ(toasts(), Lines{c.text});
            EXPECT_EQ(serverTip, 10);
            EXPECT_EQ(page->innerCurrentSelectIndex(), 2);
            EXPECT_EQ(panel->disableMaxIndex(), 2);
            EXPECT_EQ(setting->tip(), 10);
            EXPECT_FALSE(page->showConfirmButton());
            break;
        // An alert, once closed, must leave the same state as a silent failure, so kAlert falls
        // through to kSilent's checks.
        case kAlert:
            EXPECT_NE(UiDriver::findByText(c.text), nullptr);
            EXPECT_TRUE(TKAlertView::isShow());
            closeAlert();
            [[fallthrough]];
        case kSilent:
            EXPECT_FALSE(TKAlertView::isShow());
            EXPECT_TRUE(toasts().empty());
            // On failure the index stays at the sent 1 and the stored tip at 5, while the button
            // stays up for another try.
            EXPECT_EQ(page->innerCurrentSelectIndex(), 1);
            EXPECT_EQ(setting->tip(), 5);
            EXPECT_TRUE(page->showConfirmButton());  // the passenger may press again
            EXPECT_EQ(stack->topOrderViewController(), page);
            break;
        // A 1002 reply carrying a driver counts as taken first, and an empty message falls back to
        // kTakenBeforeRaiseText. A 1002 without a driver, or a 1003, gives an alert instead.
        case kTakenFirst:
            EXPECT_EQ(home->messages, Lines{c.text});
            ASSERT_TRUE(setting->orderStatus());
            EXPECT_EQ(setting->orderStatus()->status(), 1);
            EXPECT_TRUE(setting->orderStatus()->driver());
            EXPECT_TRUE(top<TKRealTimeWaitTaxiViewController>());
            EXPECT_EQ(setting->tip(), 5);
            break;
        }
    }
}

// Cancelling first asks for confirmation. The reply then either returns home, raises an alert,
// moves to the waiting-taxi page, or, after a transport failure, shows a toast.
TEST_F(WaitPageTest, CancellingAcceptedRefusedOrTakenFirst) {
    enum Outcome { kCancelled, kAlert, kTakenFirst, kToast };
    struct Case {
        const char* name;
        std::function<void()> script;
        Outcome outcome;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"accepted", [] {}, kCancelled, "取消订单成功"},
        {"refused", [this] { server.setErrno("p_cancelorder", 1004, "暂时无法取消"); }, kAlert, "暂时无法取消"},
        {"taken first (1002)", [this] { server.setReply("p_cancelorder", scriptedReply(1002, "", true)); },
         kTakenFirst, TKWaitResponseViewController::kTakenBeforeCancelText},
        {"taken first (1003)", [this] { server.setReply("p_cancelorder", scriptedReply(1003, "司机已抢单", true)); },
         kTakenFirst, "司机已抢单"},
        {"1002 without a driver", [this] { server.setReply("p_cancelorder", scriptedReply(1002, "取消失败了", false)); },
         kAlert, "取消失败了"},
        {"not json", [this] { server.setRawBody("p_cancelorder", "<html>"); }, kAlert, "联网失败"},
        {"transport failure", [] { cutTheNetwork(); }, kToast, "取消失败"},
    };
    // Counts kBackToRoot notifications across all cases. Only an accepted cancel should post one.
    int backToRoot = 0;
    auto observer = plat::NotificationCenter::defaultCenter().addObserver("kBackToRoot", [&](auto&) { ++backToRoot; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartWait();
        // The counter and the last order id are reset for each case, so kCancelled can see the id
        // cleared and kAlert can see it kept.
        backToRoot = 0;
        setting->saveLastOrderId(oid, 0);
        c.script();
        ASSERT_TRUE(UiDriver::tapText("取消订单"));
        advance(0.3);
        EXPECT_NE(UiDriver::findByText("确定要取消订单？"), nullptr);
        // The answer waits at the server until the indicator has been looked at.
        if (c.outcome != kToast) server.holdReplies("p_cancelorder");
        ASSERT_TRUE(UiDriver::tapText("确定取消"));
        // runDue lets the closing alert hand over, and the HUD appears only after that.
        plat::RunLoop::main().runDue();  // the indicator comes once the alert has closed
        if (c.outcome != kToast) {
            ASSERT_TRUE(page->progressHUD());
            EXPECT_EQ(page->progressHUD()->labelText(), "订单状态更新中");
            // On the page, not on the alert's window, which has closed.
            EXPECT_EQ(page->progressHUD()->superview(), nav->view());
            server.releaseHeld("p_cancelorder");
        }
        settle();
        // Advancing one second lets any toast and the pop's slide finish before the outcome is
        // checked.
        advance(1);
        if (c.outcome != kToast) {
            ASSERT_EQ(server.requests("p_cancelorder").size(), 1u);
            // The cancel is sent with type "1" and the session token.
            EXPECT_EQ(server.requests("p_cancelorder")[0].param("type"), "1");
            EXPECT_EQ(server.requests("p_cancelorder")[0].param("token"), token);
        }
        EXPECT_EQ(page->progressHUD(), nullptr);
        switch (c.outcome) {
        case kCancelled:
            EXPECT_EQ(toasts(), Lines{c.text});
            EXPECT_EQ(backToRoot, 1);
            EXPECT_TRUE(stack->isRootViewController());
            EXPECT_FALSE(setting->lastOrderId());
            server.withWorld([&](tuka::dev::World& world) {
                EXPECT_EQ(world.orders[oid].status, tuka::dev::Order::kEnded);
            });
            {
                // Off the stack, nothing keeps the page: its panel, alert, HUD and
                // observers hold it weakly.
                std::weak_ptr<TKRealTimeWaitResponseViewController> gone = page;
                // Dropping the fixture's reference should be enough to free the page once it is
                // off the stack, and the weak pointer detects any leftover strong holder.
                page.reset();
                advance(1);
                EXPECT_TRUE(gone.expired());
            }
            break;
        case kAlert:
            EXPECT_NE(UiDriver::findByText(c.text), nullptr);
            closeAlert();
            EXPECT_EQ(stack->topOrderViewController(), page);
            EXPECT_EQ(backToRoot, 0);
            EXPECT_TRUE(setting->lastOrderId());
            break;
        case kTakenFirst:
            EXPECT_EQ(home->messages, Lines{c.text});
            EXPECT_EQ(setting->orderStatus()->status(), 1);
            EXPECT_TRUE(top<TKRealTimeWaitTaxiViewController>());
            EXPECT_EQ(backToRoot, 0);
            break;
        case kToast:
            EXPECT_EQ(toasts(), Lines{c.text});
            EXPECT_EQ(stack->topOrderViewController(), page);
            break;
        }
    }
}

// An accepted cancel ends the order: a poll under way whose reply comes after it, and ticks
// inside the pop's slide and after it, bring nothing back.
TEST_F(WaitPageTest, AcceptedCancelEndsTheOrderWhateverComesDuringTheSlide) {
    configure(1);
    // The same cancel is run twice: once with only ticks around it, once with a poll already out
    // whose answer is held.
    for (const bool pollUnderWay : {false, true}) {
        SCOPED_TRACE(pollUnderWay ? "a poll under way" : "ticks only");
        restartWait();
        setting->saveLastOrderId(oid, 0);
        // The poll answer is held, and one tick after a second puts a poll on the wire. The loop
        // pumps until the server has recorded it, so the cancel surely overlaps it.
        if (pollUnderWay) {
            server.holdAnswers("p_getorderstatus");
            advance(1);
            tickNow();
            ASSERT_TRUE(tuka::test::pumpUntil([this] { return !server.requests("p_getorderstatus").empty(); }));
        }
        cancelConfirmed();
        // The count is taken after the cancel, so any later poll, from a tick inside or after the
        // slide, would show up in the final comparison.
        const auto polls = server.requests("p_getorderstatus").size();
        server.releaseHeld("p_getorderstatus");
        settle();
        advance(0.1);
        // Ticking 0.1 seconds after the release falls inside the pop's slide. The following 0.2
        // seconds and three ticks come after it.
        tickNow();  // inside the slide
        settle();
        advance(0.2);
        tick(3);
        EXPECT_EQ(server.requests("p_getorderstatus").size(), polls);
        expectNothingOfTheOrderKept();
    }
}

// The cancel ends the order at the server at once, but its answer comes after that of a poll
// sent just before it, which already says the order is over (status 4). While the cancel is
// under way the page neither polls nor acts on a status: its answer alone decides. Accepted:
// home, with nothing of the order left for a restart; refused: waiting and polling again.
TEST_F(WaitPageTest, CancelAnsweredAfterAPollsReplyDecidesAlone) {
    configure(1);
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        restartWait();
        setting->saveLastOrderId(oid, 0);
        if (!accepted) server.setErrno("p_cancelorder", 1004, "暂时无法取消");
        // Both replies are held so their order can be forced: the poll is answered first, and the
        // cancel's reply comes last.
        server.holdAnswers("p_getorderstatus");
        server.holdReplies("p_cancelorder");
        advance(1);
        tickNow();
        ASSERT_TRUE(tuka::test::pumpUntil([this] { return server.requests("p_getorderstatus").size() == 1; }));
        ASSERT_TRUE(UiDriver::tapText("取消订单"));
        advance(0.3);
        ASSERT_TRUE(UiDriver::tapText("确定取消"));
        ASSERT_TRUE(tuka::test::pumpUntil([this] { return server.requests("p_cancelorder").size() == 1; }));
        if (accepted) {
            // When accepted, the dev server ends the order as soon as it receives the cancel,
            // before any reply is released.
            ASSERT_TRUE(tuka::test::pumpUntil([this] { return orderEndedOnServer(); }));
        }
        server.releaseHeld("p_getorderstatus");
        // One held item is left, the cancel's reply.
        ASSERT_TRUE(handledAllBut(1));  // the poll's answer, the cancel's still held
        // Three ticks while the cancel is pending must send no new poll: the count stays 1, the
        // HUD stays, and no order status is stored.
        for (int i = 0; i < 3; ++i) {
            advance(1);
            tickNow();
        }
        advance(1);
        EXPECT_EQ(stack->topOrderViewController(), page);
        EXPECT_EQ(UiDriver::hudText(), "订单状态更新中");
        EXPECT_FALSE(setting->orderStatus());
        EXPECT_EQ(server.requests("p_getorderstatus").size(), 1u);

        server.releaseHeld("p_cancelorder");
        settle();
        advance(1);
        if (accepted) {
            EXPECT_EQ(toasts(), Lines{"取消订单成功"});
            tick(3);
            expectNothingOfTheOrderKept();
            EXPECT_EQ(server.requests("p_getorderstatus").size(), 1u);
        } else {
            EXPECT_NE(UiDriver::findByText("暂时无法取消"), nullptr);
            closeAlert();
            EXPECT_EQ(stack->topOrderViewController(), page);
            EXPECT_EQ(page->progressHUD(), nullptr);
            // Once refused, polling resumes: two ticks add two polls to the earlier one, 1 + 2 =
            // 3.
            tick(2);
            EXPECT_EQ(server.requests("p_getorderstatus").size(), 3u);
        }
    }
}

// Three cancel attempts each log wr_order_cancel, but none reaches the server: "不取消", Escape, and
// a confirm made after another page was pushed over this one.
TEST_F(WaitPageTest, CancelSendsNothingWhenNotConfirmedOrNoLongerOnTop) {
    ASSERT_TRUE(UiDriver::tapText("取消订单"));
    advance(0.3);
    ASSERT_TRUE(UiDriver::tapText("不取消"));
    advance(1);
    EXPECT_FALSE(TKAlertView::isShow());
    // Escape is "不取消" too.
    ASSERT_TRUE(UiDriver::tapText("取消订单"));
    advance(0.3);
    EXPECT_TRUE(UiDriver::pressEscape());
    advance(1);
    EXPECT_FALSE(TKAlertView::isShow());

    ASSERT_TRUE(UiDriver::tapText("取消订单"));
    advance(0.3);
    // With another controller above the page, the page is no longer on top when "确定取消" is tapped,
    // so the confirm sends nothing.
    stack->pushViewController2(TKOrderViewController::create(host, nav), false, page);
    ASSERT_TRUE(UiDriver::tapText("确定取消"));
    settle();
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_TRUE(server.requests("p_cancelorder").empty());
    EXPECT_EQ(plat::Analytics::shared().events(), (Lines{"wr_order_cancel", "wr_order_cancel", "wr_order_cancel"}));
}

// The HUD of the final phase follows the network; before it a change touches nothing.
TEST_F(WaitPageTest, FinalPhaseHudTextFollowsReachability) {
    // The override starts on WiFi so that the later switch to NotReachable is a real change the
    // notifier reports.
    plat::Reachability::setOverride(plat::ReachableViaWiFi);
    auto monitor = plat::Reachability::reachabilityForInternetConnection();
    monitor->startNotifier();
    runUntilIdle();
    // A HUD shown before the final phase keeps its own text even when the network drops.
    page->createProgressHUD("加载中");
    plat::Reachability::setOverride(plat::NotReachable);
    runUntilIdle();
    EXPECT_EQ(page->progressHUD()->labelText(), "加载中");
    page->removeProgressHUD();

    // Network status 0 and 99 ticks lead into the final phase, whose HUD opens with the
    // weak-network text.
    setting->setNetworkStatus(0);
    tick(99);
    ASSERT_TRUE(page->progressHUD());
    EXPECT_EQ(page->progressHUD()->labelText(), "网络弱 努力更新中");
    // Under the final-phase HUD, the text follows each reachability change: WWAN gives the
    // updating text, and NotReachable brings back the weak-network text.
    plat::Reachability::setOverride(plat::ReachableViaWWAN);
    runUntilIdle();
    EXPECT_EQ(page->progressHUD()->labelText(), "订单状态更新中~");
    plat::Reachability::setOverride(plat::NotReachable);
    runUntilIdle();
    EXPECT_EQ(UiDriver::hudText(), "网络弱 努力更新中");

    // The notifier is stopped and the override cleared, so later tests see the platform's own
    // reachability.
    monitor->stopNotifier();
    plat::Reachability::setOverride(std::nullopt);
}

}  // namespace

// The resend screen of a real-time order, over its waiting page, against the dev server.
#include "Classes/WaitResponseModules/TKWaitResponseRetryViewController.h"

#include <gtest/gtest.h>

#include "WaitPageFixture.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

using tuka::test::UiDriver;
using tuka::test::WaitPageTest;
using Lines = std::vector<std::string>;

class RetryPageTest : public WaitPageTest {
protected:
    // The resend screen as the waiting page pushes it when nobody took the order.
    std::shared_ptr<TKWaitResponseRetryViewController> openRetry(bool textCall = true, bool slideCall = false) {
        auto retry = TKWaitResponseRetryViewController::create(host, nav);
        retry->setOrderType(TKOrderType::RealTimeText);
        retry->setTextCall(textCall);
        retry->setSlideCall(slideCall);
        stack->pushViewController(retry, true, page);
        advance(TKNavigationBar::kAnimationDuration);
        // What the pages sent on the way here arrives before the count starts.
        settle();
        server.clearRequests();
        plat::Analytics::shared().reset();
        plat::AudioSimulator::shared().clearPlayedSounds();  // the slider ticks as it shows the tip
        return retry;
    }
    int serverTip() {
        int tip = 0;
        server.withWorld([&](tuka::dev::World& world) { tip = world.orders[oid].tip; });
        return tip;
    }
};

// A higher tip: sent with the order, the taxis light up again and the waiting page starts a
// fresh countdown with the new tip as its floor.
TEST_F(RetryPageTest, ResendWithAHigherTipReturnsToAFreshWait) {
    tick(20);
    auto retry = openRetry();
    EXPECT_NE(UiDriver::findByText("重发订单"), nullptr);
    EXPECT_NE(UiDriver::findByText("取消订单"), nullptr);
    auto map = TKMapViewManager::sharedInstance();
    EXPECT_EQ(map->commonState(), TKMapState::Resend);
    EXPECT_EQ(map->orderType(), TKOrderType::RealTimeText);
    auto panel = retry->tipView();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->tipSlider()->SelectedIndex(), 1);  // the 5 yuan sent
    map->setHighlightIndex(4);

    retry->tipViewSenderClicked(*panel, 3);
    EXPECT_EQ(UiDriver::hudText(), "正在重发订单");
    settle();
    ASSERT_EQ(server.requests("p_recall").size(), 1u);
    const auto sent = server.requests("p_recall")[0];
    EXPECT_EQ(sent.param("tip"), "15");
    EXPECT_EQ(sent.param("oid"), oid);
    EXPECT_EQ(sent.param("token"), token);
    EXPECT_EQ(serverTip(), 15);
    EXPECT_EQ(setting->tip(), 15);
    EXPECT_EQ(map->highlightIndex(), 0);
    EXPECT_EQ(retry->progressHUD(), nullptr);

    advance(TKNavigationBar::kAnimationDuration);
    EXPECT_EQ(stack->topOrderViewController(), page);
    EXPECT_EQ(page->innerCurrentSelectIndex(), 3);
    EXPECT_EQ(page->tipView()->disableMaxIndex(), 3);
    tick();
    EXPECT_EQ(map->innerWaitSeconds(), 98);
    EXPECT_EQ(polledWaits(), (std::vector<int>{0}));
}

TEST_F(RetryPageTest, UsageEventsNameTheKindOfCall) {
    struct Case {
        bool text, slide;
        const char* event;
    };
    for (const Case c : {Case{false, false, "vc_order_recall"}, Case{true, false, "tc_order_recall"},
                         Case{true, true, "sc_order_recall"}, Case{false, true, "vc_order_recall"}}) {
        auto retry = openRetry(c.text, c.slide);
        // Not moving the slider resends with the amount at its index.
        retry->tipViewSenderClicked(*retry->tipView(), retry->tipView()->tipSlider()->SelectedIndex());
        settle();
        EXPECT_EQ(plat::Analytics::shared().events(), (Lines{c.event, "order_recall"})) << c.event;
        ASSERT_EQ(server.requests("p_recall").size(), 1u);
        EXPECT_EQ(server.requests("p_recall")[0].param("tip"), "5");
        advance(TKNavigationBar::kAnimationDuration);
        EXPECT_EQ(stack->topOrderViewController(), page);
    }
}

// A failed resend leaves the screen for another try: a toast with the server's message (none
// for 104, none after a transport failure on this appearance), an alert for an unreadable reply.
TEST_F(RetryPageTest, FailedResendStaysOnTheScreen) {
    struct Case {
        const char* name;
        std::function<void()> script;
        Lines toasts;
        std::string alert;
    };
    const std::vector<Case> cases = {
        {"refused", [this] { server.setErrno("p_recall", 1004, "订单已结束"); }, {"订单已结束"}, ""},
        {"quiet refusal", [this] { server.setErrno("p_recall", 104, "请稍候"); }, {}, ""},
        {"not json", [this] { server.setRawBody("p_recall", "<html>"); }, {}, "系统忙碌中"},
        {"transport failure", [] { cutTheNetwork(); }, {TKOrderViewController::kNetFailureText}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto retry = openRetry();
        c.script();
        retry->tipViewSenderClicked(*retry->tipView(), 2);
        settle();
        EXPECT_EQ(retry->progressHUD(), nullptr);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(TKAlertView::isShow(), !c.alert.empty());
        if (!c.alert.empty()) {
            EXPECT_NE(UiDriver::findByText(c.alert), nullptr);
        }
        closeAlert();
        EXPECT_EQ(stack->topOrderViewController(), retry);
        if (std::string(c.name) == "transport failure") {
            // After the network toast, a refusal on the same appearance stays silent.
            plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
            server.setErrno("p_recall", 1004, "订单已结束");
            retry->tipViewSenderClicked(*retry->tipView(), 2);
            settle();
            EXPECT_TRUE(toasts().empty());
        }
        server.clearScript("p_recall");
        stack->popViewControllerAnimated(false);
        advance(TKNavigationBar::kAnimationDuration);
    }
}

// Giving up sends nothing: the order runs out on the server.
TEST_F(RetryPageTest, CancelReturnsHomeWithoutARequest) {
    int backToRoot = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "kBackToRoot", [&](const plat::Notification&) { ++backToRoot; });
    auto retry = openRetry();
    ASSERT_TRUE(UiDriver::tapText("取消订单"));
    advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(backToRoot, 1);
    EXPECT_EQ(stack->topOrderViewController(), root);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(UiDriver::playedSoundNames(), Lines{"sfx_click"});
}

// A tip the city no longer offers selects nothing: the slider stays where it starts.
TEST_F(RetryPageTest, UnknownTipLeavesTheSliderAtItsStart) {
    setting->setTip(7);
    auto retry = openRetry();
    EXPECT_EQ(retry->tipView()->tipSlider()->SelectedIndex(), 0);
}

}  // namespace

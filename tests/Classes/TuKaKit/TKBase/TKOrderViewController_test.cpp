/*
 * Tests the page behaviour shared by order pages, built on the page-stack fixture. It covers how
 * error replies become toasts or an alert box, and how a real HTTP round trip against a local dev
 * server reports transport failures once per appearance. It also checks the size of title labels
 * and where the bar buttons go, and the jump back to the order list through the stack's delegate.
 * The last tests cover where the progress HUD is attached, what each appearance writes into the
 * map manager and global setting singletons, and the home page's tick, which polls only the top
 * page.
 */
#include <gtest/gtest.h>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "DevServer.h"
#include "PageFixture.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMeasure.h"
#include "platform/foundation/Settings.h"

using plat::Rect;
using tuka::test::LoggingPage;
using tuka::test::PageStackTest;
using tuka::test::UiDriver;
using Lines = std::vector<std::string>;

namespace {

// Parses a JSON envelope the way a server reply is parsed.
std::shared_ptr<TKRequestModel> reply(const plat::Value& json) { return TKRequestModel::parseDataFromJson(json); }

// A reply as the envelope leaves it, message absent or not.
std::shared_ptr<TKRequestModel> reply(int code, std::optional<std::string> message) {
    // Starting from a valid errno-0 envelope and overwriting the fields lets a case hold an error
    // code with an absent or empty message, which a parsed envelope would not give.
    auto model = reply({{"errno", 0}});
    model->setErrorCode(code);
    model->setErrorMsg(std::move(message));
    return model;
}

// Only the valid reply passes. A null model, or an error with an absent or empty message, falls
// back to the generic failure toast. An envelope with errno but no errmsg shows the parser's own
// text. Errno 104 is silent only when it carries a message. Any other errno toasts its message.
TEST_F(PageStackTest, ErrorRepliesToastTheirMessageExceptErrno104) {
    struct Case {
        const char* what;
        std::shared_ptr<TKRequestModel> model;
        bool valid;
        Lines toasts;
    } cases[] = {
        {"valid", reply({{"errno", 0}}), true, {}},
        {"no model", nullptr, false, {"联网失败"}},
        {"errno without a message", reply(5, std::nullopt), false, {"联网失败"}},
        {"empty message", reply(5, ""), false, {"联网失败"}},
        {"the envelope's own message", reply({{"errno", 5}}), false, {"系统忙碌中"}},
        {"errno 104", reply({{"errno", 104}, {"errmsg", "订单已结束"}}), false, {}},
        {"errno 104 without a message", reply(104, std::nullopt), false, {"联网失败"}},
        {"other errno", reply({{"errno", 1002}, {"errmsg", "小费已改变"}}), false, {"小费已改变"}},
    };
    // Every case runs on the root page, and each comparison expects only that case's toasts, not
    // those of earlier cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(root->commonProcessModel(c.model), c.valid);
        EXPECT_EQ(toasts(), c.toasts);
    }
}

// Records each order-status reply and what the page's check made of it.
class StatusPage : public LoggingPage {
public:
    using LoggingPage::LoggingPage;
    // Built like a LoggingPage, but named "S" and writing to the fixture's log, so its hooks show
    // up beside the other pages'.
    static std::shared_ptr<StatusPage> make(plat::ViewPtr superView, std::shared_ptr<tuka::test::HookLog> log) {
        auto page = std::make_shared<StatusPage>(Passkey{}, std::move(superView));
        page->name = "S";
        page->log = std::move(log);
        return page;
    }
    // Keeps the verdict of the page's own reply check for each status reply, so a test can see a
    // rejection even when no toast is shown.
    void tkApiAccessGetOrderStatusModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) override {
        results.push_back(commonProcessModel(model));
    }
    std::vector<bool> results;
};

// Starts the dev server on port 0, which must return a positive chosen port. It then points the
// API base at that server and pushes the status page onto the root without animation. The API
// client is created only after the push, and the log is emptied so tests start clean.
class PageOnServerTest : public PageStackTest {
protected:
    void SetUp() override {
        PageStackTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        sp = StatusPage::make(host, log);
        stack->pushViewController2(sp, true, root);
        sp->createApiAccess();
        log->take();
    }
    // The API base is reset before the server stops, so a later test never addresses a server that
    // is gone.
    void TearDown() override {
        plat::Settings::update([](plat::Settings& s) { s.apiBase = ""; });
        server.stop();
        sp.reset();
        PageStackTest::TearDown();
    }
    // Sends the given number of status requests, then waits three times for the HTTP client and
    // the main run loop to go idle. Callbacks that post more work therefore still land before the
    // test checks.
    void ask(int times = 1) {
        for (int i = 0; i < times; ++i) sp->apiAccess()->getOrderStatusByOid("9001", 0, 0);
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }
    tuka::dev::DevServer server;
    std::shared_ptr<StatusPage> sp;
};

// Errno 104 with a message is rejected silently, and errno 5 toasts its message. With the server
// down, two failed requests give one toast. That toast marks the data error and removes the HUD
// made just before.
TEST_F(PageOnServerTest, TransportFailureToastsOncePerAppearanceAndSilencesErrorReplies) {
    server.setErrno("p_getorderstatus", 104, "订单不存在");
    ask();
    server.setErrno("p_getorderstatus", 5, "司机已接单");
    ask();
    EXPECT_EQ(sp->results, (std::vector<bool>{false, false}));
    EXPECT_EQ(toasts(), (Lines{"司机已接单"}));

    sp->createProgressHUD("加载中...");
    server.stop();
    ask(2);
    EXPECT_EQ(toasts(), (Lines{"网络出问题咯，请检查网络~"}));
    EXPECT_TRUE(sp->hasShowDataError());
    EXPECT_EQ(sp->progressHUD(), nullptr);

    // The same appearance: error replies stay silent, the explicit display does not.
    EXPECT_FALSE(sp->commonProcessModel(reply({{"errno", 5}, {"errmsg", "司机已接单"}})));
    EXPECT_FALSE(sp->commonProcessModel(nullptr));
    EXPECT_TRUE(toasts().empty());
    sp->showErrorModel(reply({{"errno", 5}, {"errmsg", "司机已接单"}}), false);
    EXPECT_EQ(toasts(), (Lines{"司机已接单"}));
    sp->showErrorModel(nullptr, true);
    ASSERT_NE(TKAlertView::current(), nullptr);
    // The alert box needs 0.2 s before its texts can be found, and one more second after the tap
    // to go away.
    advance(0.2);
    EXPECT_NE(UiDriver::findByText("联网失败"), nullptr);
    EXPECT_NE(UiDriver::findByText("确定"), nullptr);
    UiDriver::tapText("确定");
    advance(1);

    // Hidden and shown again: the next failure toasts again.
    pushSettled(page("T"));
    // Covering the page with T and popping back counts as a new appearance, which clears the
    // data-error mark.
    stack->popViewControllerAnimated(true);
    advance(0.3);
    EXPECT_FALSE(sp->hasShowDataError());
    ask();
    EXPECT_EQ(toasts(), (Lines{"网络出问题咯，请检查网络~"}));

    // A replaced client's late replies reach nobody.
    auto old = sp->apiAccess();
    // Replacing the client unlinks the old client from the page, so its late replies have no
    // delegate to reach.
    sp->createApiAccess();
    EXPECT_TRUE(old->delegate().expired());
    EXPECT_EQ(sp->apiAccess()->delegate().lock(), sp);
}

// Titles are 42 high. A long title is capped at 120 wide. A short one is its bold-20 measured
// width plus 20: a measured width of 40 would give 60. Empty or absent text gives 50. The assert
// above 30 keeps the short case apart from the 50-wide one.
TEST_F(PageStackTest, TitleWidthsAndBarButtons) {
    const float shortWidth = plat::text::measure("确认", plat::Font::boldSystem(20)).width;
    ASSERT_GT(shortWidth, 30);
    struct Case {
        std::optional<std::string> text;
        float width;
    } cases[] = {
        {"预约叫车等待司机应答中请稍候", 120},
        {"确认", shortWidth + 20},
        {"", 50},
        {std::nullopt, 50},
    };
    for (const auto& c : cases) {
        auto label = TKOrderViewController::createOrderTitle(c.text);
        EXPECT_EQ(label->frame(), Rect(0, 0, c.width, 42)) << c.text.value_or("<nil>");
        EXPECT_EQ(label->textColor(), plat::Color::rgb(0xFF, 0x7F, 0x01));
        EXPECT_EQ(label->font(), plat::Font::boldSystem(20));
    }

    std::vector<std::string> sounds;
    // Catches sound names instead of playing them; the empty player set at the end keeps later
    // tests from writing into this vector.
    TKSoundHook::setPlayer([&](const std::string& name) { sounds.push_back(name); });
    auto a = page("A");
    pushSettled(a);
    auto back = bar()->leftButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->frame(), Rect(0, 0, 60, 44));
    EXPECT_EQ(UiDriver::imageName(back->image(plat::control::Normal)), "icon_back");
    // The button is flush right: 320 - 80 puts it at x 240. Without a width the second call uses
    // 60, so it lands at 260, and the bar keeps the first button as its last right button.
    auto right = a->setRightButtonTitle("取消订单", 80);
    EXPECT_EQ(right->frame(), Rect(240, 0, 80, 44));
    EXPECT_EQ(right->subviews().back()->displayedText(), "取消订单");
    EXPECT_EQ(a->setRightButtonWithTitle("投诉")->frame(), Rect(260, 0, 60, 44));
    EXPECT_EQ(bar()->lastRightButton(), right);

    log->take();
    // Tapping back plays the click and pops. After the slide the page's bar items are detached,
    // and the root's right button is back at full alpha.
    UiDriver::tap(*back);
    advance(0.3);
    EXPECT_EQ(sounds, (Lines{"sfx_click"}));
    EXPECT_TRUE(stack->isRootViewController());
    // The page's bar items went with it; the root's came back.
    EXPECT_EQ(back->superview(), nullptr);
    EXPECT_EQ(right->superview(), nullptr);
    EXPECT_EQ(bar()->rightButton()->titleLabel()->displayedText(), "更多");
    EXPECT_EQ(bar()->rightButton()->alpha(), 1);
    TKSoundHook::setPlayer({});
}

// A stack delegate that records which page asked to switch, and accepts every switch.
class Home : public TKOrderViewControllerDelegate {
public:
    bool orderViewControllerSwitchToMyOrder(TKOrderViewController& page) override {
        switched.push_back(&page);
        return true;
    }
    std::vector<TKOrderViewController*> switched;
};

// After the back-to-my-order button is set, the tap must call the delegate with B and pop to the
// root without animation (all hooks carry 0). It must also clear the ordering flag and store a
// screen image in the global setting.
TEST_F(PageStackTest, BackToMyOrderSnapshotsSwitchesAndJumpsToTheRoot) {
    auto nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
    window->setRootViewController(nav);
    window->addSubview(host);  // over the controller's view
    auto home = std::make_shared<Home>();
    stack->setDelegate(home);
    auto a = page("A");
    auto b = LoggingPage::make("B", host, log);
    b->setNavigationController(nav);
    pushSettled(a);
    pushSettled(b);
    b->setBackToMyOrderButton();
    TKGlobalSetting::sharedInstance()->setIsOrdering(true);
    log->restart();

    UiDriver::tap(*bar()->leftButton());
    EXPECT_EQ(home->switched, (std::vector<TKOrderViewController*>{b.get()}));
    EXPECT_TRUE(stack->isRootViewController());
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->isOrdering());
    EXPECT_NE(TKGlobalSetting::sharedInstance()->currentScreenImg(), nullptr);
    EXPECT_EQ(log->take(), (Lines{"0.0 B.willDisappear(0)", "0.0 B.didDisappear(0)", "0.0 A.willDisappear(0)",
                                  "0.0 A.didDisappear(0)", "0.0 R.willAppear(0)", "0.0 R.didAppear(0)"}));
    // Requests the container does not answer are refused.
    EXPECT_FALSE(home->orderViewControllerShowMsg(*root, "x"));
}

// The HUD goes on the navigation controller's view, with the page as its delegate. Once an alert
// box is open, a new HUD goes on the alert instead and replaces the earlier one, leaving just one.
TEST_F(PageStackTest, ProgressHudGoesAboveAnOpenAlertBox) {
    auto nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
    window->setRootViewController(nav);
    root->setNavigationController(nav);
    root->createProgressHUD("正在发送");
    ASSERT_NE(root->progressHUD(), nullptr);
    EXPECT_EQ(root->progressHUD()->superview(), nav->view());
    EXPECT_EQ(root->progressHUD()->labelText(), "正在发送");
    EXPECT_EQ(root->progressHUD()->delegate().lock(), root);

    ASSERT_TRUE(TKAlertView::showWithTitle("", "提示", {}, std::nullopt, std::nullopt));
    root->createProgressHUD("正在取消");
    EXPECT_EQ(root->progressHUD()->superview(), TKAlertView::current());
    EXPECT_EQ(UiDriver::findOfType<plat::ProgressHUD>().size(), 1u);  // the first went
    root->removeProgressHUD();
    EXPECT_TRUE(UiDriver::findOfType<plat::ProgressHUD>().empty());
    // Gives the alert time to finish showing before its button is tapped.
    advance(0.2);
    EXPECT_TRUE(UiDriver::tapText("确定"));
    EXPECT_FALSE(TKAlertView::isShow());
}

// Each appearance writes the page's order type and map state into both the map manager and the
// global setting. A page with declares set to false leaves the earlier values in place. Popping to
// the root leaves None and Idle.
TEST_F(PageStackTest, EachAppearanceDeclaresOrderTypeAndMapStateUnlessThePageOptsOut) {
    auto map = TKMapViewManager::sharedInstance();
    auto setting = TKGlobalSetting::sharedInstance();
    auto a = page("A");
    a->orderType = TKOrderType::RealTimeText;
    a->commonState = TKMapState::ConfirmText;
    pushSettled(a);
    EXPECT_EQ(map->orderType(), TKOrderType::RealTimeText);
    EXPECT_EQ(map->commonState(), TKMapState::ConfirmText);
    EXPECT_EQ(setting->getOrderType(), TKOrderType::RealTimeText);
    EXPECT_EQ(setting->getCommonState(), TKMapState::ConfirmText);

    auto quiet = page("Q");
    quiet->declares = false;
    quiet->orderType = TKOrderType::Reservation;
    pushSettled(quiet);
    EXPECT_EQ(map->commonState(), TKMapState::ConfirmText);
    EXPECT_EQ(setting->getOrderType(), TKOrderType::RealTimeText);

    stack->popToRootViewAnimated(false);
    EXPECT_EQ(map->orderType(), TKOrderType::None);
    EXPECT_EQ(setting->getCommonState(), TKMapState::Idle);
}

// Pages are polled once per second of clock, so 3 s gives 3 polls. A covered page is not polled,
// and neither is the home page itself.
TEST_F(PageStackTest, HomeTickPollsOnlyTheTopPageThatAsks) {
    auto homePage = TKMainMenuViewController::create(host);
    auto homeStack = TKNavigationBar::create(homePage, host);
    auto a = page("A"), b = page("B");
    a->polls = b->polls = true;
    homeStack->pushViewController2(a, true, homePage);
    advance(3);
    EXPECT_EQ(a->polled, 3);
    homeStack->pushViewController2(b, true, a);
    advance(2);
    EXPECT_EQ(a->polled, 3);
    EXPECT_EQ(b->polled, 2);
    homeStack->popToRootViewAnimated(false);
    advance(2);  // the home page itself does not ask
    EXPECT_EQ(b->polled, 2);

    // With the stack and the home page released, the home page must be freed, and further ticks
    // must find nothing to poll.
    std::weak_ptr<TKMainMenuViewController> weakHome = homePage;
    homeStack.reset();
    homePage.reset();
    EXPECT_TRUE(weakHome.expired());
    advance(2);  // the tick went with its page
}

}  // namespace

/*
 * Drives the finish-order page end to end, through a UI driver and against a local dev server.
 * SetUp seeds a taken order in the server's world and mirrors it in the shared global setting, the
 * way a wait page would leave it. Each test opens the page over a root order page, picks a reason
 * row, may type a remark, taps the finish button and then checks several results: what the server
 * recorded, the toasts, alerts and HUD shown, the order's local traces (status entry, reminders,
 * crash mark) and where the passenger ends up. Looping tests call reopen per case because it
 * dismisses leftover alerts and zeroes every counter the checks read.
 */
#include "Classes/FinishOrderModule/TKFinishOrderViewController.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "DevServer.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;
using Lines = std::vector<std::string>;

// The driver's phone reappears in the call URL checked by the contact test, and the coordinates
// are shared by the server order, the location service and the saved text record.
constexpr const char* kFinishPhone = "13800138000";
constexpr const char* kDriverPhone = "13912345678";
constexpr double kFinishLat = 39.9087, kFinishLng = 116.3975;

// The home container: what the finish page hands over to it.
class FinishHome : public TKOrderViewControllerDelegate {
public:
    bool orderViewControllerWaitResponse(TKOrderViewController&, TKOrderType orderType) override {
        // toNumber turns the enum back into its stored number, so a text order logs "wait 21".
        asked.push_back("wait " + std::to_string(toNumber(orderType)));
        return true;
    }
    bool orderViewControllerPreWaitResponse(TKOrderViewController&) override {
        asked.push_back("pre wait");
        return true;
    }
    // Cleared by reopen, so each case sees only its own hand-overs.
    Lines asked;
};

class FinishPageTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        plat::Analytics::shared().reset();
        // The test stops here if the dev server fails to start, before any setting points at it.
        ASSERT_GT(server.start(0), 0);
        // Every request the page makes goes to this base, so it must be set before the page
        // exists; cutTheNetwork and TearDown change it later.
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        server.withWorld([this](tuka::dev::World& world) {
            token = world.issueToken(kFinishPhone);
            tuka::dev::Order order;
            order.phone = kFinishPhone;
            order.lat = kFinishLat;
            order.lng = kFinishLng;
            order.status = tuka::dev::Order::kTaken;
            // The order is assigned to the world's first driver, so the world must hold at least
            // one.
            order.driverId = world.drivers.front().did;
            oid = world.addOrder(order).oid;
        });
        LocationService::sharedInstance()->setCoor({kFinishLat, kFinishLng});
        setting->savePassengerToken(token);
        setting->saveOrderOid(oid);
        // The cached status carries the driver's phone, which the contact button dials (see the
        // contact test).
        auto status = TKOrderStatusModel::parseDataFromJson(
            {{"errno", 0}, {"status", 1}, {"driver", {{"did", "D1"}, {"name", "王师傅"}, {"phone", kDriverPhone}}}});
        setting->setOrderStatus(status);
        // A configuration with no server reason ids, so the page shows its configured heading and
        // the default ids; a null configuration is a different case, tested separately.
        configure({{"errno", 0}});
        // What the wait pages leave: the order's record, its status entry, a reminder, the crash mark.
        saveTextRecord(oid);
        // Status entry 1 for the oid; ending the order must turn statusForOid into -1, and a
        // failed send must leave it at 1.
        TKOrderHelper::addOrderOid(oid, 1);
        // Exactly one reminder for this oid, which reminders() counts and which ending must
        // cancel.
        TKLocalNotifier::sharedInstance()->registerOnBoardLocalNotificationForOid(oid, 0, plat::Date::now());
        // The crash mark starts at 1; ending or going home resets it to 0.
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
        // Counts "kBackToRoot" posts; the token must live until TearDown or the count stops.
        backToRootObserver = plat::NotificationCenter::defaultCenter().addObserver(
            "kBackToRoot", [this](const plat::Notification&) { ++backToRoot; });

        window = plat::Window::create();
        window->makeKeyAndVisible();
        nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
        window->setRootViewController(nav);
        // A 320×568 host is what the frame checks assume: the list is 568−64 = 504 high below the
        // bar.
        host = plat::View::create({0, 0, 320, 568});
        nav->view()->addSubview(host);
        rootPage = TKOrderViewController::create(host, nav);
        // The navigation bar owns the page stack; rootPage is the bottom page every case returns
        // to.
        stack = TKNavigationBar::create(rootPage, host);
        host->addSubview(stack->navigationBarView());
        home = std::make_shared<FinishHome>();
        stack->setDelegate(home);
    }
    void TearDown() override {
        // Teardown order matters: alerts and prompts go first, then the observer and views, and
        // settle drains pending HTTP and main-loop work. Only then is the shared setting cleared,
        // so a late callback can't write into the next test.
        plat::AlertView::dismissAll();
        PromptCenter::sharedInstance()->removeAllPrompt();
        backToRootObserver.reset();
        page.reset();
        stack.reset();
        rootPage.reset();
        window.reset();
        nav.reset();
        settle();
        // The global setting is a process-wide singleton, so each field SetUp or a case touched is
        // reset by hand here.
        setting->setOrderStatus(nullptr);
        setting->saveOrderOid(std::nullopt);
        setting->savePassengerToken(std::nullopt);
        setting->setConfigModel(nullptr);
        setting->setPreOrder(nullptr);
        setting->setOrderModel(nullptr);
        setting->saveOrderType(TKOrderType::None, TKMapState::Idle);
        setting->setTip(0);
        TKLocalNotifier::sharedInstance()->cancelAllLocalNotification();
        plat::Settings::update([](plat::Settings& s) { s.apiBase.clear(); });
        server.stop();
        plat::Analytics::shared().reset();
        UiTest::TearDown();
    }

    static void configure(const plat::Value& reply) {
        // Parses a server-style reply into the config model; a reply with only errno gives no
        // orderover_tip_id list, so the built-in ids apply.
        TKGlobalSetting::sharedInstance()->setConfigModel(TKConfigModel::parseDataFromJson(reply));
    }
    static void saveTextRecord(const std::string& id) {
        // Saves a text order by token and renames the last saved record to the given id; "国贸" here
        // is the to_name the text resend is expected to send.
        TKOrderHelper::saveCommonAddrOrderByToken("T", kFinishLat, kFinishLng, "北京站", "东城区", "uf", 1, "国贸", "朝阳区建国门外",
                                                  "ut", 2, 5, "1001", std::nullopt, 0);
        TKOrderHelper::renameLastOrderWithOid(id);
    }
    static void saveRecord(const std::string& id, const plat::Value& record) {
        // The record path must exist for the id; the old file is removed first so a record from an
        // earlier case can't survive.
        auto path = TKOrderHelper::getOrderPathWithOid(id);
        ASSERT_TRUE(path);
        plat::file::remove(*path);
        ASSERT_TRUE(plat::plist::writeFile(*path, record));
    }
    static void settle() {
        // Three rounds, because each round waits for HTTP and then runs the main loop: a request
        // started by a reply's callback (a resend after the terminate) is awaited in the next
        // round.
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
        UiDriver::layout();
    }
    static void cutTheNetwork() {
        // Points the API at a base where no server answers, so requests fail with no reply at all,
        // unlike an error reply; later cases restore the dev server's base explicitly.
        plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; });
    }

    // Over the wait for the taxi, which declared the order type.
    void open() {
        // The page reads the stored order type when created, so cases set orderType before reopen;
        // the value is cast from its stored number.
        setting->saveOrderType(static_cast<TKOrderType>(orderType), TKMapState::Resend);
        page = TKFinishOrderViewController::create(host, nav);
        // Pushed above rootPage with animation; advancing by the animation's duration leaves the
        // page on top when open returns.
        stack->pushViewController(page, true, rootPage);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
    }
    // Closes whatever the previous case left and opens a fresh page over the root.
    void reopen() {
        plat::AlertView::dismissAll();
        // A TK alert left open is closed with "不用了" (the resend offer's decline) or, failing that,
        // "确定" (the no-reason alert).
        if (TKAlertView::isShow() && !UiDriver::tapText("不用了")) UiDriver::tapText("确定");
        UiDriver::advance(0.6);
        // Popped without animation; the following 0.6 s lets any dismissal finish before the page
        // is released.
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
        page.reset();
        // Drains the prompt queue unread so the next case's toasts start empty.
        toasts();
        // Recorded requests, the back-to-root count and the home's log restart at zero, so
        // per-case counts such as ends().size() == 1 hold in loops.
        server.clearRequests();
        backToRoot = 0;
        home->asked.clear();
        open();
    }
    void touchRow(int row) {
        // A missing cell fails this helper only; the message names the row.
        auto cell = page->cellAtRow(row);
        ASSERT_NE(cell, nullptr) << "row " << row;
        // The tap goes to the title button, which toggles the row; 0.3 s covers the expand or
        // collapse.
        UiDriver::tap(*cell->titleButton());
        UiDriver::advance(0.3);
    }
    // Lets the alert that may follow finish coming in.
    void confirm() {
        // The finish button's tap may start a request, so settle waits for its reply before the
        // 0.5 s for a following alert.
        UiDriver::tap(*page->finishButton());
        settle();
        UiDriver::advance(0.5);
    }
    // The toasts queued since the last call.
    static Lines toasts() {
        Lines out;
        // Reads in queue order, maps a missing message to "", then empties the queue so a call
        // reports only what was queued since the previous one.
        for (const auto& e : PromptCenter::sharedInstance()->mutableArrayData()) out.push_back(e.message.value_or(""));
        PromptCenter::sharedInstance()->removeAllPrompt();
        return out;
    }
    // Every terminate request the server has recorded since the last reopen.
    std::vector<tuka::dev::RecordedRequest> ends() const { return server.requests("p_terminateorder"); }
    std::size_t reminders() const {
        std::size_t n = 0;
        // A bool adds as 0 or 1: only notifications whose userInfo is an object naming the current
        // oid count, so reminders of earlier cases' orders do not.
        for (auto& r : plat::Application::shared().scheduledLocalNotifications())
            n += r->userInfo.is_object() && r->userInfo.value("oid", "") == oid;
        return n;
    }
    static long long crashSign() { return plat::UserDefaults::standard().integer("TK_kCrashSign"); }
    bool pageOnTop() const { return stack->isTopViewController(page); }

    std::shared_ptr<TKGlobalSetting> setting = TKGlobalSetting::sharedInstance();
    tuka::dev::DevServer server;
    std::string token, oid;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::NavigationController> nav;
    plat::ViewPtr host;
    std::shared_ptr<TKOrderViewController> rootPage;
    std::shared_ptr<TKNavigationBar> stack;
    std::shared_ptr<FinishHome> home;
    std::shared_ptr<TKFinishOrderViewController> page;
    plat::ObserverToken backToRootObserver;
    int backToRoot = 0;
    // Starts as the text order's type; cases overwrite it before reopen.
    int orderType = 21;  // as stored
};

TEST_F(FinishPageTest, TheRowsOpenOneAtATimeAndConfirmWantsAReason) {
    open();
    EXPECT_NE(UiDriver::findByText("我未上车"), nullptr);
    EXPECT_NE(UiDriver::findByText("没有上车？告诉我们原因吧。"), nullptr);
    auto table = page->tableView();
    ASSERT_NE(table, nullptr);
    // The list begins below the 64-point bar and fills the rest: 568 − 64 = 504.
    EXPECT_EQ(table->frame(), plat::Rect(0, 64, 320, 504));
    // The button's y is 504 − 13 − 41 = 450, so its bottom sits 13 points above the list's bottom.
    EXPECT_EQ(page->finishButton()->frame(), plat::Rect(56, 504 - 13 - 41, 201, 41));
    const Lines titles = {"与司机达成一致，取消订单", "投诉司机没来接我", "已不需要用车"};
    for (int row = 0; row < 3; ++row) {
        auto cell = page->cellAtRow(row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->titleLabel()->text().value_or(""), titles[static_cast<std::size_t>(row)]);
        // Closed rows are 54 high with a 35-high background and a zero-height remark box; the open
        // row grows to 148/127 with a 74-high box.
        EXPECT_EQ(table->rectForRow({0, row}).height(), 54);
        EXPECT_EQ(cell->bgView()->frame().height(), 35);
        EXPECT_EQ(cell->textView()->frame().height(), 0);
    }

    // Confirm with nothing open asks for a reason and sends nothing.
    confirm();
    ASSERT_TRUE(TKAlertView::isShow());
    EXPECT_NE(UiDriver::findByText(TKFinishOrderViewController::kNoReasonText), nullptr);
    // "确定" closes the no-reason alert; nothing was sent, so the page stays.
    UiDriver::tapText("确定");
    UiDriver::advance(0.5);

    touchRow(1);
    EXPECT_EQ(page->expendRowIndex(), 1);
    auto second = page->cellAtRow(1);
    EXPECT_EQ(table->rectForRow({0, 1}).height(), 148);
    EXPECT_EQ(second->bgView()->frame().height(), 127);
    EXPECT_EQ(second->textView()->frame(), plat::Rect(30, 33, 260, 74));
    EXPECT_EQ(second->titleView()->backgroundColor(), std::optional(plat::Color::rgb(227, 115, 120)));
    EXPECT_EQ(UiDriver::imageName(second->iconImageView()->image()), "complain_highlight_icon");
    EXPECT_EQ(second->titleLabel()->textColor(), plat::Color::white());

    // Another row takes over; the remark typed in the first stays in its box.
    UiDriver::tap(*second->textView());
    // Tapping into the box must keep focus there, or the remark couldn't be typed.
    EXPECT_EQ(UiDriver::firstResponder(), second->textView()) << "the list's tap must not take the keyboard back";
    UiDriver::typeText("等了很久");
    // Opening row 0 closes row 1 and resigns its keyboard but leaves its typed text in place.
    touchRow(0);
    EXPECT_EQ(page->expendRowIndex(), 0);
    EXPECT_EQ(second->textView()->frame().height(), 0);
    EXPECT_EQ(second->titleView()->backgroundColor(), std::optional(plat::Color::white()));
    EXPECT_EQ(UiDriver::imageName(second->iconImageView()->image()), "complain_icon");
    EXPECT_EQ(second->textView()->text(), "等了很久");
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    EXPECT_EQ(table->rectForRow({0, 0}).height(), 148);
    EXPECT_EQ(table->rectForRow({0, 1}).height(), 54);

    // Touching the open row closes it: no reason any more.
    touchRow(0);
    // -1 is the value for "no row open", which confirm treats as no reason chosen.
    EXPECT_EQ(page->expendRowIndex(), -1);
    confirm();
    EXPECT_TRUE(TKAlertView::isShow());
    EXPECT_TRUE(ends().empty());
}

TEST_F(FinishPageTest, WithoutAConfigurationTheBuiltInTitlesShowAndEveryRowIsAnAgreedEnd) {
    // Without a configuration the page falls back to built-in titles, drops the heading and, as
    // the loop shows, sends id 30 for the rows tried.
    setting->setConfigModel(nullptr);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        reopen();
        EXPECT_EQ(page->cellAtRow(0)->titleLabel()->text(), std::optional<std::string>("经过和司机协商结束订单"));
        EXPECT_EQ(page->cellAtRow(2)->titleLabel()->text(), std::optional<std::string>("遇到特殊情况已不需要用车"));
        EXPECT_EQ(UiDriver::findByText("没有上车？告诉我们原因吧。"), nullptr) << "no heading without configuration";
        touchRow(row);
        confirm();
        ASSERT_EQ(ends().size(), 1u);
        EXPECT_EQ(ends()[0].param("pcomplainttype"), std::optional<std::string>("30"));
        EXPECT_NE(UiDriver::findByText("马上重发"), nullptr) << "id 30 offers the resend";
        // The order is over at the server now; a fresh one for the next round.
        server.withWorld([this](tuka::dev::World& world) {
            tuka::dev::Order order = world.orders[oid];
            order.status = tuka::dev::Order::kTaken;
            oid = world.addOrder(order).oid;
        });
        setting->saveOrderOid(oid);
    }
}

// Each reason with and without a remark: the fields the server gets, what happens to the
// order's local traces and where the passenger ends up.
TEST_F(FinishPageTest, EachReasonEndsTheOrderWithItsIdAndTheCleanedRemark) {
    struct Case {
        const char* what;
        plat::Value config;
        int row;
        // Null means the box is never tapped; an empty remark is then sent as "", as sentRemark's
        // std::string() expects.
        const char* typed;  // nullptr: nothing typed
        const char* sentType;
        std::optional<std::string> sentRemark;
        const char* event;  // nullptr: none
        // contactFirst: the contact-driver question comes before any request. resend: the resend
        // offer follows the end.
        bool contactFirst, resend;
    } cases[] = {
        {"agreed, a remark over two lines", {{"errno", 0}}, 0, "  司机说\n晚点到 ", "30", "司机说晚点到", "co_agreement",
         false, true},
        {"no show, no remark", {{"errno", 0}}, 1, nullptr, "31", std::string(), "co_complaints", false, true},
        {"not needed", {{"errno", 0}}, 2, "临时有事", "32", "临时有事", "co_not_need_taxi", true, false},
        {"a server id in the first row", {{"errno", 0}, {"orderover_tip_id", {{{"id", "40:41:42"}, {"title", "甲:乙:丙"}}}}},
         0, "x", "40", "x", nullptr, false, false},
        {"the server's 31 in the third row", {{"errno", 0}, {"orderover_tip_id", {{{"id", "40:32:31"}, {"title", "甲:乙:丙"}}}}},
         2, nullptr, "31", std::string(), "co_complaints", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.withWorld([this](tuka::dev::World& world) {
            tuka::dev::Order order = world.orders[oid];
            order.status = tuka::dev::Order::kTaken;
            oid = world.addOrder(order).oid;
        });
        setting->saveOrderOid(oid);
        // The previous case's end removed these traces, so the status entry, reminder and crash
        // mark are put back for the new oid.
        TKOrderHelper::addOrderOid(oid, 1);
        TKLocalNotifier::sharedInstance()->registerOnBoardLocalNotificationForOid(oid, 0, plat::Date::now());
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
        configure(c.config);
        reopen();
        // Cleared after reopen so only this case's confirm is counted.
        plat::Analytics::shared().reset();
        touchRow(c.row);
        if (c.typed) {
            UiDriver::tap(*page->cellAtRow(c.row)->textView());
            UiDriver::pasteText(c.typed);
            // The keys cover the finish button, as on the phone: the keyboard goes first.
            page->cellAtRow(c.row)->textView()->resignFirstResponder();
            UiDriver::advance(0.5);
        }
        confirm();
        if (c.contactFirst) {
            // -1 when no alert is up, so a missing question fails with a plain value rather than a
            // null dereference.
            ASSERT_EQ(TKAlertView::current() ? TKAlertView::current()->tag() : -1,
                      TKFinishOrderViewController::kContactAlertTag);
            EXPECT_NE(UiDriver::findByText(TKFinishOrderViewController::kContactText), nullptr);
            EXPECT_TRUE(ends().empty());
            // "已经联系" is the button that goes on to end the order.
            ASSERT_TRUE(UiDriver::tapText("已经联系"));
            settle();
            UiDriver::advance(0.5);
        }
        ASSERT_EQ(ends().size(), 1u);
        const auto sentAll = ends();
        const auto& sent = sentAll[0];
        EXPECT_EQ(sent.param("pcomplainttype"), std::optional<std::string>(c.sentType));
        EXPECT_EQ(sent.param("pcomplaint"), c.sentRemark);
        EXPECT_EQ(sent.param("oid"), std::optional<std::string>(oid));
        EXPECT_EQ(sent.param("token"), std::optional<std::string>(token));
        const auto events = plat::Analytics::shared().events();
        for (const char* name : {"co_agreement", "co_complaints", "co_not_need_taxi"})
            EXPECT_EQ(std::count(events.begin(), events.end(), name), c.event && std::string(name) == c.event ? 1 : 0)
                << name;
        // Once the order ends, its status entry is gone (-1), its reminders are cancelled and the
        // HUD is closed.
        EXPECT_EQ(TKOrderHelper::statusForOid(oid), -1);
        EXPECT_EQ(reminders(), 0u);
        EXPECT_EQ(UiDriver::hud(), nullptr);
        if (c.resend) {
            ASSERT_NE(TKAlertView::current(), nullptr);
            EXPECT_EQ(TKAlertView::current()->tag(), TKFinishOrderViewController::kResendAlertTag);
            EXPECT_TRUE(pageOnTop());
            // "不用了" declines the resend and goes home: the root page, one back-to-root post and no
            // new order.
            ASSERT_TRUE(UiDriver::tapText("不用了"));
            UiDriver::advance(0.6);
        } else {
            EXPECT_FALSE(TKAlertView::isShow());
        }
        EXPECT_TRUE(stack->isRootViewController());
        EXPECT_EQ(backToRoot, 1);
        EXPECT_EQ(crashSign(), 0);
        EXPECT_TRUE(server.requests("p_neworder").empty());
    }
}

TEST_F(FinishPageTest, ContactingTheDriverCallsAndLeavesThePageAsItWas) {
    open();
    touchRow(2);
    confirm();
    ASSERT_TRUE(UiDriver::tapText("联系司机"));
    settle();
    EXPECT_EQ(plat::Application::shared().openedURLs(), Lines{std::string("telprompt://") + kDriverPhone});
    EXPECT_TRUE(ends().empty());
    EXPECT_TRUE(pageOnTop());
    // The row stays open and the status entry stays 1: contacting ends nothing.
    EXPECT_EQ(page->expendRowIndex(), 2);
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), 1);
}

// Escape backs out and never ends or sends an order. The contact question's cancel button
// ("已经联系") ends the order and the other one calls: Escape presses neither and the box stays.
// The resend offer after an ended order backs out with "不用了": home, nothing sent again.
TEST_F(FinishPageTest, EscapeNeitherEndsNorResendsTheOrder) {
    open();
    touchRow(2);
    confirm();
    ASSERT_EQ(TKAlertView::current() ? TKAlertView::current()->tag() : -1, TKFinishOrderViewController::kContactAlertTag);
    // false: the contact question does not take Escape, so it stays up and nothing is sent or
    // dialled.
    EXPECT_FALSE(UiDriver::pressEscape());
    settle();
    UiDriver::advance(0.5);
    EXPECT_TRUE(ends().empty());
    EXPECT_TRUE(plat::Application::shared().openedURLs().empty());
    EXPECT_NE(UiDriver::findByText(TKFinishOrderViewController::kContactText), nullptr);
    EXPECT_TRUE(pageOnTop());
    // Closing it with the call button clears the way for the second half.
    ASSERT_TRUE(UiDriver::tapText("联系司机"));
    settle();

    touchRow(0);
    confirm();
    ASSERT_EQ(ends().size(), 1u);
    ASSERT_EQ(TKAlertView::current() ? TKAlertView::current()->tag() : -1, TKFinishOrderViewController::kResendAlertTag);
    // true: the resend offer takes Escape as a decline, so no p_neworder is sent and the page goes
    // home.
    EXPECT_TRUE(UiDriver::pressEscape());
    settle();
    UiDriver::advance(0.6);
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_TRUE(server.requests("p_neworder").empty());
    EXPECT_EQ(ends().size(), 1u);
    EXPECT_TRUE(stack->isRootViewController());
}

TEST_F(FinishPageTest, AnErrorReplyKeepsThePageAndConfirmingAgainSendsAgain) {
    struct Case {
        const char* what;
        std::function<void()> script;
        const char* toast;
    } cases[] = {
        {"errno with a message", [this] { server.setErrno("p_terminateorder", 1004, "订单状态有误"); }, "订单状态有误"},
        {"a reply that is not JSON", [this] { server.setRawBody("p_terminateorder", "<html>busy</html>"); },
         TKFinishOrderViewController::kEndFailedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's reply removed the entry, so it is added back for the checks at 449.
        TKOrderHelper::addOrderOid(oid, 1);
        reopen();
        c.script();
        touchRow(1);
        confirm();
        EXPECT_EQ(toasts(), Lines{c.toast});
        EXPECT_TRUE(pageOnTop());
        EXPECT_EQ(UiDriver::hud(), nullptr);
        EXPECT_FALSE(TKAlertView::isShow());
        // Any answer of the server ends the order's local traces, as the page is told.
        EXPECT_EQ(TKOrderHelper::statusForOid(oid), -1);
        EXPECT_EQ(reminders(), 0u);
        server.clearScript("p_terminateorder");
        // The server's order is put back to taken, so the second confirm after the script is
        // cleared ends normally.
        server.withWorld([this](tuka::dev::World& world) { world.orders[oid].status = tuka::dev::Order::kTaken; });
        confirm();
        // Two because reopen cleared the log: the failed attempt plus the retry.
        EXPECT_EQ(ends().size(), 2u);
        EXPECT_NE(UiDriver::findByText("马上重发"), nullptr);
    }
}

TEST_F(FinishPageTest, WithoutAnyAnswerTheOrderKeepsItsRemindersAndStatusEntry) {
    open();
    cutTheNetwork();
    touchRow(0);
    confirm();
    auto hud = UiDriver::hud();
    ASSERT_NE(hud, nullptr);
    // With no answer at all the HUD shows the failure and stays about 1.5 s, and no traces are
    // removed.
    EXPECT_EQ(hud->labelText(), TKFinishOrderViewController::kNetFailedText);
    EXPECT_TRUE(toasts().empty()) << "the label says it; no toast";
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), 1);
    EXPECT_EQ(reminders(), 1u);
    EXPECT_EQ(crashSign(), 1);
    EXPECT_TRUE(pageOnTop());
    UiDriver::advance(1.5);
    EXPECT_EQ(UiDriver::hud(), nullptr);

    // Restoring the dev server's base lets the same page retry without reopening.
    plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
    confirm();
    EXPECT_EQ(ends().size(), 1u);
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), -1);
    EXPECT_EQ(reminders(), 0u);
    EXPECT_NE(UiDriver::findByText("马上重发"), nullptr);
}

// A reply past the client's bound (10 MB) is no answer: the sending indicator gives way to
// the network failure and that ends too.
TEST_F(FinishPageTest, AnOversizeReplyCountsAsNoAnswerAndItsIndicatorEnds) {
    open();
    // 10u << 20 is 10 × 1,048,576 = 10,485,760 bytes.
    server.setLargeReply("p_terminateorder", 10u << 20, true);
    touchRow(0);
    confirm();
    auto hud = UiDriver::hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->labelText(), TKFinishOrderViewController::kNetFailedText);
    UiDriver::advance(1.5);
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_TRUE(pageOnTop());
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), 1);
    EXPECT_EQ(reminders(), 1u);
}

// The resend of each kind of order: what reaches the server and who takes over.
TEST_F(FinishPageTest, TheResendSendsTheSameOrderAgainNamingTheEndedOne) {
    const std::string voiceBytes = "#!AMR\n0123456789";
    // The bytes of the kept recording, expected back unchanged as the voice upload.
    ASSERT_TRUE(plat::file::writeAtomic(plat::file::join(TKFileUtil::cachePath(), "88.amr"),
                                            plat::Data(voiceBytes.begin(), voiceBytes.end())));
    setting->setCurrentUid(std::string("cur-uid"));
    struct Case {
        const char* what;
        int orderType;
        plat::Value record;  // null: the text record of SetUp
        // Only the three reservation departures 60 and 16 minutes ahead resend as reservations; 10
        // ahead and 10 past go out as text orders (type 21) that name the ended order.
        double departureFromNow;  // minutes; reservations only
        const char* method;
        const char* input;
        bool cancelFields;
        const char* handOver;
    } cases[] = {
        {"text order", 21, nullptr, 0, "p_neworder", "1", true, "wait 21"},
        {"voice order", 20, {{"type", "0"}, {"input", "0"}, {"voiceTime", "6.500000"}}, 0, "p_neworder", "0", true,
         "wait 20"},
        {"reservation well before departure", 22, nullptr, 60, "p_preorder", "1", false, "pre wait"},
        {"reservation 16 minutes before", 22, nullptr, 16, "p_preorder", "1", false, "pre wait"},
        {"reservation 10 minutes before", 22, nullptr, 10, "p_neworder", "1", true, "wait 21"},
        {"reservation 10 minutes after", 22, nullptr, -10, "p_neworder", "1", true, "wait 21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.withWorld([this](tuka::dev::World& world) {
            tuka::dev::Order order = world.orders[oid];
            order.status = tuka::dev::Order::kTaken;
            oid = world.addOrder(order).oid;
        });
        const std::string ended = oid;
        setting->saveOrderOid(ended);
        orderType = c.orderType;
        const std::string departure =
            dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(c.departureFromNow * 60));
        if (c.orderType == 22) {
            // A reservation record with the departure time; its flat and to_name are what a
            // p_preorder resend is checked against.
            saveRecord(ended, {{"type", "1"}, {"input", "1"}, {"from_name", "北京站"}, {"from_address", "东城区"},
                               {"to_name", "首都机场"}, {"to_address", "T3航站楼"}, {"time", departure},
                               {"timeCon", departure}, {"flat", "39.902000"}, {"flng", "116.427000"},
                               {"tlat", "40.080000"}, {"tlng", "116.584000"}});
        } else if (!c.record.is_null()) {
            saveRecord(ended, c.record);
        } else {
            saveTextRecord(ended);
        }
        reopen();
        // Going home clears a reservation's time: the reservation is set up on the page.
        if (c.orderType == 22) {
            auto pre = std::make_shared<TKPreOrderModel>();
            pre->setTime(departure);
            pre->setTimeCon(departure);
            pre->setCityIdx(131);
            pre->setTip(5);
            setting->setPreOrder(pre);
        }
        touchRow(1);
        confirm();
        // Held back a moment at the server, so the sending HUD can be seen.
        server.setDelay(c.method, 0.3);
        ASSERT_TRUE(UiDriver::tapText("马上重发"));
        // runUntilIdle rather than settle, so the held reply is still pending and the sending HUD
        // is on screen.
        UiDriver::runUntilIdle();
        EXPECT_EQ(UiDriver::hudText(), TKFinishOrderViewController::kSendingText);
        settle();
        server.clearScript(c.method);
        UiDriver::advance(0.6);
        auto sent = server.requests(c.method);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].param("input"), std::optional<std::string>(c.input));
        EXPECT_EQ(sent[0].param("tip"), std::optional<std::string>("0"));
        if (c.cancelFields) {
            EXPECT_EQ(sent[0].param("cancel_oid"), std::optional<std::string>(ended));
            // cancel_type is 31 because row 1 was chosen under the default ids.
            EXPECT_EQ(sent[0].param("cancel_type"), std::optional<std::string>("31"));
        } else {
            EXPECT_EQ(sent[0].param("cancel_oid"), std::nullopt);
            EXPECT_EQ(sent[0].param("cancel_type"), std::nullopt);
        }
        if (std::string(c.input) == "0") {
            ASSERT_TRUE(sent[0].hasFile("__x_voice"));
            EXPECT_EQ(sent[0].files[0].content, voiceBytes) << "the kept recording";
            EXPECT_EQ(sent[0].param("voicetime"), std::optional<std::string>("6.500000"));
            EXPECT_EQ(sent[0].param("fuid"), std::nullopt);
        } else if (std::string(c.method) == "p_neworder") {
            EXPECT_EQ(sent[0].param("to_name"), std::optional<std::string>(c.orderType == 22 ? "首都机场" : "国贸"));
        } else {
            EXPECT_EQ(sent[0].param("to_name"), std::optional<std::string>("首都机场"));
            EXPECT_EQ(sent[0].param("time"), std::optional<std::string>(departure));
            EXPECT_EQ(sent[0].param("area"), std::optional<std::string>("131"));
            EXPECT_EQ(sent[0].param("flat"), std::optional<std::string>("39.902000"));
            EXPECT_EQ(setting->preOrder()->tip(), 0);
            EXPECT_EQ(setting->preOrder()->time(), std::optional<std::string>(departure)) << "kept for the wait page";
        }
        EXPECT_EQ(home->asked, Lines{c.handOver});
        EXPECT_TRUE(stack->isRootViewController());
        EXPECT_EQ(UiDriver::hud(), nullptr);
        // The new order's id replaces the ended one, and the pending local record has moved to it.
        const auto now = setting->getOrderOid();
        ASSERT_TRUE(now);
        EXPECT_NE(*now, ended);
        EXPECT_NE(TKOrderHelper::orderInfoForOid(now), nullptr) << "the pending copy moved to the new id";
        // Going to the reservation wait page posts no back-to-root; both wait hand-overs post one.
        EXPECT_EQ(backToRoot, std::string(c.handOver) == "pre wait" ? 0 : 1);
    }
}

TEST_F(FinishPageTest, AResendThatCannotGoEndsOnTheHomePageWithAToast) {
    struct Case {
        const char* what;
        int orderType;
        double departureFromNow;  // minutes
        plat::Value record;       // null: no record at all
        const char* toast;        // nullptr: no resend offered
    } cases[] = {
        {"reservation 20 minutes past its departure", 22, -20, {{"type", "1"}, {"input", "1"}}, "如需用车，请重新叫车"},
        {"reservation 30 minutes past its departure", 22, -30, {{"type", "1"}, {"input", "1"}}, nullptr},
        {"a record of another kind", 21, 0, {{"type", "5"}, {"input", "1"}}, TKFinishOrderViewController::kResendFailedText},
        {"no record", 21, 0, nullptr, TKFinishOrderViewController::kResendFailedText},
        {"an unknown order type", 23, 0, {{"type", "0"}, {"input", "1"}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.withWorld([this](tuka::dev::World& world) {
            tuka::dev::Order order = world.orders[oid];
            order.status = tuka::dev::Order::kTaken;
            oid = world.addOrder(order).oid;
        });
        setting->saveOrderOid(oid);
        orderType = c.orderType;
        const std::string departure =
            dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(c.departureFromNow * 60));
        plat::Value record = c.record;
        // A null record writes no file; the fresh oid then has no local record at all.
        if (record.is_object()) {
            record["time"] = departure;
            saveRecord(oid, record);
        }
        reopen();
        auto pre = std::make_shared<TKPreOrderModel>();
        pre->setTime(departure);
        setting->setPreOrder(pre);
        // Put back for each case so the reset to 0 at 652 is this case's doing.
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
        touchRow(0);
        confirm();
        if (c.toast) {
            ASSERT_TRUE(UiDriver::tapText("马上重发"));
            settle();
            EXPECT_EQ(toasts(), Lines{c.toast});
        } else {
            EXPECT_FALSE(TKAlertView::isShow());
            EXPECT_TRUE(toasts().empty());
        }
        UiDriver::advance(0.6);
        EXPECT_TRUE(stack->isRootViewController());
        EXPECT_EQ(UiDriver::hud(), nullptr) << "the sending HUD does not stay";
        EXPECT_EQ(backToRoot, 1);
        EXPECT_EQ(crashSign(), 0);
        EXPECT_TRUE(server.requests("p_neworder").empty());
        EXPECT_TRUE(server.requests("p_preorder").empty());
        EXPECT_TRUE(home->asked.empty());
    }
}

TEST_F(FinishPageTest, FailedResendRepliesToastAndMostGoHome) {
    struct Case {
        const char* what;
        bool reservation;
        std::function<void()> script;
        const char* toast;
        bool staysOnThePage;
    } cases[] = {
        {"order refused", false, [this] { server.setErrno("p_neworder", 1007, "下单太频繁"); }, "下单太频繁", false},
        {"order reply not JSON", false, [this] { server.setRawBody("p_neworder", "oops"); }, "联网失败", true},
        {"order without an id", false, [this] { server.setReply("p_neworder", {{"errno", 0}}); }, "联网失败", true},
        {"order lost on the way", false, [] { cutTheNetwork(); }, "联网失败", false},
        {"reservation refused", true, [this] { server.setErrno("p_preorder", 1007, "预约时间有误"); }, "预约时间有误",
         false},
        {"reservation without an id", true, [this] { server.setReply("p_preorder", {{"errno", 0}}); }, "系统错误", true},
        {"reservation reply not JSON", true, [this] { server.setRawBody("p_preorder", "oops"); }, "系统错误", true},
        {"reservation lost on the way", true, [] { cutTheNetwork(); }, "联网失败", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes a previous case's cutTheNetwork before this case's terminate is sent.
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        server.clearScript("p_neworder");
        server.clearScript("p_preorder");
        server.withWorld([this](tuka::dev::World& world) {
            tuka::dev::Order order = world.orders[oid];
            order.status = tuka::dev::Order::kTaken;
            oid = world.addOrder(order).oid;
        });
        setting->saveOrderOid(oid);
        if (c.reservation) {
            // Two hours (7200 s) ahead, so the reservation resend goes to p_preorder.
            const std::string departure = dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(7200));
            orderType = 22;
            saveRecord(oid, {{"type", "1"}, {"input", "1"}, {"time", departure}, {"to_name", "首都机场"}});
        } else {
            orderType = 21;
            saveTextRecord(oid);
        }
        reopen();
        if (c.reservation) {
            const std::string departure = dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(7200));
            auto pre = std::make_shared<TKPreOrderModel>();
            pre->setTime(departure);
            pre->setTimeCon(departure);
            pre->setCityIdx(131);
            setting->setPreOrder(pre);
        }
        touchRow(0);
        confirm();
        // Scripted after confirm, so the terminate succeeds and only the resend meets the failure.
        c.script();
        ASSERT_TRUE(UiDriver::tapText("马上重发"));
        settle();
        EXPECT_EQ(toasts(), Lines{c.toast});
        UiDriver::advance(0.6);
        EXPECT_EQ(pageOnTop(), c.staysOnThePage);
        EXPECT_EQ(backToRoot, c.staysOnThePage ? 0 : 1);
        EXPECT_EQ(UiDriver::hud(), nullptr);
        EXPECT_TRUE(home->asked.empty());
    }
}

TEST_F(FinishPageTest, TheKeyboardLiftsTheListToTheOpenRowAndATapElsewhereCloses) {
    open();
    touchRow(2);
    auto box = page->cellAtRow(2)->textView();
    UiDriver::tap(*box);
    UiDriver::showKeyboard();
    UiDriver::advance(0.5);
    // The list is lifted by a fixed 52 × 2 + 35 = 139 points for the open third row.
    EXPECT_EQ(page->tableView()->contentOffset(), plat::Point(0, 52 * 2 + 35));
    // The return key types a line break; the remark is cleaned when sent.
    UiDriver::typeText("还没来");
    EXPECT_EQ(UiDriver::firstResponder(), box);
    // A tap 20 points below the list's visible top, outside the box, resigns the keyboard.
    UiDriver::tap(UiDriver::screenPoint(*page->tableView(), {160, page->tableView()->contentOffset().y + 20}));
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    UiDriver::hideKeyboard();
    UiDriver::advance(0.5);
    // With the keys gone the list returns to offset 0, and the typed remark is kept.
    EXPECT_EQ(page->tableView()->contentOffset(), plat::Point(0, 0));
    EXPECT_EQ(box->text(), "还没来");
}

TEST_F(FinishPageTest, ThePageTakesItsListAwayWhenItLeaves) {
    open();
    auto table = page->tableView();
    EXPECT_EQ(table->superview(), host);
    // The bar's back button pops the page without ending anything.
    UiDriver::tap(*stack->navigationBarView()->leftButton());
    UiDriver::advance(0.6);
    EXPECT_TRUE(stack->isRootViewController());
    EXPECT_EQ(table->superview(), nullptr);
    // Leaving detaches the list from the host and drops the page's reference to it.
    EXPECT_EQ(page->tableView(), nullptr);
    EXPECT_TRUE(ends().empty());
    EXPECT_EQ(TKOrderHelper::statusForOid(oid), 1) << "going back ends nothing";
}

// Written to docs/example-finish.png (with TUKA_DOCS_DIR set) for a person to look at.
TEST_F(FinishPageTest, ExampleFinishOrderScreen) {
    open();
    touchRow(1);
    UiDriver::tap(*page->cellAtRow(1)->textView());
    UiDriver::typeText("等了二十分钟，电话也打不通");
    page->cellAtRow(1)->textView()->resignFirstResponder();
    UiDriver::advance(0.5);
    UiDriver::layout();
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // Falls back to root() when TUKA_DOCS_DIR is unset or empty.
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    // The screen is written at scale 2.
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-finish.png", 2));
}

// The remark box open: the list lifted by its fixed amount stands above the keys, which cover
// the bottom of the screen as the phone's do. Written to docs/example-finish-keyboard.png.
TEST_F(FinishPageTest, ExampleRemarkOverTheKeyboard) {
    open();
    touchRow(2);
    auto box = page->cellAtRow(2)->textView();
    UiDriver::tap(*box);
    UiDriver::typeText("司机说堵车");
    UiDriver::advance(0.5);
    UiDriver::layout();
    auto keys = plat::Keyboard::inputWindow();
    ASSERT_TRUE(keys);
    // The keys' input window fills the frame the application reports for the keyboard.
    EXPECT_EQ(keys->frame(), plat::Application::shared().keyboardFrame());
    // The open box is above the keys, where a passenger can see what is typed.
    const plat::Rect boxOnScreen = box->convertRectTo(box->bounds(), nullptr);
    // The box's bottom, in screen coordinates, must be at or above the keys' top edge.
    EXPECT_LE(boxOnScreen.maxY(), keys->frame().y());
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-finish-keyboard.png", 2));
}

}  // namespace

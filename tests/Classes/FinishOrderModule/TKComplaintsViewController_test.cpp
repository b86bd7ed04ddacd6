/*
 * Drives the complaints page against a local dev server. SetUp starts the server, issues a
 * passenger token and an aboard order for one phone, stores both in the shared settings, and
 * builds a visible window holding a host view, a root order page and a navigation stack. Each test
 * opens the page with open(), picks or types a reason, sends, and checks what the server received,
 * the analytics events, any alert or toast, and whether the received view now stands in front of
 * the form. TearDown releases the pages, drains pending work, and clears every shared setting it
 * touched.
 */
#include "Classes/FinishOrderModule/TKComplaintsViewController.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "DevServer.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Settings.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/Analytics.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;
using Lines = std::vector<std::string>;

// The token and the order are both issued for this phone, so the complaint belongs to the
// passenger who sends it.
constexpr const char* kComplaintPhone = "13800138000";

class ComplaintsPageTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        plat::Analytics::shared().reset();
        // The server must report a positive result from start; the API base written next sends the
        // app's requests to it.
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        server.withWorld([this](tuka::dev::World& world) {
            token = world.issueToken(kComplaintPhone);
            tuka::dev::Order order;
            order.phone = kComplaintPhone;
            order.status = tuka::dev::Order::kAboard;
            order.driverId = world.drivers.front().did;
            oid = world.addOrder(order).oid;
        });
        setting->savePassengerToken(token);
        setting->saveOrderOid(oid);
        setting->setOrderModel(std::make_shared<TKOrderModel>());
        // A config reply without complaint_tip: the form then shows its four built-in reasons, as
        // the first test checks.
        configure({{"errno", 0}});

        window = plat::Window::create();
        window->makeKeyAndVisible();
        // Pages are pushed into this 320 by 568 host, which also holds the navigation bar; the
        // frames checked below are in its coordinates.
        host = plat::View::create({0, 0, 320, 568});
        window->addSubview(host);
        rootPage = TKOrderViewController::create(host, {});
        stack = TKNavigationBar::create(rootPage, host);
        host->addSubview(stack->navigationBarView());
    }
    void TearDown() override {
        PromptCenter::sharedInstance()->removeAllPrompt();
        // Pages go first; settle then drains the HTTP client and run loop while the server still
        // answers, and only after that are the shared settings cleared and the server stopped.
        page.reset();
        stack.reset();
        rootPage.reset();
        window.reset();
        settle();
        setting->saveOrderOid(std::nullopt);
        setting->savePassengerToken(std::nullopt);
        setting->setConfigModel(nullptr);
        setting->setOrderModel(nullptr);
        setting->setDoneOrder(nullptr);
        setting->setEntrance(0);
        plat::Settings::update([](plat::Settings& s) { s.apiBase.clear(); });
        server.stop();
        plat::Analytics::shared().reset();
        UiTest::TearDown();
    }

    static void configure(const plat::Value& reply) {
        TKGlobalSetting::sharedInstance()->setConfigModel(TKConfigModel::parseDataFromJson(reply));
    }
    static void settle() {
        // Three rounds: a reply handled on the run loop may start another request, which the next
        // round waits for.
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
        UiDriver::layout();
    }
    void open() {
        // An earlier page is closed first: an alert left by a failed send is dismissed, the stack
        // pops to its root, and 0.6 s lets the pop finish.
        if (page) {
            if (TKAlertView::isShow()) UiDriver::tapText("确定");
            stack->popToRootViewAnimated(false);
            UiDriver::advance(0.6);
        }
        PromptCenter::sharedInstance()->removeAllPrompt();
        // Only requests made after this open are counted by server.requests.
        server.clearRequests();
        page = TKComplaintsViewController::create(host, {});
        stack->pushViewController(page, true, rootPage);
        // The push is animated, so time runs 0.1 s past the navigation animation.
        UiDriver::advance(TKNavigationBar::kAnimationDuration + 0.1);
    }
    std::shared_ptr<TKOptionView> form() const { return page->optionView(); }
    void choose(std::size_t button) {
        ASSERT_LT(button, form()->arrayButtons().size());
        UiDriver::tap(*form()->arrayButtons()[button]);
    }
    // Types into the box and closes the keyboard with the return key.
    void type(const std::string& text) {
        UiDriver::tap(*form()->finishTextView()->textView());
        UiDriver::pasteText(text);
        // Return closes the keyboard; 0.4 s lets the form settle back.
        UiDriver::pressReturn();
        UiDriver::advance(0.4);
    }
    // After the form has settled from the keyboard's coming or going.
    void send() {
        UiDriver::advance(0.4);
        // settle waits for the request and its reply; the 1.1 s after it outlasts the 1.0 s flip
        // checked in the second test.
        UiDriver::tap(*form()->sendButton());
        settle();
        UiDriver::advance(1.1);
    }
    // The received view shows in front of the form.
    bool receivedInFront() const {
        auto received = page->compv();
        // Front means later in the host's subviews; when the form is gone or no longer in the
        // host, a received view in the host counts as in front.
        if (!received || received->superview() != host) return false;
        const auto& views = host->subviews();
        auto at = [&](const plat::View* v) {
            return std::find_if(views.begin(), views.end(), [v](const plat::ViewPtr& p) { return p.get() == v; }) -
                   views.begin();
        };
        return !form() || form()->superview() != host || at(received.get()) > at(form().get());
    }
    static Lines toasts() {
        Lines out;
        // A prompt without a message reads as an empty string; the prompts are cleared so the next
        // call sees only new ones.
        for (const auto& e : PromptCenter::sharedInstance()->mutableArrayData()) out.push_back(e.message.value_or(""));
        PromptCenter::sharedInstance()->removeAllPrompt();
        return out;
    }

    std::shared_ptr<TKGlobalSetting> setting = TKGlobalSetting::sharedInstance();
    tuka::dev::DevServer server;
    std::string token, oid;
    std::shared_ptr<plat::Window> window;
    plat::ViewPtr host;
    std::shared_ptr<TKOrderViewController> rootPage;
    std::shared_ptr<TKNavigationBar> stack;
    std::shared_ptr<TKComplaintsViewController> page;
};

TEST_F(ComplaintsPageTest, TheFormShowsTheConfiguredReasons) {
    open();
    EXPECT_NE(UiDriver::findByText("投诉"), nullptr);
    EXPECT_NE(UiDriver::findByText("打车之中碰到什么问题？"), nullptr);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->tag(), TKComplaintsViewController::kOptionViewTag);
    // The form fills the host below the 64-point bar: 568 - 64 = 504.
    EXPECT_EQ(form()->frame(), plat::Rect(0, 64, 320, 504));
    Lines titles;
    for (auto& b : form()->arrayButtons()) titles.push_back(b->title(plat::control::Normal).value_or(""));
    EXPECT_EQ(titles, (Lines{"黑车", "多收费", "绕路", "态度恶劣"}));
    // Buttons are 53 apart from y 63; the fourth sits at 63 + 159 = 222, and the text box starts
    // 18 below its 35-point height, at 275.
    EXPECT_EQ(form()->arrayButtons()[3]->frame(), plat::Rect(41, 63 + 53 * 3, 238, 35));
    EXPECT_EQ(form()->finishTextView()->textView()->placeholder(), "其他投诉理由");
    EXPECT_EQ(form()->finishTextView()->frame(), plat::Rect(41, 63 + 53 * 3 + 35 + 18, 238, 65));
    EXPECT_EQ(form()->sendButton()->frame().y(), 63 + 53 * 3 + 35 + 98);
    EXPECT_EQ(UiDriver::imageName(form()->arrayButtons()[0]->iconImageView()->image()), "finish_icon_unnormal");
    EXPECT_NE(UiDriver::findByText("提交投诉"), nullptr);
    EXPECT_EQ(page->compv(), nullptr);
}

// What each way of choosing sends, and the received view that follows.
TEST_F(ComplaintsPageTest, EachReasonSendsItsTypeAndTheFormFlipsToTheReceivedView) {
    // Built-in reasons send types 20 to 23; typed text, or a reason past the fourth, sends 24 with
    // its own text. Whichever of choosing and typing came last is what is sent.
    struct Case {
        const char* what;
        plat::Value config;
        std::function<void()> pick;
        const char* type;
        const char* content;
    } cases[] = {
        {"黑车", {{"errno", 0}}, [this] { choose(0); }, "20", "黑车"},
        {"多收费", {{"errno", 0}}, [this] { choose(1); }, "21", "多收费"},
        {"绕路", {{"errno", 0}}, [this] { choose(2); }, "22", "绕路"},
        {"态度恶劣", {{"errno", 0}}, [this] { choose(3); }, "23", "态度恶劣"},
        {"typed, trimmed of spaces", {{"errno", 0}}, [this] { type("\t 车里有烟味  "); }, "24",
         "车里有烟味"},
        {"chosen, then typed", {{"errno", 0}},
         [this] {
             choose(1);
             type("司机抽烟");
         },
         "24", "司机抽烟"},
        {"typed, then chosen", {{"errno", 0}},
         [this] {
             type("司机抽烟");
             choose(2);
         },
         "22", "绕路"},
        {"the fifth of six reasons", {{"errno", 0}, {"complaint_tip", {"一", "二", "三", "四", "五", "六", "其他"}}},
         [this] { choose(4); }, "24", "五"},
        {"the sixth of six reasons", {{"errno", 0}, {"complaint_tip", {"一", "二", "三", "四", "五", "六", "其他"}}},
         [this] { choose(5); }, "24", "六"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A complaint stored by the previous case would open the page on the received view, so it
        // is cleared first.
        setting->orderModel()->setComptxt(std::nullopt);
        configure(c.config);
        open();
        // Reset after open, so only the events of picking and sending are counted: "co_" plus the
        // type, then the confirm.
        plat::Analytics::shared().reset();
        c.pick();
        send();
        auto sent = server.requests("p_complaint");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].param("type"), std::optional<std::string>(c.type));
        EXPECT_EQ(sent[0].param("content"), std::optional<std::string>(c.content));
        EXPECT_EQ(sent[0].param("oid"), std::optional<std::string>(oid));
        EXPECT_EQ(sent[0].param("token"), std::optional<std::string>(token));
        EXPECT_EQ(plat::Analytics::shared().events(),
                  (Lines{std::string("co_") + c.type, "com_compalints_confirm"}));
        EXPECT_EQ(UiDriver::hud(), nullptr);
        ASSERT_NE(page->compv(), nullptr);
        EXPECT_EQ(page->compv()->tag(), TKComplaintsViewController::kReceivedViewTag);
        EXPECT_TRUE(receivedInFront());
        EXPECT_EQ(page->compv()->compLabel()->text(), std::optional<std::string>(c.content));
        EXPECT_EQ(setting->orderModel()->comptxt(), std::optional<std::string>(c.content));
    }
    // The flip: one animation over the host.
    bool flipped = false;
    // Records add up over all cases; one matching record is enough.
    for (const auto& r : plat::ViewAnimation::records())
        flipped |= r.animationId == "exchange_comp" && r.property == "transition" && r.duration == 1.0;
    EXPECT_TRUE(flipped);
}

TEST_F(ComplaintsPageTest, NothingChosenAndNothingTypedAsksForAReason) {
    open();
    // Spaces only: typed text is trimmed, so this counts as nothing typed and no request goes out.
    type("   ");
    send();
    EXPECT_NE(UiDriver::findByText(TKOptionView::kNoReasonText), nullptr);
    EXPECT_TRUE(server.requests("p_complaint").empty());
}

TEST_F(ComplaintsPageTest, AFailedSendKeepsTheFormAsItWas) {
    struct Case {
        const char* what;
        std::function<void()> script;
        // A refusal from the server shows an alert, its own message or a default one; a reply that
        // does not parse, or no reply, shows a toast instead.
        const char* alert;  // the alert's message, or nullptr for a toast
        const char* toast;
    } cases[] = {
        {"refused with a message", [this] { server.setErrno("p_complaint", 1004, "还没有司机接单"); }, "还没有司机接单",
         nullptr},
        {"refused without a message", [this] { server.setReply("p_complaint", {{"errno", 7}, {"errmsg", ""}}); },
         "系统忙碌中", nullptr},
        {"a reply that is not JSON", [this] { server.setRawBody("p_complaint", "busy"); }, nullptr, "投诉失败"},
        {"no answer at all",
         [] { plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; }); }, nullptr,
         "网络连接失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        c.script();
        choose(2);
        send();
        if (c.alert) {
            EXPECT_TRUE(TKAlertView::isShow());
            EXPECT_NE(UiDriver::findByText(c.alert), nullptr);
            EXPECT_TRUE(toasts().empty());
        } else {
            EXPECT_FALSE(TKAlertView::isShow());
            EXPECT_EQ(toasts(), Lines{c.toast});
        }
        EXPECT_EQ(UiDriver::hud(), nullptr);
        EXPECT_EQ(page->compv(), nullptr);
        // The reason chosen stays selected and no complaint is recorded on the order.
        EXPECT_EQ(form()->selectedIndex(), 2);
        EXPECT_FALSE(setting->orderModel()->comptxt());
        // The API base and the reply script go back to normal before the next case.
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        server.clearScript("p_complaint");
    }
    // And sending again goes through.
    if (TKAlertView::isShow()) UiDriver::tapText("确定");
    UiDriver::advance(0.5);
    // No reason is picked: the third, still selected after the failures, is sent.
    send();
    EXPECT_NE(page->compv(), nullptr);
}

TEST_F(ComplaintsPageTest, AnOrderWithAComplaintOpensOnTheReceivedView) {
    struct Case {
        const char* what;
        int entrance;
        std::optional<std::string> sentThisRun, fromHistory;
        std::optional<std::string> shown;  // nullopt: the form
    } cases[] = {
        {"sent earlier in this run", 0, "绕路", std::nullopt, "绕路"},
        {"nothing sent", 0, std::nullopt, "历史里的投诉", std::nullopt},
        {"from the history, with a complaint", 1, "本次投诉", "历史里的投诉", "历史里的投诉"},
        {"from the history, without", 1, "本次投诉", std::string(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setting->setEntrance(c.entrance);
        setting->orderModel()->setComptxt(c.sentThisRun);
        setting->setDoneOrder(TKDoneOrderModel::parseDataFromJson({{"oid", oid}, {"pcomplaint", c.fromHistory.value_or("")}}));
        open();
        if (c.shown) {
            ASSERT_NE(page->compv(), nullptr);
            // The received view starts under the 64-point bar but is the full 568 points tall.
            EXPECT_EQ(page->compv()->frame(), plat::Rect(0, 64, 320, 568));
            EXPECT_EQ(page->compv()->compLabel()->text(), c.shown);
            EXPECT_TRUE(receivedInFront());
            // A page that opens on the received view never builds its buttons or send button.
            EXPECT_TRUE(form()->arrayButtons().empty()) << "the form behind stays empty";
            EXPECT_EQ(form()->sendButton(), nullptr);
        } else {
            EXPECT_EQ(page->compv(), nullptr);
            EXPECT_EQ(form()->arrayButtons().size(), 4u);
        }
    }

    // A complaint sent from the history is kept with the finished order, so it opens on the
    // received view next time.
    setting->setEntrance(1);
    setting->setDoneOrder(TKDoneOrderModel::parseDataFromJson({{"oid", oid}}));
    open();
    choose(0);
    send();
    EXPECT_EQ(setting->doneOrder()->compTxt(), std::optional<std::string>("黑车"));
    open();
    ASSERT_NE(page->compv(), nullptr);
    EXPECT_EQ(page->compv()->compLabel()->text(), std::optional<std::string>("黑车"));
}

TEST_F(ComplaintsPageTest, AnEmptyReasonListLeavesTheTextBoxAlone) {
    configure({{"errno", 0}, {"complaint_tip", plat::Value::array()}});
    open();
    EXPECT_TRUE(form()->arrayButtons().empty());
    ASSERT_NE(form()->finishTextView(), nullptr);
    // With no buttons the text box moves up to the first button's place, y 63, and the send button
    // sits 80 below it.
    EXPECT_EQ(form()->finishTextView()->frame(), plat::Rect(41, 63, 238, 65));
    EXPECT_EQ(form()->sendButton()->frame(), plat::Rect(41, 63 + 80, 238, 41));
    type("司机拒载");
    send();
    auto sent = server.requests("p_complaint");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("type"), std::optional<std::string>("24"));
    EXPECT_EQ(sent[0].param("content"), std::optional<std::string>("司机拒载"));

    // One entry: no button either, the entry is the box's placeholder.
    setting->orderModel()->setComptxt(std::nullopt);
    configure({{"errno", 0}, {"complaint_tip", {"说说遇到的问题"}}});
    open();
    // A single entry becomes the box's placeholder rather than a button, and the box keeps its
    // full width.
    EXPECT_TRUE(form()->arrayButtons().empty());
    EXPECT_EQ(form()->finishTextView()->textView()->placeholder(), "说说遇到的问题");
    EXPECT_EQ(form()->finishTextView()->frame().width(), 238);
}

TEST_F(ComplaintsPageTest, TheFormLeavesWithThePage) {
    open();
    auto shown = form();
    // The bar's left button pops the page; once the pop has run, the form is out of the view tree
    // and the page no longer holds it.
    UiDriver::tap(*stack->navigationBarView()->leftButton());
    UiDriver::advance(0.6);
    EXPECT_TRUE(stack->isRootViewController());
    EXPECT_EQ(shown->superview(), nullptr);
    EXPECT_EQ(page->optionView(), nullptr);
}

// Written to docs/example-complaint.png (with TUKA_DOCS_DIR set) for a person to look at.
TEST_F(ComplaintsPageTest, ExampleComplaintsScreen) {
    open();
    choose(1);
    UiDriver::advance(0.5);
    UiDriver::layout();
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // A non-empty TUKA_DOCS_DIR wins; otherwise the images go under root().
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    // Written at scale 2; the second image, after the send, shows the received view.
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-complaint.png", 2));

    send();
    ASSERT_NE(page->compv(), nullptr);
    UiDriver::layout();
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-complaint-received.png", 2));
}

}  // namespace

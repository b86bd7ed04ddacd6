/*
 * Drives the driver-evaluation page through a UI driver against a local dev server, checking the
 * pay panel and comment panel states, their layout, the share and microblog flows, and the
 * persisted order record with its `TK_kCrashSign` flag. The fixture starts the server and points
 * the settings' API base at it. It then seeds the global setting with a passenger, order oid 9001
 * and a running order status, and builds a window, a 320 by 568 host view, a root order controller
 * and a navigation bar whose delegate records every request it receives. Each test calls
 * `setStatus` before `open`, which pushes a new page over the root. The test then taps, advances
 * the clock and waits for network and run-loop idle before asserting. TearDown releases the page
 * first and clears every global-setting field the tests touch, so no test inherits another's
 * order, user or entrance.
 */
#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/Settings.h"
#include "platform/sdk/SocialShare.h"

#include "platform/foundation/SdkAnswers.h"

#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "DevServer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;
using Lines = std::vector<std::string>;

// Records which of the three delegate requests arrive, in arrival order. Each one answers true,
// and tests compare `asked` with an exact list, so an extra, missing or reordered request fails
// them.
class EvaluateHome : public TKOrderViewControllerDelegate {
public:
    bool orderViewControllerSwitchToMyOrder(TKOrderViewController&) override {
        asked.push_back("switch");
        return true;
    }
    bool orderViewControllerShowAppComment(TKOrderViewController&) override {
        asked.push_back("app comment");
        return true;
    }
    bool orderViewControllerSetupCommonAddress(TKOrderViewController&) override {
        asked.push_back("addresses");
        return true;
    }
    // Holds "switch", "app comment" and "addresses" in arrival order; every fixture starts with a
    // new, empty instance.
    Lines asked;
};

class EvaluatePageTest : public tuka::test::UiTest {
protected:
    // The order matters: the server must be listening before its API base goes into settings, and
    // the user, oid and status must be in the global setting before any page is created in open().
    void SetUp() override {
        UiTest::SetUp();
        // start(0) must return a positive value, otherwise set-up stops here and no test runs
        // against a dead server.
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([this](plat::Settings& s) { s.apiBase = server.apiBase(); });
        // The comment request succeeds by default; AFailedRatingKeepsTheBoxOpenAndTheRecord
        // replaces this reply with an error.
        server.setReply("p_comment", {{"errno", 0}, {"errmsg", ""}});

        auto setting = TKGlobalSetting::sharedInstance();
        auto user = std::make_shared<TKPassengerUserModel>();
        user->setToken("T-passenger");
        setting->setPassengerUserModel(user);
        // Oid 9001 is what the rating request must send and what the done-order models in the
        // table test carry.
        setting->saveOrderOid("9001");
        // An empty value builds a status without a coupon field; setStatus then falls back to
        // parsing the null value.
        setStatus({});

        window = plat::Window::create();
        window->makeKeyAndVisible();
        // The 320 by 568 size fixes the screen-based numbers asserted later, such as the share
        // bar's top at 568 - 105.
        host = plat::View::create({0, 0, 320, 568});
        host->setBackgroundColor(plat::Color::rgb(0xEE, 0xEC, 0xE6));
        window->addSubview(host);
        base = TKOrderViewController::create(host, {});
        stack = TKNavigationBar::create(base, host);
        // The bar's view sits in the host, so its left button can be fetched and tapped as the
        // page's back button.
        host->addSubview(stack->navigationBarView());
        home = std::make_shared<EvaluateHome>();
        // The delegate is set on the navigation bar, so whatever it asks `home` is what each test
        // sees in `asked`.
        stack->setDelegate(home);
    }
    void TearDown() override {
        // The page goes before the stack and the root controller that it is pushed over.
        page.reset();
        stack.reset();
        base.reset();
        window.reset();
        // Prompts queued by one test (for example a failed rating's message) would otherwise still
        // be at the front for the next.
        PromptCenter::sharedInstance()->removeAllPrompt();
        auto setting = TKGlobalSetting::sharedInstance();
        // Every field set by setStatus, the table test or the share tests is cleared, including
        // entrance back to 0 and no common address, which the three-star rating relies on.
        setting->setOrderStatus(nullptr);
        setting->setPassengerUserModel(nullptr);
        setting->setDoneOrder(nullptr);
        setting->setEntrance(0);
        setting->saveOrderOid(std::nullopt);
        setting->setCommonAddressModel(nullptr);
        unsetenv("TUKA_API_BASE");
        server.stop();
        UiTest::TearDown();
    }
    // The running order as the wait for the taxi leaves it: boarded, archived, the sign set.
    static void setStatus(const plat::Value& coupon, int isCmt = 0, int score = 0, const std::string& text = "") {
        // Status 3 with driver D1001: the card's name label must show this name, and the driver
        // page must receive this did.
        plat::Value json = {{"errno", 0},
                            {"status", 3},
                            {"driver", {{"did", "D1001"}, {"name", "王师傅"}, {"card", "京B12345"}}}};
        // Only a non-null coupon goes into the JSON. If parsing leaves no coupon model, one parsed
        // from the same value is set, so an empty coupon still takes that path.
        if (!coupon.is_null()) json["coupon"] = coupon;
        auto status = TKOrderStatusModel::parseDataFromJson(json);
        if (!status->couponModel()) status->setCouponModel(TKCouponModel::parseDataFromJson(coupon));
        // These three setters run after parsing, so they decide the rating state whatever the JSON
        // held; the table test uses them for a rating made before a restart.
        status->setIsCmt(isCmt);
        status->setScore(score);
        status->setCmtContent(text);
        TKGlobalSetting::sharedInstance()->setOrderStatus(status);
        // Runs after the status is stored; record() is then expected to load a record at
        // waitstatus 3.
        TKOrderHelper::toWaitRealOrder(3);
        // Every setup starts with the sign at 1, so a test can see it drop to 0 when the record is
        // released.
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
    }
    // The "pay" text holds a #, which the tip label shows filled with the reduced fare, for
    // example "18.5" after 23.5 is typed. The formula has a single range.
    static plat::Value sampleCoupon() {
        return {{"paying", "使用优惠券最高减5元"},
                {"pay", "优惠后只需支付#元"},
                {"timeout", "订单已超过支付时间"},
                {"pay_order_title", "支付成功"},
                {"pay_order_subtitle", "已优惠5元"},
                {"formula", {{{"min", 0}, {"max", -1}, {"coupon", 500}}}}};
    }
    // Over the real-time wait for the taxi, which declared the order type.
    void open(std::weak_ptr<plat::NavigationController> nav = {}) {
        TKGlobalSetting::sharedInstance()->saveOrderType(TKOrderType::RealTimeVoice, TKMapState::Resend);
        // The navigation controller is optional. Only the microblog test passes a real one, so it
        // can check which controller presents the sign-in.
        page = TKEvaluateDriverViewController::create(host, std::move(nav));
        stack->pushViewController(page, true, base);
        // Every animated step in these tests is followed by advancing the driver's clock 0.6 s
        // before any frame or state is read.
        UiDriver::advance(0.6);
    }
    // Reads the flag as an integer: 1 while the order record is held, 0 once a test expects it
    // released.
    static long long sign() { return plat::UserDefaults::standard().integer("TK_kCrashSign"); }
    // Three rounds of HTTP idle followed by run-loop idle let a reply whose handler starts another
    // request or queues main-loop work finish before the assertions run.
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }
    // Touches the star of that number, types the comment and submits.
    void rate(int stars, const std::string& text) {
        touchStar(stars);
        // If the star did not open the comment box, rate stops here, before typing text into
        // whatever holds focus.
        ASSERT_EQ(page->commentView()->commentStatus(), TKCommentView::kEditing);
        UiDriver::typeText(text);
        // Submitting, then settle() so the comment request and its reply are handled, then the
        // clock advance for whatever the result animates.
        UiDriver::tap(*page->commentView()->commentButton());
        settle();
        UiDriver::advance(0.6);
    }
    // touchStar(5) taps the DLStarView tagged 4, because tags run from 0. Other subviews are
    // skipped, and a number with no matching star taps nothing.
    void touchStar(int stars) {
        for (auto& v : page->commentView()->starControl()->subviews())
            if (dynamic_cast<DLStarView*>(v.get()) && v->tag() == stars - 1) UiDriver::tap(*v);
        UiDriver::advance(0.6);
    }
    // What a confirmed payment result does.
    void paid() {
        // The two calls run in this order with no network wait; tests read the sign and the record
        // straight afterwards.
        page->paySuccess();
        page->removeCrashOrderIfFinish();
        UiDriver::advance(0.6);
    }
    // Null once the record has been released, as the tests expect after both payment and rating
    // are done.
    std::shared_ptr<TKWaitOrderModel> record() const { return TKOrderHelper::loadCrashOrder(); }

    tuka::dev::DevServer server;
    std::shared_ptr<plat::Window> window;
    plat::ViewPtr host;
    std::shared_ptr<TKOrderViewController> base;
    std::shared_ptr<TKNavigationBar> stack;
    std::shared_ptr<EvaluateHome> home;
    // Reset in TearDown first, and at the end of each case in the table tests so the next case
    // opens a new page.
    std::shared_ptr<TKEvaluateDriverViewController> page;
};

TEST_F(EvaluatePageTest, OpensUnderTheCardWithBothPanelsIdle) {
    setStatus(sampleCoupon());
    open();
    EXPECT_TRUE(stack->isTopViewController(page));
    EXPECT_NE(UiDriver::findByText("支付与评价"), nullptr);
    EXPECT_NE(UiDriver::findByText("投诉"), nullptr);
    ASSERT_NE(page->driverInfoView(), nullptr);
    // The card sits right under the bar at y 64 and is 78 high, so the background below starts at
    // 64 + 78 = 142.
    EXPECT_EQ(page->driverInfoView()->frame(), plat::Rect(0, 64, 320, 78));
    EXPECT_EQ(page->driverInfoView()->driverNameLabel()->text(), "王师傅");
    // Inset 7 on each side: 320 - 2 * 7 = 306.
    EXPECT_EQ(page->backgroundView()->frame(), plat::Rect(7, 142, 306, 311));
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kNotPaid);
    EXPECT_EQ(page->payView()->frame().y(), 68);
    // The comment panel starts at 198: the pay panel's top 68, plus 100, plus 30.
    EXPECT_EQ(page->commentView()->frame().y(), 68 + 100 + 30);
    EXPECT_TRUE(UiDriver::isShown(*page->tipLabel()));
    EXPECT_NE(UiDriver::findByText("使用优惠券最高减5元"), nullptr);

    // Entering the amount lifts the card; a tap on the panel closes the entry again.
    UiDriver::tap(*page->payView()->inputView());
    // Entering moves the card from y 64 to -68 and hides the comment panel.
    UiDriver::advance(0.6);
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kEntering);
    EXPECT_EQ(page->driverInfoView()->frame().y(), -68);
    EXPECT_FALSE(UiDriver::isShown(*page->commentView()));
    // (10, 300) in the background's own coordinates is near the bottom of its 311-point height,
    // away from both panels' controls.
    UiDriver::tap(UiDriver::screenPoint(*page->backgroundView(), {10, 300}));
    UiDriver::advance(0.6);
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kNotPaid);
    EXPECT_EQ(page->driverInfoView()->frame().y(), 64);
    EXPECT_TRUE(UiDriver::isShown(*page->commentView()));

    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // Screenshots go to TUKA_DOCS_DIR when it is set and non-empty, otherwise to root(); the
    // directory is created first.
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    // The driver's photo is drawn in, whenever the machine lets it arrive.
    const auto photo = page->driverInfoView()->driverImageView();
    const auto placeholder = plat::Image::named("driver_default");
    // Up to eight rounds of download, background and main-loop idle; the loop ends as soon as the
    // image is no longer the placeholder, and the expectation below fails if it never arrives.
    for (int round = 0; round < 8 && photo->image() == placeholder; ++round) {
        plat::HttpClient::downloads().waitUntilIdle();
        plat::waitForBackgroundIdle();
        plat::RunLoop::main().runUntilIdle();
    }
    EXPECT_NE(photo->image(), placeholder);
    EXPECT_NE(photo->image(), nullptr);
    UiDriver::advance(0.1);
    // The 2 renders the screen at scale 2.
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-evaluate.png", 2));

    // And a fare being typed on the panel's pad, the coupon applied.
    UiDriver::tap(*page->payView()->inputView());
    UiDriver::advance(0.6);
    // Keys 2, 3, point and 5 type 23.5, and the tip is expected to show 18.5, five less.
    for (int code : {2, 3, TKDecimalNumberPadView::kPointKey, 5})
        UiDriver::tap(*page->payView()->numberPad()->keyForCode(code));
    EXPECT_EQ(page->payView()->priceTipLabel()->text(), std::optional<std::string>("优惠后只需支付18.5元"));
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-evaluate-entry.png", 2));
}

// While the fare is typed the card rises so that the fare's box stands where it stood: in the
// same place whether the driver was rated before or after, on both systems, and always under
// the bar. Rated first, the page goes to docs/example-evaluate-rated-entry.png.
TEST_F(EvaluatePageTest, TheFareBoxStaysPutWhenTheDriverWasRatedFirst) {
    struct Case {
        const char* system;
        float lift;   // the card's tops are this much higher below 7.0
        float bar;    // the bar's bottom
    } cases[] = {{"7.1", 0, 64}, {"6.1", 20, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        plat::Device::current().setSystemVersion(c.system);
        setStatus(sampleCoupon());
        open();
        // Returns the input's frame on screen while entering, so the unrated and rated positions
        // can be compared directly.
        auto enter = [this] {
            UiDriver::tap(*page->payView()->inputView());
            UiDriver::advance(0.6);
            EXPECT_EQ(page->payView()->payStatus(), TKPayView::kEntering);
            return UiDriver::screenFrame(*page->payView()->inputView());
        };
        auto leave = [this] {
            UiDriver::tap(UiDriver::screenPoint(*page->backgroundView(), {10, 300}));
            UiDriver::advance(0.6);
            EXPECT_EQ(page->payView()->payStatus(), TKPayView::kNotPaid);
        };

        // Paying first: the card goes 68 pt up.
        const plat::Rect unrated = enter();
        EXPECT_EQ(page->driverInfoView()->frame().y(), -68 - c.lift);
        // The fare box never rises above the bar's bottom for either system.
        EXPECT_GE(unrated.y(), c.bar);
        leave();

        // Rated first: the panel already stands 38 pt higher, so the card rises 38 pt less.
        rate(5, "很准时");
        ASSERT_EQ(page->commentView()->commentStatus(), TKCommentView::kRated);
        const plat::Rect rated = enter();
        // For example on 6.1, -30 - 20 = -50. The card stops 38 pt lower than when unrated, which
        // keeps the fare box's screen frame identical.
        EXPECT_EQ(page->driverInfoView()->frame().y(), -30 - c.lift);
        EXPECT_EQ(rated, unrated);
        EXPECT_FALSE(UiDriver::isShown(*page->commentView()));
        // Only the 7.1 case types a fare and writes the picture, so the file is written once per
        // run.
        if (std::string(c.system) == "7.1") {
            // Keys 2 and 5 type 25, and the tip is expected to show 20.
            for (int code : {2, 5}) UiDriver::tap(*page->payView()->numberPad()->keyForCode(code));
            EXPECT_EQ(page->payView()->priceTipLabel()->text(), std::optional<std::string>("优惠后只需支付20元"));
            const char* docs = std::getenv("TUKA_DOCS_DIR");
            const std::string dir = docs && *docs ? std::string(docs) : root();
            plat::file::makeDirectories(dir);
            ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-evaluate-rated-entry.png", 2));
        }
        leave();
        // Popping without animation and dropping the page lets the next case rebuild the page
        // under the other system version.
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
        page.reset();
    }
}

// The comment box keeps thin sides when its picture stretches across it (no side caps): drawn
// alone, its left border is a line, not a band. The page with the box open over the keys goes
// to docs/example-comment-box.png.
TEST_F(EvaluatePageTest, CommentBoxKeepsThinSidesOverTheKeyboard) {
    setStatus(sampleCoupon());
    open();
    // Four stars open the box; the text is typed so the box is rendered with content and the
    // keyboard up.
    touchStar(4);
    ASSERT_EQ(page->commentView()->commentStatus(), TKCommentView::kEditing);
    UiDriver::typeText("师傅开得很稳");
    UiDriver::advance(0.6);
    // Layout runs before rendering so the box is drawn at its current frame.
    UiDriver::layout();
    auto box = page->commentView()->commentInputView();
    EXPECT_EQ(UiDriver::firstResponder(), box->commentTextView());
    plat::PixelBuffer px = plat::render::renderView(*box, 2);
    // Index width * (height / 2) is the first pixel of the middle row of the ARGB buffer.
    const std::uint32_t* row = &px.argb[static_cast<std::size_t>(px.width * (px.height / 2))];
    int border = 0;
    while (border < px.width && row[border] != 0xffffffffu) ++border;
    EXPECT_GT(border, 0);
    // At scale 2, four pixels are two points.
    EXPECT_LE(border, 4) << "pixels of the left border at scale 2";

    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-comment-box.png", 2));
}

// The table covers six starting situations.
TEST_F(EvaluatePageTest, CouponAndEarlierRatingDecideTheFirstStates) {
    struct Case {
        const char* what;
        plat::Value coupon;
        // Each case sets the coupon, the entrance, the rating flag on the status and the flag and
        // score on the done order. The text is used for both. The last fields are the expected pay
        // and comment states (compared as plain integers), the star count and the text to be
        // shown.
        int entrance, statusCmt, doneCmt;
        const char* doneScore;
        std::string text;
        int pay, comment, stars;
        const char* shownText;
    } cases[] = {
        {"paid", {{"is_pay", true}, {"pay_order_title", "支付成功"}}, 0, 0, 0, "0", "", 2, 0, 0, "支付成功"},
        {"closed", {{"is_timeout", true}, {"timeout", "已超过支付时间"}}, 0, 0, 0, "0", "", 3, 0, 0, "支付已关闭"},
        {"rated before a restart", sampleCoupon(), 0, 1, 0, "0", "很准时", 0, 2, 5, "\"很准时\""},
        {"rated, from the history", sampleCoupon(), 1, 0, 1, "4", "车很干净", 0, 2, 4, "\"车很干净\""},
        {"rated with no text, from the history", sampleCoupon(), 1, 0, 1, "3", "", 0, 2, 3, nullptr},
        {"history, not rated", sampleCoupon(), 1, 1, 0, "0", "", 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The status always gets score 5. The restart case expects those 5 stars, but the history
        // cases expect the done order's score1 (4 and 3), and "history, not rated" expects no
        // rating despite the status flag.
        setStatus(c.coupon, c.statusCmt, 5, c.text);
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setEntrance(c.entrance);
        auto done = TKDoneOrderModel::parseDataFromJson(
            {{"oid", "9001"}, {"is_cmt", c.doneCmt}, {"score1", c.doneScore}, {"cmt_content", c.text}});
        // A done order is only set for entrance 1; otherwise it is cleared, so no earlier case's
        // model is left behind.
        setting->setDoneOrder(c.entrance == 1 ? done : nullptr);
        open();
        EXPECT_EQ(page->payView()->payStatus(), c.pay);
        EXPECT_EQ(page->commentView()->commentStatus(), c.comment);
        EXPECT_EQ(page->commentView()->commentScore(), c.stars);
        // A rating that is already made locks the stars and hides the submit button. The tip shows
        // the text in quotes, or nothing when there was no text.
        if (c.comment == TKCommentView::kRated) {
            EXPECT_FALSE(page->commentView()->starControl()->isEnabled());
            EXPECT_FALSE(UiDriver::isShown(*page->commentView()->commentButton()));
            EXPECT_EQ(page->commentView()->commentTipLable()->text().value_or(""), c.shownText ? c.shownText : "");
        } else if (c.shownText) {
            EXPECT_NE(UiDriver::findByText(c.shownText), nullptr);
        }
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
        page.reset();
    }
}

TEST_F(EvaluatePageTest, RatingThenPayingReleasesTheRecordAtThePayment) {
    setStatus(sampleCoupon());
    open();
    rate(5, "很准时");
    // Exactly one comment request must be sent, carrying the score, the text and the order's oid.
    auto request = server.requests("p_comment");
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].param("score1"), std::optional<std::string>("5"));
    EXPECT_EQ(request[0].param("content"), std::optional<std::string>("很准时"));
    EXPECT_EQ(request[0].param("oid"), std::optional<std::string>("9001"));
    EXPECT_EQ(page->commentView()->commentStatus(), TKCommentView::kRated);
    EXPECT_TRUE(page->hasCommented());
    EXPECT_EQ(page->commentScore(), 5);
    EXPECT_EQ(page->commentView()->commentTipLable()->text(), std::optional<std::string>("\"很准时\""));
    // Only rated: still the boarded record, now with the rating.
    EXPECT_EQ(sign(), 1);
    auto kept = record();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->waitstatus(), 3);
    EXPECT_EQ(kept->isCmt(), 1);
    EXPECT_EQ(kept->score(), 5);
    // Five stars lead to the app-comment request and nothing else.
    EXPECT_EQ(home->asked, (Lines{"app comment"}));

    paid();
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kPaid);
    // Payment after the rating drops the sign and the record.
    EXPECT_EQ(sign(), 0);
    EXPECT_EQ(record(), nullptr);
    // The share prompt: "下次再说" keeps it for the next payment.
    ASSERT_NE(TKAlertView::current(), nullptr);
    // The share prompt is the alert tagged 5.
    EXPECT_EQ(TKAlertView::current()->tag(), 5);
    EXPECT_NE(UiDriver::findByText("分享给好友"), nullptr);
    UiDriver::tapText("下次再说");
    UiDriver::advance(0.6);
    // Declining leaves pop_share_key false and opens no share bar.
    EXPECT_FALSE(plat::UserDefaults::standard().boolValue("pop_share_key"));
    EXPECT_EQ(page->shareMenuView(), nullptr);
}

TEST_F(EvaluatePageTest, PayingThenRatingReleasesTheRecordAtTheRating) {
    setStatus(sampleCoupon());
    // The share picture's URL points at a path the dev server has no file for, which sets up the
    // icon fallback checked below.
    TKGlobalSetting::sharedInstance()->orderStatus()->setShareModel(TKPayShareModel::parseDataFromJson(
        {{"show_sharebutton", true},
         {"weixin_share_title", "途卡打车"},
         {"weixin_share_content", "微信支付不用找零"},
         {"weixin_share_url", "http://www.tukadache.com/share"},
         {"weixin_share_pic", server.apiBase() + "/no-such-picture.png"},
         {"activityid", "A7"}}));
    open();
    paid();
    // Paying first keeps the sign at 1 and the record at waitstatus 3; the release waits for the
    // rating.
    EXPECT_EQ(sign(), 1);
    ASSERT_NE(record(), nullptr);
    EXPECT_EQ(record()->waitstatus(), 3);
    // "分享给好友" never asks again and opens the share bar over a dimmed screen.
    // The alert stands in front of the paid panel's button of the same title.
    ASSERT_TRUE(UiDriver::tapText("分享给好友"));
    UiDriver::advance(0.6);
    // Accepting sets pop_share_key to true.
    EXPECT_TRUE(plat::UserDefaults::standard().boolValue("pop_share_key"));
    ASSERT_NE(page->shareMenuView(), nullptr);
    // The bar is 105 high along the screen's bottom: y = 568 - 105 = 463.
    EXPECT_EQ(page->shareMenuView()->frame(), plat::Rect(0, 568 - 105, 320, 105));
    // Tapping the dimmed background removes both the bar and the dimming view.
    UiDriver::tap(*page->shareBg());
    UiDriver::advance(0.6);
    EXPECT_EQ(page->shareMenuView(), nullptr);
    EXPECT_EQ(page->shareBg(), nullptr);
    // The paid panel's share button opens it again.
    UiDriver::tap(*page->payView()->payButton());
    UiDriver::advance(0.6);
    ASSERT_NE(page->shareMenuView(), nullptr);
    // The chat-app button closes the bar, then an action sheet asks where to share.
    UiDriver::tap(*page->shareMenuView()->wechatBtn());
    UiDriver::advance(0.6);
    EXPECT_EQ(page->shareMenuView(), nullptr);
    // To the moments; the picture that does not come is replaced by the application's icon.
    plat::SdkAnswers::shared().set("chatapp.share", {"back"});
    // The scripted "back" answer is set and the recorded share data is emptied, so the checks
    // below see only this share.
    plat::SocialShare::shared().shareData() = {};
    ASSERT_NE(UiDriver::actionSheet(), nullptr);
    EXPECT_EQ(UiDriver::actionSheet()->title(), "分享到微信");
    // Answer 1 chooses the timeline type, as the check on shareWechatType confirms.
    UiDriver::answerActionSheet(1);
    UiDriver::finishDownloads();
    UiDriver::advance(0.1);
    const auto& shared = plat::SocialShare::shared().shareData();
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->shareWechatType(), TKSNSHelper::kShareTypeWechatTimeline);
    EXPECT_EQ(shared.title, "途卡打车");
    EXPECT_EQ(shared.webpageUrl, "http://www.tukadache.com/share");
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->activityId(), std::optional<std::string>("A7"));
    // The unreachable picture is replaced by the image named Icon, and no progress indicator
    // remains afterwards.
    EXPECT_EQ(UiDriver::imageName(shared.shareImage), "Icon");
    EXPECT_EQ(page->progressHUD(), nullptr);
    UiDriver::advance(0.5);

    // Three stars and no common address: the addresses prompt instead of the app rating.
    rate(3, "");
    // An empty comment sends no content parameter at all, not an empty string.
    EXPECT_EQ(server.requests("p_comment").at(0).param("content"), std::nullopt);
    EXPECT_EQ(page->commentView()->commentStatus(), TKCommentView::kRated);
    EXPECT_EQ(sign(), 0);
    EXPECT_EQ(record(), nullptr);
    // Three stars with no common address (TearDown and setup leave it null) ask for addresses
    // instead of an app comment.
    EXPECT_EQ(home->asked, (Lines{"addresses"}));

    // A later payment with sharing declined offers the app rating.
    page->paySuccess();
    // A second payment shows no share alert and appends the app-comment request to the list.
    EXPECT_EQ(TKAlertView::current(), nullptr);
    EXPECT_EQ(home->asked, (Lines{"addresses", "app comment"}));
}

TEST_F(EvaluatePageTest, AFailedRatingKeepsTheBoxOpenAndTheRecord) {
    setStatus(sampleCoupon());
    open();
    // Every comment request now fails with errno 1020 and this message.
    server.setErrno("p_comment", 1020, "评价失败");
    rate(4, "好");
    EXPECT_EQ(page->commentView()->commentStatus(), TKCommentView::kEditing);
    EXPECT_FALSE(page->hasCommented());
    EXPECT_EQ(sign(), 1);
    // The failure's message must be the first prompt queued, with no progress indicator left and
    // no delegate request made.
    ASSERT_FALSE(PromptCenter::sharedInstance()->mutableArrayData().empty());
    EXPECT_EQ(PromptCenter::sharedInstance()->mutableArrayData().front().message,
              std::optional<std::string>("评价失败"));
    EXPECT_EQ(page->progressHUD(), nullptr);
    EXPECT_TRUE(home->asked.empty());
}

TEST_F(EvaluatePageTest, TheBackButtonReleasesTheRecordAndClosesAnEntryFirst) {
    setStatus(sampleCoupon());
    open();
    auto back = stack->navigationBarView()->leftButton();
    ASSERT_NE(back, nullptr);

    UiDriver::tap(*page->payView()->inputView());
    UiDriver::advance(0.6);
    // The first back tap during fare entry releases the sign and closes the entry, but stays on
    // the page.
    UiDriver::tap(*back);
    UiDriver::advance(0.6);
    EXPECT_EQ(sign(), 0);
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kNotPaid);
    EXPECT_TRUE(stack->isTopViewController(page));

    // The sign is set to 1 again so the next release can be seen.
    plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
    touchStar(1);
    ASSERT_EQ(page->commentView()->commentStatus(), TKCommentView::kEditing);
    // During a comment edit, back returns the box to kNotRated and still stays on the page.
    UiDriver::tap(*back);
    UiDriver::advance(0.6);
    EXPECT_EQ(sign(), 0);
    EXPECT_EQ(page->commentView()->commentStatus(), TKCommentView::kNotRated);
    EXPECT_TRUE(stack->isTopViewController(page));
    EXPECT_TRUE(home->asked.empty());

    plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
    // Only with nothing open does back pop to the root and ask "switch". Afterwards the page no
    // longer has its card or pay view.
    UiDriver::tap(*back);
    UiDriver::advance(0.6);
    EXPECT_EQ(sign(), 0);
    EXPECT_EQ(home->asked, (Lines{"switch"}));
    EXPECT_TRUE(stack->isRootViewController());
    EXPECT_EQ(page->driverInfoView(), nullptr);
    EXPECT_EQ(page->payView(), nullptr);
}

TEST_F(EvaluatePageTest, ComplaintsAndTheDriverPageCoverThePageAndGiveTheEntryBack) {
    setStatus(sampleCoupon());
    open();
    UiDriver::tap(*page->payView()->inputView());
    UiDriver::advance(0.6);
    UiDriver::tapText("投诉");
    UiDriver::advance(0.6);
    // The complaint screen covers the page and takes away the keyboard focus.
    EXPECT_FALSE(stack->isTopViewController(page));
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    auto pay = page->payView();
    ASSERT_NE(pay, nullptr);
    stack->popViewControllerAnimated(true);
    UiDriver::advance(0.6);
    EXPECT_TRUE(stack->isTopViewController(page));
    // After the pop the same pay view is back and its price field has focus again; the complaint
    // flag is cleared.
    EXPECT_EQ(page->payView(), pay);
    EXPECT_EQ(UiDriver::firstResponder(), pay->inputView()->priceTextField());
    EXPECT_FALSE(page->isClickComplain());

    // The card's head opens the driver's page for the order's driver.
    page->payView()->setPayStatus(TKPayView::kNotPaid);
    UiDriver::advance(0.6);
    auto card = page->driverInfoView();
    UiDriver::tap(*card->driverImageView());
    UiDriver::advance(0.6);
    auto driverPage = std::dynamic_pointer_cast<TKDriverController>(stack->topOrderViewController());
    ASSERT_NE(driverPage, nullptr);
    // The driver page receives the did D1001 from setStatus.
    EXPECT_EQ(driverPage->driverID(), std::optional<std::string>("D1001"));
    stack->popViewControllerAnimated(true);
    UiDriver::advance(0.6);
    // The same card and pay view objects survive the driver page, so the page was not rebuilt.
    EXPECT_EQ(page->driverInfoView(), card);
    EXPECT_EQ(page->payView(), pay);
}

// Made, the page sets up the share kit: its key and Sina Weibo's single sign-on.
TEST_F(EvaluatePageTest, CreatingThePageSetsUpTheShareKit) {
    setStatus(sampleCoupon());
    // Before the page exists, neither the global flag nor the kit's key is set.
    ASSERT_FALSE(TKGlobalSetting::sharedInstance()->hasSetUmengAppKey());
    ASSERT_FALSE(plat::SocialShare::shared().appKey());
    // The page is only created, never pushed; construction alone is expected to set the key to the
    // share helper's key and turn on single sign-on for "sina".
    page = TKEvaluateDriverViewController::create(host, {});
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->hasSetUmengAppKey());
    EXPECT_EQ(plat::SocialShare::shared().appKey(), std::optional<std::string>(TKShareHelper::umengAppKey()));
    EXPECT_TRUE(plat::SocialShare::shared().isSsoEnabled("sina"));
}

// The share bar's microblog buttons after paying: signed in, the compose screen at once with
// the payment's share texts; otherwise the sign-in from the page's navigation controller, then
// the friends behind a progress indicator; only friends that arrive open the compose screen. A
// sign-in that never ends leads to nothing more.
TEST_F(EvaluatePageTest, MicroblogSharesSignInAndOpenTheComposeScreen) {
    struct Case {
        const char* what;
        bool sina;
        const char* login;    // the sign-in's answer; "" none ever; null signed in before
        const char* friends;  // the friend list's code; null 200
        const char* error;    // the alert's text; null none
        // A null login means signed in before. An empty one means the sign-in is never answered.
        // The expected kit calls differ by kit: "sina" also reads the account between login and
        // friends, while "tencent" does not.
        std::vector<std::string> kitCalls;  // from the button on
    } cases[] = {
        {"Sina Weibo signed in before", true, nullptr, nullptr, nullptr, {}},
        {"Tencent Weibo signed in before", false, nullptr, nullptr, nullptr, {}},
        {"Sina Weibo signed in on the way", true, "allow", nullptr, nullptr, {"login sina", "account", "friends sina"}},
        {"Tencent Weibo signed in on the way", false, "allow", nullptr, nullptr, {"login tencent", "friends tencent"}},
        {"a sign-in that never ends", true, "", nullptr, nullptr, {"login sina"}},
        {"a failed friend list", false, "allow", "506", "获取好友失败", {"login tencent", "friends tencent"}},
    };
    // A real navigation controller with a plain root is passed to open(), so the sign-in presenter
    // and the compose screen can be checked on it.
    auto nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
    window->setRootViewController(nav);
    window->addSubview(host);  // over the controller's view
    // The status is already paid, so the page opens with the paid panel.
    setStatus({{"is_pay", true}, {"pay_order_title", "支付成功"}});
    TKGlobalSetting::sharedInstance()->orderStatus()->setShareModel(TKPayShareModel::parseDataFromJson(
        {{"weibo_share_content", "用途卡打车，微信支付不用找零"}, {"share_pic", "http://www.tukadache.com/p.png"},
         {"activityid", "A7"}}));
    open(nav);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.sina ? "sina" : "tencent";
        auto& kit = plat::SocialShare::shared();
        // The kit keeps its accounts; each case starts signed out, or signed in before.
        kit.unbind(name, {});
        settle();
        // For the "signed in before" cases, the sign-in is scripted to allow and done here, before
        // the button, and must leave the kit authorized.
        if (!c.login) {
            plat::SdkAnswers::shared().set("microblog.login", {"allow"});
            kit.login(name, {});
            settle();
            ASSERT_TRUE(kit.isAuthorized(name));
        }
        // A script's last answer stays; none means the sign-in is never answered.
        plat::SdkAnswers::shared().set("microblog.login", c.login && *c.login ? Lines{c.login} : Lines{});
        plat::SdkAnswers::shared().set("microblog.friends", {c.friends ? c.friends : "200"});
        // The reset comes after the earlier sign-in, so the calls compared later start from the
        // button.
        kit.reset();

        // popShare opens the share bar directly, without going through a payment.
        page->popShare();
        UiDriver::advance(0.6);
        ASSERT_NE(page->shareMenuView(), nullptr);
        UiDriver::tap(c.sina ? *page->shareMenuView()->weiboBtn() : *page->shareMenuView()->tecentBtn());
        settle();
        UiDriver::advance(0.6);
        EXPECT_EQ(page->shareMenuView(), nullptr) << "the bar goes first";
        EXPECT_EQ(kit.calls(), c.kitCalls);
        if (c.login) {
            // Whenever a sign-in happens, it must be presented from the page's navigation
            // controller.
            EXPECT_EQ(kit.loginPresenter(), nav);
        }
        // No progress indicator may remain on the host, whatever the outcome.
        EXPECT_EQ(plat::ProgressHUD::forView(host), nullptr);
        auto presented = std::dynamic_pointer_cast<plat::NavigationController>(nav->presentedViewController());
        auto compose = presented ? std::dynamic_pointer_cast<TKSendWbViewController>(presented->topViewController())
                                 : nullptr;
        // A compose screen is expected only with no error and a sign-in that finished. A failed
        // friend list and a never-answered sign-in both give none.
        ASSERT_EQ(compose != nullptr, !c.error && !(c.login && !*c.login));
        if (compose) {
            EXPECT_EQ(compose->typeOfSNS(), name);
            EXPECT_EQ(compose->content(), "用途卡打车，微信支付不用找零");
            EXPECT_EQ(compose->contentPicUrl(), "http://www.tukadache.com/p.png");
            EXPECT_EQ(compose->activityId(), std::optional<std::string>("A7"));
            // Dismissed without animation so the next case starts with nothing presented.
            nav->dismissViewController(false);
            window->addSubview(host);  // the controller's view comes back in front of it
        }
        // An alert shows only for the failed friend list, and it is closed with "确定".
        EXPECT_EQ(TKAlertView::isShow(), c.error != nullptr);
        if (c.error) {
            EXPECT_NE(UiDriver::findByText(c.error), nullptr);
            UiDriver::tapText("确定");
        }
        // A sign-in that never ends leaves exactly one outside prompt of kind microblog.login,
        // which is dismissed before the next case.
        if (c.login && !*c.login) {
            ASSERT_EQ(plat::OutsidePrompt::visiblePrompts().size(), 1u);
            EXPECT_EQ(plat::OutsidePrompt::frontmost()->kind(), "microblog.login");
            plat::OutsidePrompt::dismissAll();
        }
        // Leftover work and animations are allowed to finish before the next case unbinds the kit.
        UiDriver::runUntilIdle();
        UiDriver::advance(0.6);
    }
}

}  // namespace

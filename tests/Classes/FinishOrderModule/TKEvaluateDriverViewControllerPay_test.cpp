// Paying the fare through the chat app, against the dev server's payment operations, on the
// virtual clock. The chat app's pay dialog is answered by script ("pay", "cancel", "back", "fail").
#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes/Model/NodeModel/TKCompanyModel.h"
#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/Model/RequestModel/TKPayModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "DevServer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/ChatApp.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/OutsidePrompt.h"
#include "support/PumpUntil.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;
using tuka::dev::PayPlan;
constexpr const char* kAppId = "wx5f0c3a9d2b7e6148";
constexpr const char* kPhone = "13800138000";
constexpr const char* kAppKey = "devserver-pay-key";  // what the dev server's parameters carry

// What the application delegate does with the chat app's answers: the opened URL becomes the
// payment notification.
class ChatAppForwarder : public plat::ApplicationDelegate,
                         public plat::ChatAppResponseReceiver,
                         public std::enable_shared_from_this<ChatAppForwarder> {
public:
    bool openURL(plat::Application&, const std::string& url, const std::string&, const plat::Value&) override {
        return plat::ChatApp::shared().handleOpenURL(url, weak_from_this());
    }
    void onResp(const plat::ChatAppResponse& response) override {
        if (response.kind != plat::ChatAppResponse::Kind::Pay) return;
        plat::NotificationCenter::defaultCenter().post("kPayResultNotification",
                                                       {{"errCode", response.errCode}, {"errStr", response.errStr}});
    }
};

class EvaluatePayTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([this](plat::Settings& s) {
            s.apiBase = server.apiBase();
            s.payBase = server.payBase();
            s.chatAppNoticeUrl = server.chatAppNoticeUrl();
        });
        plat::Application::shared().launch(forwarder);
        plat::ChatApp::shared().registerApp(kAppId);

        window = plat::Window::create();
        window->makeKeyAndVisible();
        host = plat::View::create({0, 0, 320, 568});
        // The controller the progress indicator shows over.
        nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
        window->setRootViewController(nav);
        window->addSubview(host);
        base = TKOrderViewController::create(host, nav);
        stack = TKNavigationBar::create(base, host);
        host->addSubview(stack->navigationBarView());
    }
    void TearDown() override {
        page.reset();
        stack.reset();
        base.reset();
        nav.reset();
        window.reset();
        PromptCenter::sharedInstance()->removeAllPrompt();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setOrderStatus(nullptr);
        setting->setPassengerUserModel(nullptr);
        setting->saveOrderOid(std::nullopt);
        server.stop();
        UiTest::TearDown();
    }

    // A boarded order of a logged-in passenger, paid as the plan says; the page over it.
    void open(const PayPlan& plan = {}, bool withCoupon = true) {
        std::string token;
        server.withWorld([&](tuka::dev::World& world) {
            token = world.issueToken(kPhone);
            tuka::dev::Order order;
            order.phone = kPhone;
            auto& added = world.addOrder(order);
            tuka::dev::OrderPlan orderPlan;
            orderPlan.pay = plan;
            added.plan = orderPlan;
            added.driverId = world.drivers.front().did;
            added.status = tuka::dev::Order::kAboard;
            oid = added.oid;
            statusJson = world.statusOf(added);
        });
        auto setting = TKGlobalSetting::sharedInstance();
        auto user = std::make_shared<TKPassengerUserModel>();
        user->setToken(token);
        setting->setPassengerUserModel(user);
        setting->setPhoneNumber(std::string(kPhone));
        setting->saveOrderOid(oid);
        statusJson["errno"] = 0;
        auto status = TKOrderStatusModel::parseDataFromJson(statusJson);
        ASSERT_NE(status, nullptr);
        if (!withCoupon) status->setCouponModel(nullptr);
        ASSERT_TRUE(!withCoupon || (status->couponModel() && !status->couponModel()->is_pay()));
        setting->setOrderStatus(status);
        setting->saveOrderType(TKOrderType::RealTimeVoice, TKMapState::Resend);
        TKOrderHelper::toWaitRealOrder(3);
        plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
        page = TKEvaluateDriverViewController::create(host, nav);
        stack->pushViewController(page, true, base);
        UiDriver::advance(0.6);
    }
    // The rating done before paying.
    void rate() {
        page->commentView()->setCommentStatus(TKCommentView::kRated);
        UiDriver::advance(0.6);
    }
    // Types the fare (yuan, as keys) on the panel's pad.
    void type(const std::string& yuan) {
        UiDriver::tap(*page->payView()->inputView());
        UiDriver::advance(0.6);
        ASSERT_EQ(page->payView()->payStatus(), TKPayView::kEntering);
        for (char c : yuan)
            UiDriver::tap(*page->payView()->numberPad()->keyForCode(c == '.' ? TKDecimalNumberPadView::kPointKey : c - '0'));
    }
    // The pay button, and what follows until nothing more happens now (the dialog's scripted
    // answer included).
    void pay() {
        UiDriver::tap(*page->payView()->payButton());
        settle();
    }
    static void settle() {
        for (int round = 0; round < 4; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }
    // Moves the clock on and lets the queries it fires be answered.
    static void wait(double seconds) {
        UiDriver::advance(seconds);
        settle();
    }
    std::vector<std::string> queries() const {
        std::vector<std::string> flags;
        for (const auto& r : server.requests("wxPay/getpayresult")) flags.push_back(r.param("is_payed").value_or("?"));
        return flags;
    }
    // Taps a button of the alert box once it has come in, and lets what follows run.
    static bool answer(const std::string& title) {
        UiDriver::advance(0.5);
        const bool tapped = UiDriver::tapText(title);
        settle();
        return tapped;
    }
    static int alertTag() {
        auto alert = TKAlertView::current();
        return alert ? alert->tag() : -1;
    }
    static long long sign() { return plat::UserDefaults::standard().integer("TK_kCrashSign"); }
    static void answerChatApp(std::vector<std::string> answers) {
        plat::SdkAnswers::shared().set("chatapp.pay", std::move(answers));
    }

    tuka::dev::DevServer server;
    std::shared_ptr<ChatAppForwarder> forwarder = std::make_shared<ChatAppForwarder>();
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::NavigationController> nav;
    plat::ViewPtr host;
    std::shared_ptr<TKOrderViewController> base;
    std::shared_ptr<TKNavigationBar> stack;
    std::shared_ptr<TKEvaluateDriverViewController> page;
    std::string oid;
    nlohmann::json statusJson;
};

// The amounts in fen with and without the coupon, and the request handed to the chat app,
// signed over the reply's key, which goes nowhere else.
TEST_F(EvaluatePayTest, TheSignedRequestCarriesTheAmountsLessTheCoupon) {
    struct Case {
        const char* what;
        const char* typed;
        bool coupon;
        const char* total;
        const char* discount;
    } cases[] = {
        {"a fare over 20 yuan, 5 off", "23.5", true, "1850", "500"},
        {"a fare under 20 yuan, 3 off", "12.34", true, "934", "300"},
        {"a coupon larger than the fare", "2", true, "1", "199"},
        {"no coupon", "0.29", false, "29", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        open({}, c.coupon);
        answerChatApp({"cancel"});
        type(c.typed);
        pay();
        auto asked = server.requests("wxPay/genPayParams");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].base, tuka::dev::Base::Pay);
        EXPECT_EQ(asked[0].param("out_trade_no"), oid);
        EXPECT_EQ(asked[0].param("total_fee"), std::optional<std::string>(c.total));
        EXPECT_EQ(asked[0].param("discount_fee"), std::optional<std::string>(c.discount));
        EXPECT_EQ(asked[0].param("phone"), std::optional<std::string>(kPhone));
        EXPECT_EQ(asked[0].param("coupon_id"), c.coupon ? std::optional<std::string>("CP" + oid) : std::nullopt);

        ASSERT_TRUE(page->payRequest());
        const auto& r = *page->payRequest();
        EXPECT_EQ(r.appId, kAppId);
        EXPECT_EQ(r.partnerId, "1900000109");
        EXPECT_EQ(r.prepayId, "wx" + oid + c.total);
        EXPECT_EQ(r.nonceStr, tuka::dev::sha1Hex(oid + ":" + c.total).substr(0, 16));
        EXPECT_EQ(r.package, "Sign=WXPay");
        EXPECT_GT(r.timeStamp, 1500000000u);
        const std::string signedText = std::string("appid=") + kAppId + "&appkey=" + kAppKey + "&noncestr=" +
                                       r.nonceStr + "&package=Sign=WXPay&partnerid=1900000109&prepayid=" +
                                       r.prepayId + "&timestamp=" + std::to_string(r.timeStamp);
        EXPECT_EQ(r.sign, tuka::dev::sha1Hex(signedText));
        EXPECT_EQ(plat::ChatApp::shared().calls().back(), "sendPay " + r.prepayId);
        // Cancelled in the chat app: nothing more, the fare stays open for another try.
        EXPECT_FALSE(page->isEnterWeixin());
        EXPECT_EQ(page->payView()->payStatus(), TKPayView::kEntering);
        EXPECT_EQ(TKAlertView::current(), nullptr);
        EXPECT_TRUE(queries().empty());
        EXPECT_EQ(page->progressHUD(), nullptr);
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
        page.reset();
    }
    // The key took part in the signature only: no request carried it and nothing kept it.
    for (const auto& r : server.requests()) {
        for (const auto& [name, value] : r.query) EXPECT_EQ(value.find(kAppKey), std::string::npos) << name;
        for (const auto& [name, value] : r.form) EXPECT_EQ(value.find(kAppKey), std::string::npos) << name;
        EXPECT_EQ(r.body.find(kAppKey), std::string::npos);
    }
    plat::RunLoop::main().runUntil(plat::allQueuesIdle, 10);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find(kAppKey), std::string::npos) << entry.path();
    }
}

// The signature leaves out what the reply did not give.
TEST_F(EvaluatePayTest, TheSignatureSkipsAMissingKey) {
    auto model = TKPayModel::parseDataFromJson({{"errno", 0}, {"prepayid", "P1"}, {"noncestr", "N1"}, {"partnerid", "M1"}});
    ASSERT_NE(model, nullptr);
    plat::ChatAppPayRequest request;
    request.appId = kAppId;
    request.partnerId = "M1";
    request.prepayId = "P1";
    request.nonceStr = "N1";
    request.package = "Sign=WXPay";
    request.timeStamp = 4000000000u;
    EXPECT_EQ(TKEvaluateDriverViewController::generateSignWithPay(request, *model),
              tuka::dev::sha1Hex(std::string("appid=") + kAppId +
                                 "&noncestr=N1&package=Sign=WXPay&partnerid=M1&prepayid=P1&timestamp=4000000000"));
}

// Paid in the chat app: the server's result is polled every 3 s with the paid flag until it
// says paid; then the panel is paid, the coupon marked and, with the rating done, the record
// released.
TEST_F(EvaluatePayTest, AResultFoundAtALaterQueryEndsThePoll) {
    for (int pending : {0, 3}) {
        SCOPED_TRACE(pending);
        server.clearRequests();
        PayPlan plan;
        plan.pending = pending;
        open(plan);
        rate();
        answerChatApp({"pay"});
        type("23.5");
        pay();
        EXPECT_EQ(server.requests("chatapp/paid").size(), 1u);
        std::vector<std::string> expected = {"1"};
        EXPECT_EQ(queries(), expected);
        for (int q = 0; q < pending; ++q) {
            EXPECT_TRUE(page->isPolling());
            EXPECT_NE(page->progressHUD(), nullptr);
            wait(2.9);
            EXPECT_EQ(queries(), expected);
            wait(0.1);
            expected.push_back("1");
            EXPECT_EQ(queries(), expected);
        }
        EXPECT_FALSE(page->isPolling());
        EXPECT_EQ(page->pollingTimes(), 0);
        EXPECT_EQ(page->progressHUD(), nullptr);
        EXPECT_EQ(page->payView()->payStatus(), TKPayView::kPaid);
        EXPECT_TRUE(TKGlobalSetting::sharedInstance()->orderStatus()->couponModel()->is_pay());
        EXPECT_EQ(sign(), 0);
        EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kSharePromptTag);
        wait(30);
        EXPECT_EQ(queries().size(), expected.size());
        answer("下次再说");
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
        page.reset();
    }
}

// A server that never knows: 19 queries 3 s apart, the last with the flag off, then the
// question; a refresh asks once more. A second series on the page sends 18.
TEST_F(EvaluatePayTest, AResultNeverFoundEndsWithTheRefreshQuestion) {
    PayPlan plan;
    plan.outcome = "none";
    open(plan);
    answerChatApp({"pay", "pay"});
    type("30");
    pay();
    for (int q = 1; q < 19; ++q) {
        ASSERT_EQ(queries().size(), static_cast<std::size_t>(q));
        EXPECT_EQ(TKAlertView::current(), nullptr);
        wait(3.0);
    }
    std::vector<std::string> flags = queries();
    ASSERT_EQ(flags.size(), 19u);
    EXPECT_EQ(std::vector<std::string>(flags.begin(), flags.end() - 1), std::vector<std::string>(18, "1"));
    EXPECT_EQ(flags.back(), "0");
    EXPECT_FALSE(page->isPolling());
    EXPECT_EQ(page->pollingTimes(), 1);
    EXPECT_EQ(page->progressHUD(), nullptr);
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayResultTag);
    EXPECT_NE(UiDriver::findByText(TKEvaluateDriverViewController::kNoPayResult), nullptr);
    wait(30);
    EXPECT_EQ(queries().size(), 19u);

    ASSERT_TRUE(answer("刷新支付结果"));
    settle();
    flags = queries();
    ASSERT_EQ(flags.size(), 20u);
    EXPECT_EQ(flags.back(), "0");
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayResultTag);

    ASSERT_TRUE(answer("关闭"));
    server.clearRequests();
    pay();
    for (int step = 0; step < 20; ++step) wait(3.0);  // one query answered at a time, in order
    flags = queries();
    ASSERT_EQ(flags.size(), 18u);
    EXPECT_EQ(flags.back(), "0");
    EXPECT_EQ(flags.front(), "1");
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayResultTag);
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kEntering);
    EXPECT_EQ(sign(), 1);
}

// A failure said by the server or by the chat app offers another try, which asks the server
// for new parameters.
TEST_F(EvaluatePayTest, AFailedPaymentOffersAnotherTry) {
    struct Case {
        const char* what;
        const char* answer;
        int failStat;
        const char* message;
        std::size_t queries;
    } cases[] = {
        {"the server says failed", "pay", -2, "支付失败，请重新支付", 1},
        {"the chat app says failed", "fail", -1, "支付失败", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        PayPlan plan;
        plan.outcome = "failed";
        plan.failStat = c.failStat;
        open(plan);
        answerChatApp({c.answer, "cancel"});
        type("15");
        pay();
        EXPECT_EQ(queries().size(), c.queries);
        EXPECT_FALSE(page->isPolling());
        EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayErrorTag);
        EXPECT_NE(UiDriver::findByText(c.message), nullptr);
        EXPECT_EQ(page->payView()->payStatus(), TKPayView::kEntering);
        ASSERT_TRUE(answer("再试一次"));
        settle();
        EXPECT_EQ(server.requests("wxPay/genPayParams").size(), 2u);
        EXPECT_EQ(sign(), 1);
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
        page.reset();
    }
}

// Paid before (here or on another phone): the server's "already paid" takes the paid path
// without a query, and what a restart finds is paid, or nothing once rated as well.
TEST_F(EvaluatePayTest, AlreadyPaidIsPaidAcrossARestart) {
    for (bool rated : {false, true}) {
        SCOPED_TRACE(rated);
        server.clearRequests();
        PayPlan plan;
        plan.paramsErrno = 1011;
        open(plan);
        if (rated) rate();
        type("23.5");
        pay();
        EXPECT_TRUE(queries().empty());
        EXPECT_TRUE(plat::OutsidePrompt::shownKinds().empty());
        EXPECT_EQ(page->payView()->payStatus(), TKPayView::kPaid);
        auto record = TKOrderHelper::loadCrashOrder();
        if (rated) {
            EXPECT_EQ(sign(), 0);
            EXPECT_EQ(record, nullptr);
        } else {
            // The page a restart brings back opens paid.
            EXPECT_EQ(sign(), 1);
            ASSERT_NE(record, nullptr);
            ASSERT_NE(record->couponModel(), nullptr);
            EXPECT_TRUE(record->couponModel()->is_pay());
            TKGlobalSetting::sharedInstance()->orderStatus()->couponModel()->setIs_pay(
                record->couponModel()->is_pay());
            auto again = TKEvaluateDriverViewController::create(host, nav);
            stack->popToRootViewAnimated(false);
            UiDriver::advance(0.6);
            page.reset();
            if (TKAlertView::current()) answer("下次再说");
            page = again;
            stack->pushViewController(page, true, base);
            UiDriver::advance(0.6);
            EXPECT_EQ(page->payView()->payStatus(), TKPayView::kPaid);
        }
        if (TKAlertView::current()) answer("下次再说");
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
        page.reset();
        plat::OutsidePrompt::dismissAll();
    }
}

// Once the page has begun to leave its result poll is over: the poll's next turn, due inside the
// slide, sends nothing, and the result under way, paid or failed, landing inside the slide or
// after it shows no box and writes no record back.
TEST_F(EvaluatePayTest, TheResultPollEndsWhenThePageLeaves) {
    struct Case {
        const char* what;
        bool slide;   // false: the jump home without one
        bool inside;  // the result lands inside the slide
        const char* outcome;
    } cases[] = {
        {"a jump home, paid", false, false, "paid"},
        {"a slide home, paid inside it", true, true, "paid"},
        {"a slide home, failed after it", true, false, "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        PayPlan plan;
        plan.pending = 1;
        plan.outcome = c.outcome;
        open(plan);
        answerChatApp({"pay"});
        type("23.5");
        pay();
        ASSERT_TRUE(page->isPolling());
        server.holdAnswers("wxPay/getpayresult");
        UiDriver::advance(TKEvaluateDriverViewController::kPayPollInterval);
        ASSERT_TRUE(tuka::test::pumpUntil([&] { return queries().size() == 2; }));
        UiDriver::advance(TKEvaluateDriverViewController::kPayPollInterval - 0.1);
        if (c.slide)
            stack->popViewControllerAnimated(true);
        else
            stack->popToRootViewAnimated(false);
        const auto signBefore = sign();
        const auto record = TKOrderHelper::loadCrashOrder();
        const auto land = [&] {
            server.releaseHeld("wxPay/getpayresult");
            settle();
        };
        UiDriver::advance(0.1);  // the poll's next turn
        if (c.inside) land();
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        if (!c.inside) land();
        wait(TKEvaluateDriverViewController::kPayPollInterval);
        wait(TKEvaluateDriverViewController::kPayPollInterval);
        EXPECT_TRUE(stack->isRootViewController());
        EXPECT_EQ(queries().size(), 2u);
        EXPECT_FALSE(page->isPolling());
        EXPECT_EQ(page->progressHUD(), nullptr);
        EXPECT_EQ(TKAlertView::current(), nullptr);
        EXPECT_EQ(sign(), signBefore);
        const auto after = TKOrderHelper::loadCrashOrder();
        EXPECT_EQ(after && after->couponModel() && after->couponModel()->is_pay(),
                  record && record->couponModel() && record->couponModel()->is_pay());
        server.clearScript("wxPay/getpayresult");
        page.reset();
    }
}

// A slow query of the result poll whose stale "no result yet" lands after a later query has
// ended the poll: nothing shows again and no "no result" question follows what is over.
TEST_F(EvaluatePayTest, AStaleResultAfterTheFinalOneSaysNothing) {
    struct Case {
        const char* outcome;
        int finalBox;
        const char* close;
        std::int32_t payStatus;
    } cases[] = {
        {"paid", TKEvaluateDriverViewController::kSharePromptTag, "下次再说", TKPayView::kPaid},
        {"failed", TKEvaluateDriverViewController::kPayErrorTag, "取消", TKPayView::kEntering},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        server.clearRequests();
        PayPlan plan;
        plan.outcome = c.outcome;
        open(plan);
        answerChatApp({"pay"});
        type("23.5");
        server.setReply("wxPay/getpayresult", {{"errno", 0}, {"trade_stat", 0}, {"pay_info", "暂未收到支付结果"}});
        server.holdAnswers("wxPay/getpayresult");
        UiDriver::tap(*page->payView()->payButton());
        ASSERT_TRUE(tuka::test::pumpUntil([&] { return queries().size() == 1; }));
        server.clearScript("wxPay/getpayresult");  // the next query gets the real answer at once
        UiDriver::advance(TKEvaluateDriverViewController::kPayPollInterval);
        ASSERT_TRUE(tuka::test::pumpUntil([&] { return alertTag() == c.finalBox; }));
        EXPECT_FALSE(page->isPolling());
        UiDriver::advance(0.5);
        ASSERT_TRUE(UiDriver::tapText(c.close));
        UiDriver::advance(0.5);
        server.releaseHeld("wxPay/getpayresult");
        settle();
        UiDriver::advance(0.5);
        EXPECT_EQ(alertTag(), -1);
        EXPECT_EQ(page->progressHUD(), nullptr);
        EXPECT_EQ(page->payView()->payStatus(), c.payStatus);
        EXPECT_EQ(queries().size(), 2u);
        if (TKAlertView::current()) answer("关闭");
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
        page.reset();
    }
}

// What stops a payment before anything is sent.
TEST_F(EvaluatePayTest, NoRequestForANilFareOrWithoutTheChatApp) {
    struct Case {
        const char* what;
        const char* typed;
        bool installed;
        const char* message;
    } cases[] = {
        {"nothing typed", "", true, "请输入正确的金额"},
        {"zero", "0.00", true, "请输入正确的金额"},
        {"the chat app missing", "23", false, "您未安装微信\n请先安装才能进行支付"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        plat::ChatApp::shared().setInstalled(c.installed);
        type(c.typed);
        // Without an amount the panel's button stays disabled; the page still refuses.
        if (!c.installed) {
            pay();
        } else {
            page->payClicked();
            settle();
        }
        ASSERT_NE(TKAlertView::current(), nullptr);
        EXPECT_NE(UiDriver::findByText(c.message), nullptr);
        answer("确定");
        EXPECT_TRUE(server.requests("wxPay/genPayParams").empty());
        EXPECT_TRUE(plat::OutsidePrompt::shownKinds().empty());
        stack->popToRootViewAnimated(false);
        UiDriver::advance(0.6);
        page.reset();
    }
}

// Back from the chat app without its answer: the passenger is asked; "未支付" does nothing,
// "已支付" polls with the flag off and finds what the chat app's service told the server.
TEST_F(EvaluatePayTest, ComingBackWithoutAnAnswerAsksThePassenger) {
    open();
    answerChatApp({"back", "back"});
    type("23.5");
    pay();
    EXPECT_TRUE(page->isEnterWeixin());
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayAskTag);
    EXPECT_NE(UiDriver::findByText("您是否完成了微信支付?"), nullptr);
    ASSERT_TRUE(answer("未支付"));
    settle();
    EXPECT_FALSE(page->isEnterWeixin());
    EXPECT_TRUE(queries().empty());
    // Becoming active again asks nothing more.
    UiDriver::enterBackground();
    UiDriver::enterForeground();
    EXPECT_EQ(TKAlertView::current(), nullptr);

    pay();
    ASSERT_EQ(alertTag(), TKEvaluateDriverViewController::kPayAskTag);
    server.withWorld([&](tuka::dev::World& world) { world.findOrder(oid)->payAnswer = "paid"; });
    ASSERT_TRUE(answer("已支付"));
    settle();
    EXPECT_EQ(queries(), std::vector<std::string>{"0"});
    EXPECT_FALSE(page->isEnterWeixin());
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kPaid);
}

// "已支付" and "刷新支付结果" show their indicator on the page once their box has closed, and
// while that payment is under way the pay button asks for no second one.
TEST_F(EvaluatePayTest, AnAnswersIndicatorShowsOnThePageAndOnePaymentRunsAtATime) {
    struct Case {
        std::string button;
        std::string chatApp;  // the passenger comes back by himself, or pays
    };
    for (const Case& c : {Case{"已支付", "back"}, Case{"刷新支付结果", "pay"}}) {
        SCOPED_TRACE(c.button);
        server.clearRequests();
        PayPlan plan;
        plan.outcome = "none";
        open(plan);
        answerChatApp({c.chatApp});
        type("30");
        pay();
        if (c.button == "刷新支付结果") {
            for (int q = 1; q < 19; ++q) wait(3.0);  // the series ends with the question
            ASSERT_EQ(queries().size(), 19u);
            server.holdAnswers("wxPay/getpayresult");
        }
        // Answered without waiting for the network: the query it sends stays under way.
        UiDriver::advance(0.5);
        ASSERT_TRUE(UiDriver::tapText(c.button));
        plat::RunLoop::main().runUntilIdle();
        ASSERT_TRUE(tuka::test::pumpUntil([&] { return queries().size() >= 20 || page->isPolling(); }));
        EXPECT_EQ(TKAlertView::current(), nullptr);
        auto hud = UiDriver::hud();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->labelText(), "请稍候");
        EXPECT_EQ(hud->superview(), nav->view());
        EXPECT_TRUE(page->paymentUnderWay());

        page->payClicked();
        plat::RunLoop::main().runUntilIdle();

        server.releaseHeld("wxPay/getpayresult");
        server.clearScript("wxPay/getpayresult");
        for (int q = 0; q < 20; ++q) wait(3.0);
        EXPECT_EQ(server.requests("wxPay/genPayParams").size(), 1u);
        EXPECT_FALSE(page->paymentUnderWay());
        EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayResultTag);
        ASSERT_TRUE(answer("关闭"));
        stack->popToRootViewAnimated(false);
        page.reset();
    }
}

// Covered by the complaints page while the result is polled, the page shows no box over it:
// the poll's last answer is said once the page is back on top.
TEST_F(EvaluatePayTest, ACoveredPageKeepsItsBoxUntilItShowsAgain) {
    PayPlan plan;
    plan.outcome = "none";
    open(plan);
    answerChatApp({"pay"});
    type("30");
    pay();
    ASSERT_TRUE(page->isPolling());
    page->complaintsClicked(*plat::Button::create());
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    auto cover = stack->topOrderViewController();
    ASSERT_NE(cover, page);
    for (int q = 1; q < 19; ++q) wait(3.0);
    EXPECT_EQ(queries().size(), 19u);
    EXPECT_FALSE(page->paymentUnderWay());
    EXPECT_EQ(TKAlertView::current(), nullptr);
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_EQ(stack->topOrderViewController(), cover);

    stack->popViewControllerAnimated(true);
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayResultTag);
    EXPECT_NE(UiDriver::findByText(TKEvaluateDriverViewController::kNoPayResult), nullptr);
}

// Escape never pays: the server's prompt has only "继续支付" and stays up; the chat app's
// payment screen is left without an answer; the question that follows is "未支付"; a failed
// payment's box is "取消", without another try.
TEST_F(EvaluatePayTest, EscapeBacksOutOfEveryPayBoxWithoutPaying) {
    PayPlan plan;
    plan.prompt = true;
    open(plan);
    type("23.5");
    pay();
    ASSERT_EQ(alertTag(), TKEvaluateDriverViewController::kPayPromptTag);
    UiDriver::advance(0.5);
    EXPECT_FALSE(UiDriver::pressEscape());
    settle();
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayPromptTag);
    EXPECT_TRUE(plat::OutsidePrompt::shownKinds().empty());
    ASSERT_TRUE(answer("继续支付"));
    ASSERT_NE(plat::OutsidePrompt::frontmost(), nullptr);
    EXPECT_TRUE(UiDriver::pressEscape());
    settle();
    EXPECT_EQ(plat::OutsidePrompt::frontmost(), nullptr);
    ASSERT_EQ(alertTag(), TKEvaluateDriverViewController::kPayAskTag);
    UiDriver::advance(0.5);
    EXPECT_TRUE(UiDriver::pressEscape());
    settle();
    EXPECT_EQ(TKAlertView::current(), nullptr);
    EXPECT_FALSE(page->isEnterWeixin());
    EXPECT_TRUE(queries().empty());
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kEntering);
    stack->popToRootViewAnimated(false);
    UiDriver::advance(0.6);

    server.clearRequests();
    plan = {};
    plan.outcome = "failed";
    plan.failStat = -1;
    open(plan);
    answerChatApp({"fail"});
    type("15");
    pay();
    ASSERT_EQ(alertTag(), TKEvaluateDriverViewController::kPayErrorTag);
    UiDriver::advance(0.5);
    EXPECT_TRUE(UiDriver::pressEscape());
    settle();
    EXPECT_EQ(TKAlertView::current(), nullptr);
    EXPECT_EQ(server.requests("wxPay/genPayParams").size(), 1u);
}

// The server's refusals of the parameters, each with its box and answers.
TEST_F(EvaluatePayTest, RefusedParametersShowTheirAlerts) {
    // 1014: the amount; the panel returns to its idle state.
    PayPlan plan;
    plan.paramsErrno = 1014;
    open(plan);
    type("23.5");
    pay();
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayAmountTag);
    EXPECT_NE(UiDriver::findByText("支付金额有误，请重新输入"), nullptr);
    answer("确定");
    UiDriver::advance(0.6);
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kNotPaid);
    stack->popToRootViewAnimated(false);
    UiDriver::advance(0.6);

    // 1017: refresh the result (one query outside any poll) or call the service.
    plan.paramsErrno = 1017;
    open(plan);
    type("23.5");
    pay();
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayResultTag);
    EXPECT_NE(UiDriver::findByText("支付通道繁忙，请稍后再试"), nullptr);
    ASSERT_TRUE(answer("刷新支付结果"));
    settle();
    EXPECT_EQ(queries(), std::vector<std::string>{"0"});
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayResultTag);
    // A phone dials the operator's number and keeps the box; another device says to call.
    auto config = std::make_shared<TKConfigModel>();
    auto company = std::make_shared<TKCompanyModel>();
    company->setPhone(std::string("4006001234"));
    config->setCompanyModel(company);
    TKGlobalSetting::sharedInstance()->setConfigModel(config);
    ASSERT_TRUE(answer("拨打客服电话"));
    EXPECT_EQ(plat::Application::shared().openedURLs().back(), "tel://4006001234");
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayResultTag);
    plat::Device::current().setModel("iPod touch");
    ASSERT_TRUE(answer("拨打客服电话"));
    UiDriver::advance(0.2);
    EXPECT_EQ(TKAlertView::current(), nullptr);
    ASSERT_NE(UiDriver::alert(), nullptr);
    EXPECT_EQ(UiDriver::alert()->title(), "提示");
    EXPECT_EQ(UiDriver::alert()->message(), "您的设备不支持电话，请用其他电话拨打:4006001234");
    UiDriver::answerAlert("确定");
    stack->popToRootViewAnimated(false);
    UiDriver::advance(0.6);

    // Anything else: the server's words and "我知道了".
    plan.paramsErrno = 1020;
    open(plan);
    type("23.5");
    pay();
    ASSERT_NE(TKAlertView::current(), nullptr);
    EXPECT_NE(UiDriver::findByText("我知道了"), nullptr);
    EXPECT_NE(UiDriver::findByText("系统忙碌中，请稍后再试"), nullptr);
    answer("我知道了");
    EXPECT_TRUE(plat::OutsidePrompt::shownKinds().empty());
    stack->popToRootViewAnimated(false);
    UiDriver::advance(0.6);

    // A prompt first: the request goes over on "继续支付".
    plan = {};
    plan.prompt = true;
    open(plan);
    answerChatApp({"cancel"});
    type("23.5");
    pay();
    EXPECT_EQ(alertTag(), TKEvaluateDriverViewController::kPayPromptTag);
    EXPECT_TRUE(plat::OutsidePrompt::shownKinds().empty());
    ASSERT_TRUE(answer("继续支付"));
    settle();
    EXPECT_EQ(plat::OutsidePrompt::shownKinds(), std::vector<std::string>{"chatapp.pay"});
    stack->popToRootViewAnimated(false);
    UiDriver::advance(0.6);

    // The chat app gone meanwhile: the hand-over is refused, and that is said.
    open(plan);
    type("23.5");
    pay();
    ASSERT_EQ(alertTag(), TKEvaluateDriverViewController::kPayPromptTag);
    plat::ChatApp::shared().setInstalled(false);
    ASSERT_TRUE(answer("继续支付"));
    ASSERT_NE(TKAlertView::current(), nullptr);
    EXPECT_NE(UiDriver::findByText("支付错误"), nullptr);
    EXPECT_FALSE(page->isEnterWeixin());
}

// Replies that are no JSON: the parameters say the system is busy; a result query during the
// poll is passed over and the poll goes on to the paid result.
TEST_F(EvaluatePayTest, UnreadableRepliesAreHandledSoftly) {
    open();
    server.setRawBody("wxPay/genPayParams", "<html>busy</html>");
    type("23.5");
    pay();
    EXPECT_NE(UiDriver::findByText("系统忙碌中"), nullptr);
    EXPECT_EQ(page->progressHUD(), nullptr);
    answer("确定");
    server.clearScript("wxPay/genPayParams");

    server.setRawBody("wxPay/getpayresult", "oops");
    answerChatApp({"pay"});
    pay();
    EXPECT_TRUE(page->isPolling());
    EXPECT_EQ(TKAlertView::current(), nullptr);
    server.clearScript("wxPay/getpayresult");
    wait(3.0);
    EXPECT_EQ(queries().size(), 2u);
    EXPECT_EQ(page->payView()->payStatus(), TKPayView::kPaid);
}

}  // namespace

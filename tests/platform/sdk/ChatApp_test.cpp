// The chat app's stand-in: pay and message requests shown as its screens, answered by a script
// (or a test, as a person would), the answer coming back through the application's opened URL
// before the application is active again; refusals; and the response URLs it reads.
#include <gtest/gtest.h>

#include "platform/sdk/ChatApp.h"
#include "platform/ui/Application.h"
#include "platform/ui/EscapeKey.h"
#include "platform/ui/OutsidePrompt.h"
#include "support/UiDriver.h"

using namespace plat;

namespace {

// Registered in SetUp and used as the scheme of response URLs; a URL under another id is not read
// as a response (see ResponseUrlsAreReadOnlyWhenWellFormed).
constexpr const char* kAppId = "wx0123456789abcdef";

// The client as far as the chat app reaches it: opened URLs go to the SDK, and what happens is
// written down in order.
class ChatClient : public ApplicationDelegate,
                   public ChatAppResponseReceiver,
                   public std::enable_shared_from_this<ChatClient> {
public:
    // Logs "url" and passes the URL to the SDK together with a weak pointer to this client as the
    // receiver of any response. The SDK's answer is what the application gets back.
    bool openURL(Application&, const std::string& url, const std::string&, const Value&) override {
        events.push_back("url");
        return ChatApp::shared().handleOpenURL(url, weak_from_this());
    }
    void didBecomeActive(Application&) override { events.push_back("active"); }
    void willResignActive(Application&) override { events.push_back("inactive"); }
    void onResp(const ChatAppResponse& r) override { responses.push_back(r); }

    // Order matters here: the pay test checks that "url" lands between "inactive" and "active".
    std::vector<std::string> events;
    std::vector<ChatAppResponse> responses;
};

class ChatAppTest : public tuka::test::UiTest {
protected:
    // The shared ChatApp is reset before registering, so state left by an earlier test is gone
    // first. Launching fires the client's own activity events, and these are cleared so that each
    // test sees only what its requests cause.
    void SetUp() override {
        UiTest::SetUp();
        ChatApp::shared().reset();
        ChatApp::shared().registerApp(kAppId);
        // Stands in for the payment server's side: each outcome is recorded as "<prepayId> paid"
        // or "<prepayId> cancelled".
        ChatApp::shared().setPaymentMadeHook([this](const std::string& prepayId, bool paid) {
            told.push_back(prepayId + (paid ? " paid" : " cancelled"));
        });
        Application::shared().launch(client);
        client->events.clear();
    }
    void TearDown() override {
        ChatApp::shared().reset();
        UiTest::TearDown();
    }

    // A request that passes every check; each refusal case changes one field of it. amountFen 2350
    // shows as ¥23.50, fen being hundredths of a yuan.
    static ChatAppPayRequest payRequest() {
        ChatAppPayRequest r;
        r.partnerId = "1900000109";
        r.prepayId = "wx2014T1001";
        r.nonceStr = "5f2b0c";
        r.package = "Sign=WXPay";
        r.sign = "0f3a";
        r.timeStamp = 1400000000;
        r.amountFen = 2350;
        return r;
    }

    // Held by a shared_ptr so that weak_from_this in openURL yields a usable pointer.
    std::shared_ptr<ChatClient> client = std::make_shared<ChatClient>();
    std::vector<std::string> told;
};

// answer is the scripted word, responds says whether onResp is called, and code is the expected
// errCode.
struct AnswerCase {
    const char* answer;
    bool responds;
    int code;
    const char* told;  // what the payment server learns; "" for nothing
};

TEST_F(ChatAppTest, PayAnswersComeBackAsResponseCodesBeforeTheClientIsActiveAgain) {
    const AnswerCase cases[] = {
        {"pay", true, 0, "wx2014T1001 paid"},
        {"cancel", true, -2, "wx2014T1001 cancelled"},
        {"fail", true, -1, ""},
        {"back", false, 0, ""},  // the person came back to the client without an answer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        client->events.clear();
        client->responses.clear();
        told.clear();
        SdkAnswers::shared().set("chatapp.pay", {c.answer});
        // Sending leaves the client Inactive with the prompt shown; the script answers only when
        // the run loop turns.
        ASSERT_TRUE(ChatApp::shared().sendPay(payRequest()));
        EXPECT_EQ(Application::shared().state(), ApplicationState::Inactive);
        ASSERT_NE(OutsidePrompt::frontmost(), nullptr);
        EXPECT_EQ(OutsidePrompt::frontmost()->emphasis(), "¥23.50");
        runUntilIdle();
        EXPECT_EQ(OutsidePrompt::frontmost(), nullptr);
        EXPECT_EQ(Application::shared().state(), ApplicationState::Active);
        if (c.responds) {
            ASSERT_EQ(client->responses.size(), 1u);
            EXPECT_EQ(client->responses[0].kind, ChatAppResponse::Kind::Pay);
            EXPECT_EQ(client->responses[0].errCode, c.code);
            // The response arrives through openURL before didBecomeActive, so the client holds the
            // result by the time it is active again.
            EXPECT_EQ(client->events, (std::vector<std::string>{"inactive", "url", "active"}));
        } else {
            EXPECT_TRUE(client->responses.empty());
            // Coming back without an answer reactivates the client but opens no URL.
            EXPECT_EQ(client->events, (std::vector<std::string>{"inactive", "active"}));
        }
        // Only pay and cancel reach the payment hook; fail and back tell it nothing.
        EXPECT_EQ(told, std::string(c.told).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
    }
}

TEST_F(ChatAppTest, MessageAnswersComeBackAsResponseCodes) {
    const AnswerCase cases[] = {{"send", true, 0, ""}, {"cancel", true, -2, ""}, {"fail", true, -1, ""},
                                {"back", false, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        client->responses.clear();
        SdkAnswers::shared().set("chatapp.share", {c.answer});
        ChatAppMessageRequest m;
        // With the Timeline scene, the prompt's title is 分享到朋友圈, as checked below.
        m.scene = ChatAppMessageRequest::Scene::Timeline;
        m.title = "途卡打车";
        m.description = "打车就用途卡";
        m.webpageUrl = "http://share.example.com/a";
        m.messageKind = 3;
        ASSERT_TRUE(ChatApp::shared().sendMessage(m));
        EXPECT_EQ(OutsidePrompt::frontmost()->title(), "分享到朋友圈");
        runUntilIdle();
        ASSERT_EQ(client->responses.size(), c.responds ? 1u : 0u);
        if (c.responds) {
            EXPECT_EQ(client->responses[0].kind, ChatAppResponse::Kind::SendMessage);
            EXPECT_EQ(client->responses[0].errCode, c.code);
        }
    }
    // Message answers never reach the payment hook.
    EXPECT_TRUE(told.empty());
}

// Without a script the screen waits for a person; a test answers as one would.
TEST_F(ChatAppTest, AnUnscriptedScreenWaitsForItsAnswer) {
    ASSERT_TRUE(ChatApp::shared().sendPay(payRequest()));
    // With no script, the prompt survives a turn of the run loop and keeps waiting.
    runUntilIdle();
    auto prompt = OutsidePrompt::frontmost();
    ASSERT_NE(prompt, nullptr);
    ASSERT_EQ(prompt->choices().size(), 3u);
    EXPECT_EQ(prompt->choices()[0].title, "立即支付");
    EXPECT_FALSE(ChatApp::shared().sendPay(payRequest()));  // one request at a time
    // answer delivers the response at once: it is counted without turning the loop.
    prompt->answer("pay");
    ASSERT_EQ(client->responses.size(), 1u);
    EXPECT_EQ(client->responses[0].errCode, 0);
    EXPECT_TRUE(ChatApp::shared().sendPay(payRequest()));  // free again

    // Escape comes back without an answer: nothing paid, nothing sent.
    runUntilIdle();
    // This escape dismisses the pay request sent just above; a message is then sent and escaped
    // the same way.
    EXPECT_TRUE(EscapeKey::press());
    ChatAppMessageRequest m;
    m.title = "途卡打车";
    ASSERT_TRUE(ChatApp::shared().sendMessage(m));
    EXPECT_TRUE(EscapeKey::press());
    runUntilIdle();
    EXPECT_EQ(OutsidePrompt::frontmost(), nullptr);
    EXPECT_EQ(client->responses.size(), 1u);
    // Only the first payment, the one that was answered, reached the hook.
    EXPECT_EQ(told, std::vector<std::string>{"wx2014T1001 paid"});
}

TEST_F(ChatAppTest, RequestsThatCannotBeHandedOverAreRefused) {
    struct Case {
        const char* name;
        std::function<bool()> send;
    };
    // with and message each build a sender that starts from a valid request, applies one change
    // and returns whether the SDK accepted it.
    auto with = [](auto change) {
        return [change] {
            auto r = payRequest();
            change(r);
            return ChatApp::shared().sendPay(r);
        };
    };
    auto message = [](auto change) {
        return [change] {
            ChatAppMessageRequest m;
            m.title = "途卡";
            change(m);
            return ChatApp::shared().sendMessage(m);
        };
    };
    const Case cases[] = {
        {"no prepay id", with([](ChatAppPayRequest& r) { r.prepayId.clear(); })},
        {"no signature", with([](ChatAppPayRequest& r) { r.sign.clear(); })},
        {"oversized field", with([](ChatAppPayRequest& r) { r.nonceStr.assign(300, 'a'); })},
        {"field not UTF-8", with([](ChatAppPayRequest& r) { r.partnerId = "\xff\xfe"; })},
        {"no amount", with([](ChatAppPayRequest& r) { r.amountFen = 0; })},
        {"another app's id", with([](ChatAppPayRequest& r) { r.appId = "wx00000000000000ff"; })},
        {"empty message", message([](ChatAppMessageRequest& m) { m.title.clear(); })},
        {"page of another scheme", message([](ChatAppMessageRequest& m) { m.webpageUrl = "javascript:alert(1)"; })},
        {"oversized description", message([](ChatAppMessageRequest& m) { m.description.assign(2000, 'x'); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused request opens no prompt and leaves the client Active.
        EXPECT_FALSE(c.send());
        EXPECT_EQ(OutsidePrompt::frontmost(), nullptr);
        EXPECT_EQ(Application::shared().state(), ApplicationState::Active);
    }
    // Even the valid request is refused once the chat app is marked not installed.
    ChatApp::shared().setInstalled(false);
    EXPECT_FALSE(ChatApp::shared().sendPay(payRequest()));
    ChatApp::shared().reset();
    EXPECT_FALSE(ChatApp::shared().sendPay(payRequest()));  // not registered
    // The last entry of calls gives the reason for this refusal.
    EXPECT_EQ(ChatApp::shared().calls().back(), "refused not registered");
}

TEST_F(ChatAppTest, ResponseUrlsAreReadOnlyWhenWellFormed) {
    const std::string id = kAppId;
    struct Case {
        std::string url;
        std::optional<int> code;
        const char* errStr;
    };
    // ret must be a number that fits, so 99999999999 is refused like "abc". errStr is
    // percent-decoded with + as a space, and it must be valid UTF-8 with complete escapes and not
    // oversized. URLs under another id or without ret yield nothing, while an empty returnKey next
    // to ret is accepted.
    const Case cases[] = {
        {id + "://pay/?returnKey=&ret=0", 0, ""},
        {id + "://msg/?ret=-2&errStr=%E7%94%A8%E6%88%B7%E5%8F%96%E6%B6%88", -2, "用户取消"},
        {id + "://pay/?ret=-1&errStr=a+b", -1, "a b"},
        {"wxffffffffffffffff://pay/?ret=0", std::nullopt, ""},  // another application's id
        {id + "://oauth?code=1", std::nullopt, ""},
        {id + "://pay/", std::nullopt, ""},
        {id + "://pay/?returnKey=", std::nullopt, ""},
        {id + "://pay/?ret=abc", std::nullopt, ""},
        {id + "://pay/?ret=99999999999", std::nullopt, ""},
        {id + "://pay/?ret=0&errStr=%FF", std::nullopt, ""},
        {id + "://pay/?ret=0&errStr=%G1", std::nullopt, ""},
        {id + "://pay/?ret=0&errStr=%4", std::nullopt, ""},
        {id + "://pay/?ret=0&errStr=" + std::string(3000, 'a'), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // Trimmed to 80 characters because one URL carries 3000 a's.
        SCOPED_TRACE(c.url.substr(0, 80));
        const auto r = ChatApp::shared().responseIn(c.url);
        ASSERT_EQ(r.has_value(), c.code.has_value());
        if (!r) continue;
        EXPECT_EQ(r->errCode, *c.code);
        EXPECT_EQ(r->errStr, c.errStr);
    }
    // A URL of ours that carries no response is still ours; nothing reaches the client.
    EXPECT_TRUE(Application::shared().handleOpenURL(id + "://oauth?code=1"));
    EXPECT_TRUE(client->responses.empty());
}

}  // namespace

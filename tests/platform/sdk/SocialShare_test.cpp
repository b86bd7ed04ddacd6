// The social-share kit: microblog sign-in, friends, unbinding and posts answered by a script
// (success, cancel, failure codes), the accounts kept across a restart of the kit and read back
// warily, and the chat-app shares made from the shared share data.
#include <gtest/gtest.h>

#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/sdk/ChatApp.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/OutsidePrompt.h"
#include "support/UiDriver.h"

using namespace plat;

namespace {

// The fixture resets both shared kits before and after every test, so accounts, scripted answers
// and call logs held in memory by one test never reach the next.
class SocialShareTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SocialShare::shared().reset();
        ChatApp::shared().reset();
    }
    void TearDown() override {
        SocialShare::shared().reset();
        ChatApp::shared().reset();
        UiTest::TearDown();
    }
    // Runs the call and the loop; the response the completion got (none when it never came).
    std::optional<SocialResponse> answerOf(const std::function<void(SocialCompletion)>& call) {
        std::optional<SocialResponse> got;
        call([&got](const SocialResponse& r) { got = r; });
        EXPECT_FALSE(got) << "answered inside the call";
        runUntilIdle();
        return got;
    }
    // Scripts a single answer for the microblog sign-in prompt and signs in. It returns the
    // response code, or 0 when no response came, so a missing answer can be told apart from every
    // real code.
    int loginCode(const std::string& platform, const std::string& answer) {
        SdkAnswers::shared().set("microblog.login", {answer});
        auto r = answerOf([&](SocialCompletion done) { SocialShare::shared().login(platform, std::move(done)); });
        return r ? r->responseCode : 0;
    }
    // The accounts file inside the sandbox. Tests read its permissions and write hostile text into
    // it directly.
    static std::string storePath() { return file::join(Sandbox::root(), "Library/Platform/social-accounts.json"); }
    auto& kit() { return SocialShare::shared(); }
};

// An empty key and a 65-character key are both refused, while a 24-character key is kept and read
// back. Platform numbers 11 and 12 map to names, and 13 maps to none.
TEST_F(SocialShareTest, KeyAndPlatformNames) {
    EXPECT_FALSE(kit().setAppKey(""));
    EXPECT_FALSE(kit().setAppKey(std::string(65, 'a')));
    EXPECT_TRUE(kit().setAppKey("5ea7add70119f176ec479b2c"));
    EXPECT_EQ(kit().appKey(), std::optional<std::string>("5ea7add70119f176ec479b2c"));
    kit().setSsoEnabled("sina", true);
    EXPECT_TRUE(kit().isSsoEnabled("sina"));
    EXPECT_FALSE(kit().isSsoEnabled("tencent"));
    EXPECT_EQ(SocialShare::platformName(11), std::optional<std::string>("sina"));
    EXPECT_EQ(SocialShare::platformName(12), std::optional<std::string>("tencent"));
    EXPECT_EQ(SocialShare::platformName(13), std::nullopt);
}

TEST_F(SocialShareTest, SignInAnswersAndTheAccountOutlivesTheKit) {
    struct Case {
        const char* answer;
        int code;
        bool authorized;
    };
    // The cases run in order on the same kit. Cancel and failure code 5027 both leave tencent
    // unauthorised; only the final "allow" authorises it, and sina is never touched.
    const Case cases[] = {{"cancel", SocialShare::kCancelled, false}, {"5027", 5027, false}, {"allow", 200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(loginCode("tencent", c.answer), c.code);
        EXPECT_EQ(kit().isAuthorized("tencent"), c.authorized);
        EXPECT_FALSE(kit().isAuthorized("sina"));
    }
    // Each sign-in attempt showed exactly one prompt, so three attempts give three prompts of the
    // same kind.
    EXPECT_EQ(OutsidePrompt::shownKinds(), (std::vector<std::string>(3, "microblog.login")));
    // After reset the kit has nothing in memory, so the authorisation checked next can only have
    // come from the accounts file.
    kit().reset();  // the next run of the process, same sandbox
    EXPECT_TRUE(kit().isAuthorized("tencent"));
    auto account = answerOf([&](SocialCompletion done) { kit().requestSocialAccount(std::move(done)); });
    ASSERT_TRUE(account);
    EXPECT_EQ(account->responseCode, 200);
    EXPECT_TRUE(account->data.contains("tencent"));
    // The accounts file is readable and writable by its owner only.
    EXPECT_EQ(tuka::test::modeOf(storePath()), 0600u);
}

TEST_F(SocialShareTest, FriendsAnswerWithACodeAndADictionaryOfRecords) {
    auto friends = [&](const std::string& platform) {
        return *answerOf([&](SocialCompletion done) { kit().requestFriends(platform, std::move(done)); });
    };
    // Before any sign-in the friends request answers kNotAuthorized and carries no records.
    EXPECT_EQ(friends("sina").responseCode, SocialShare::kNotAuthorized);
    ASSERT_EQ(loginCode("sina", "allow"), 200);
    const auto standard = friends("sina");
    EXPECT_EQ(standard.responseCode, 200);
    ASSERT_TRUE(standard.data.is_object());
    // Without a script, the answer is an object keyed by id with three records, and each record's
    // name is a string.
    EXPECT_EQ(standard.data.size(), 3u);
    for (const auto& record : standard.data) EXPECT_TRUE(record["name"].is_string());

    // setFriends replaces the records that later requests return, keyed by the id "7001".
    kit().setFriends("sina", {{"7001", {{"name", "张三"}, {"profile_image_url", "http://img.example.com/1.jpg"}}}});
    EXPECT_EQ(friends("sina").data["7001"]["name"], "张三");
    // Scripted answers are used one per request, in order: the first request gets 5027 and the
    // second gets 200.
    SdkAnswers::shared().set("microblog.friends", {"5027", "200"});
    EXPECT_EQ(friends("sina").responseCode, 5027);  // an expired authorisation
    EXPECT_EQ(friends("sina").responseCode, 200);
    // A name outside the kit's microblog platforms is refused with kBadParameter.
    EXPECT_EQ(friends("weixin").responseCode, SocialShare::kBadParameter);
}

TEST_F(SocialShareTest, UnbindingWithdrawsTheAuthorisationUnlessItFails) {
    ASSERT_EQ(loginCode("sina", "allow"), 200);
    // The first unbind fails with 502 and keeps the authorisation. The second succeeds with 200
    // and withdraws it. The reset that follows shows the withdrawal also reached the file.
    SdkAnswers::shared().set("microblog.unbind", {"502", "200"});
    auto unbind = [&] { return answerOf([&](SocialCompletion done) { kit().unbind("sina", std::move(done)); })->responseCode; };
    EXPECT_EQ(unbind(), 502);
    EXPECT_TRUE(kit().isAuthorized("sina"));
    EXPECT_EQ(unbind(), 200);
    EXPECT_FALSE(kit().isAuthorized("sina"));
    kit().reset();
    EXPECT_FALSE(kit().isAuthorized("sina"));
}

TEST_F(SocialShareTest, PostsAreShownToThePersonAndAnswerWithACode) {
    auto image = Image::placeholder("share_placeholder", {58, 58}, 2);
    auto post = [&](const std::string& platform, const std::string& text) {
        return answerOf([&](SocialCompletion done) { kit().post(platform, text, image, std::move(done)); })->responseCode;
    };
    // A post by an unauthorised platform is answered without any prompt being shown.
    EXPECT_EQ(post("sina", "你好"), SocialShare::kNotAuthorized);
    EXPECT_TRUE(OutsidePrompt::shownKinds().empty());
    ASSERT_EQ(loginCode("sina", "allow"), 200);

    // 140 copies of a three-byte character make 420 bytes and are accepted, while 141 characters
    // are refused. So the limit counts characters, not bytes.
    std::string longest;
    for (int i = 0; i < 140; ++i) longest += "字";
    struct Case {
        std::string text;
        const char* answer;
        int code;
        bool shown;
    };
    // Empty text and text over the limit are refused before any prompt appears. Every other case
    // shows the prompt, whatever its scripted answer.
    const Case cases[] = {
        {"", "send", SocialShare::kEmptyContent, false},
        {longest + "a", "send", SocialShare::kBadParameter, false},
        {longest, "send", 200, true},
        {"途卡打车真方便", "cancel", SocialShare::kCancelled, true},
        {"途卡打车真方便", "5016", 5016, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Clears prompts left by the previous case, so that frontmost can only be this case's
        // prompt.
        OutsidePrompt::dismissAll();
        SdkAnswers::shared().set("microblog.post", {c.answer});
        std::optional<SocialResponse> got;
        // The post is called directly rather than through answerOf, so the prompt can be inspected
        // before the loop delivers the answer.
        kit().post("sina", c.text, image, [&got](const SocialResponse& r) { got = r; });
        auto shown = OutsidePrompt::frontmost();
        EXPECT_EQ(shown != nullptr, c.shown);
        if (shown) {
            // The prompt shows the text as one line, together with the same image that was passed
            // in.
            EXPECT_EQ(shown->lines(), std::vector<std::string>{c.text});
            EXPECT_EQ(shown->image(), image);
        }
        runUntilIdle();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->responseCode, c.code);
    }
}

// Stored accounts are read back only as this kit writes them.
TEST_F(SocialShareTest, AHostileAccountsFileReadsAsNoAccounts) {
    // Each case breaks the file in its own way: text that is not JSON, an account that is not an
    // object, a non-string usid, an array at the top level, and a username 70000 characters long.
    const std::string cases[] = {
        "not json",
        R"({"sina": "yes"})",
        R"({"sina": {"usid": 1, "username": "x"}})",
        R"([{"sina": {"usid": "1", "username": "x"}}])",
        std::string(R"({"sina": {"usid": "1", "username": ")") + std::string(70000, 'x') + "\"}}",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        // Creates the store's folder first, since a fresh sandbox may not have it yet.
        file::makeDirectories(file::parent(storePath()));
        ASSERT_TRUE(file::writeAtomic(storePath(), text));
        kit().reset();
        EXPECT_FALSE(kit().isAuthorized("sina"));
    }
    // A well-formed sina entry is accepted even though an unknown key sits beside it, and that
    // unknown key gives no account of its own.
    ASSERT_TRUE(file::writeAtomic(storePath(), R"({"sina": {"usid": "1", "username": "x"}, "evil": {}})"));
    kit().reset();
    EXPECT_TRUE(kit().isAuthorized("sina"));
    EXPECT_FALSE(kit().isAuthorized("evil"));
}

TEST_F(SocialShareTest, ChatAppSharesCarryTheSharedShareData) {
    ChatApp::shared().registerApp("wx0123456789abcdef");
    auto thumb = Image::placeholder("Icon", {57, 57}, 2);
    // shareData returns a reference held by the kit, so every change made here is what later
    // shareToPlatform calls send.
    auto& data = kit().shareData();
    data.shareImage = thumb;
    data.title = "途卡打车";
    data.description = "打车就用途卡";
    data.webpageUrl = "http://share.example.com/a";
    // With kind 3 the page shows the title, the description and the URL, as checked below.
    data.messageKind = 3;
    std::vector<int> codes;
    auto note = [&codes](const SocialResponse& r) { codes.push_back(r.responseCode); };
    ASSERT_TRUE(kit().shareToPlatform("wxsession", note));
    auto page = OutsidePrompt::frontmost();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "发送给朋友");
    EXPECT_EQ(page->lines(), (std::vector<std::string>{"途卡打车", "打车就用途卡", "http://share.example.com/a"}));
    EXPECT_EQ(page->image(), thumb);
    // "send" is answered later with 200. The "back" answer further on produces no completion, and
    // "cancel" produces -2, which gives {200, -2}.
    page->answer("send");

    data.messageKind = 1;  // a picture: the title and the picture only
    ASSERT_TRUE(kit().shareToPlatform("wxtimeline", note));
    EXPECT_EQ(OutsidePrompt::frontmost()->lines(), std::vector<std::string>{"途卡打车"});
    OutsidePrompt::frontmost()->answer("back");
    ASSERT_TRUE(kit().shareToPlatform("wxtimeline", note));
    OutsidePrompt::frontmost()->answer("cancel");
    runUntilIdle();
    EXPECT_EQ(codes, (std::vector<int>{200, -2}));  // nothing for the share left without an answer

    // sina is not a chat-app target: the share returns false and reaches ChatApp not at all, yet
    // the kit's own call log still records it.
    EXPECT_FALSE(kit().shareToPlatform("sina"));
    // wxsession maps to a session send and wxtimeline to a timeline send. The share left without
    // an answer was still sent.
    EXPECT_EQ(ChatApp::shared().calls(),
              (std::vector<std::string>{"registerApp", "sendMessage session", "sendMessage timeline",
                                        "sendMessage timeline"}));
    EXPECT_EQ(kit().calls(),
              (std::vector<std::string>{"share wxsession", "share wxtimeline", "share wxtimeline", "share sina"}));
}

}  // namespace

/*
 * Tests a MessageComposer whose result is either scripted, in which case it arrives on the next
 * run loop turn, or given by a call to finish. A sent message goes to the delivery hook set in
 * SetUp, and calls() logs each present and finish. The composer's state is static, so SetUp and
 * TearDown call reset, which also drops a scripted answer still pending.
 */
#include "platform/device/MessageComposer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "support/PlatformTest.h"

namespace plat {
namespace {

struct ComposerAnswers : MessageComposerDelegate {
    std::vector<MessageComposeResult> results;
    // The delegate runs while the composer is still showing; dismissing is left to the caller.
    void messageComposeViewController(MessageComposer& composer, MessageComposeResult result) override {
        EXPECT_TRUE(composer.isShowing());
        results.push_back(result);
    }
};

class MessageComposerTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        MessageComposer::reset();
        MessageComposer::setDeliveryHook([this](const TextMessage& m) { delivered.push_back(m); });
        answers = std::make_shared<ComposerAnswers>();
    }
    void TearDown() override {
        MessageComposer::reset();
        PlatformTest::TearDown();
    }
    std::shared_ptr<MessageComposer> open() {
        auto composer = MessageComposer::create();
        composer->setRecipients({"1069055500"});
        composer->setBody("login 5678");
        composer->setMessageComposeDelegate(answers);
        return composer;
    }
    std::vector<TextMessage> delivered;
    std::shared_ptr<ComposerAnswers> answers;
};

// The script answers on the next turn; only a sent message reaches the network.
TEST_F(MessageComposerTest, ScriptedAnswers) {
    for (auto result : {MessageComposeResult::Sent, MessageComposeResult::Cancelled, MessageComposeResult::Failed}) {
        SCOPED_TRACE(static_cast<int>(result));
        delivered.clear();
        answers->results.clear();
        MessageComposer::setScriptedResult(result);
        auto composer = open();
        ASSERT_TRUE(composer->present());
        EXPECT_FALSE(composer->present());  // open already
        EXPECT_TRUE(answers->results.empty());
        runUntilIdle();
        EXPECT_EQ(answers->results, std::vector<MessageComposeResult>{result});
        ASSERT_EQ(delivered.size(), result == MessageComposeResult::Sent ? 1u : 0u);
        if (!delivered.empty()) {
            EXPECT_EQ(delivered[0].recipients, std::vector<std::string>{"1069055500"});
            EXPECT_EQ(delivered[0].body, "login 5678");
        }
        bool closed = false;
        // isShowing goes false at once, but the completion runs only after more than 0.2 s and by
        // 0.4 s.
        composer->dismiss(true, [&closed] { closed = true; });
        EXPECT_FALSE(composer->isShowing());
        advance(0.2);
        EXPECT_FALSE(closed);
        advance(0.2);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(MessageComposer::finish(MessageComposeResult::Sent));  // nothing open
    }
}

TEST_F(MessageComposerTest, WithoutAScriptThePersonAnswersOnce) {
    auto composer = open();
    ASSERT_TRUE(composer->present());
    runUntilIdle();
    EXPECT_TRUE(answers->results.empty());
    // finish answers true only for the first call while a composer is open.
    EXPECT_TRUE(MessageComposer::finish(MessageComposeResult::Sent));
    EXPECT_FALSE(MessageComposer::finish(MessageComposeResult::Failed));
    EXPECT_EQ(answers->results, std::vector<MessageComposeResult>{MessageComposeResult::Sent});
    EXPECT_EQ(delivered.size(), 1u);
    std::vector<MessageComposer::Call::Kind> kinds;
    for (const auto& call : MessageComposer::calls()) kinds.push_back(call.kind);
    EXPECT_EQ(kinds, (std::vector<MessageComposer::Call::Kind>{MessageComposer::Call::Kind::Present,
                                                               MessageComposer::Call::Kind::Finish}));
}

TEST_F(MessageComposerTest, DeviceWithoutTextsAndResetDropsPendingAnswers) {
    MessageComposer::setCanSendText(false);
    EXPECT_FALSE(MessageComposer::canSendText());
    // present fails when the device cannot send texts; reset brings canSendText back.
    EXPECT_FALSE(open()->present());
    MessageComposer::reset();
    EXPECT_TRUE(MessageComposer::canSendText());

    MessageComposer::setScriptedResult(MessageComposeResult::Sent);
    auto composer = open();
    ASSERT_TRUE(composer->present());
    // A reset before the next turn drops the scripted answer and clears the call log.
    MessageComposer::reset();
    runUntilIdle();
    EXPECT_TRUE(answers->results.empty());
    EXPECT_TRUE(MessageComposer::calls().empty());
}

}  // namespace
}  // namespace plat

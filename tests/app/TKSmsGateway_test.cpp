/*
 * Checks how TKSmsGateway::install turns the SMS answer setting into the message composer's state,
 * and that a message sent without a gateway starts no network operation. Each case resets the
 * composer, writes the setting and then installs, in that order.
 */
#include "app/TKSmsGateway.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/foundation/Settings.h"

#include "platform/net/HttpClient.h"
#include "support/PlatformTest.h"

namespace tuka::test {
namespace {

using plat::MessageComposer;
using plat::MessageComposeResult;

class SmsGatewayTest : public PlatformTest {
protected:
    // Clears the composer's scripted state before the base teardown, so one test's installed
    // answer never reaches the next.
    void TearDown() override {
        MessageComposer::reset();
        PlatformTest::TearDown();
    }
};

// How the person answers the composer, from the setting.
TEST_F(SmsGatewayTest, AnswerSetting) {
    struct Case {
        const char* setting;  // nullptr: unset
        bool canSend;
        std::optional<MessageComposeResult> script;
    };
    // An unset setting and the unknown word "maybe" both script Sent; only "none" makes
    // canSendText false and scripts nothing.
    const Case cases[] = {
        {nullptr, true, MessageComposeResult::Sent},
        {"sent", true, MessageComposeResult::Sent},
        {"cancelled", true, MessageComposeResult::Cancelled},
        {"failed", true, MessageComposeResult::Failed},
        {"none", false, std::nullopt},
        {"maybe", true, MessageComposeResult::Sent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        MessageComposer::reset();
        // An empty string stands for an unset setting.
        plat::Settings::update([&](plat::Settings& s) { s.smsAnswer = c.setting ? c.setting : ""; });
        TKSmsGateway::install();
        EXPECT_EQ(MessageComposer::canSendText(), c.canSend);
        EXPECT_EQ(MessageComposer::scriptedResult(), c.script);
    }
}

// Without a gateway a sent message goes nowhere, and nothing is asked of the network.
TEST_F(SmsGatewayTest, NoGatewayDropsSentMessages) {
    // The empty first argument installs no gateway.
    TKSmsGateway::install("", "sent", [] { return std::string("13800138000"); });
    auto composer = MessageComposer::create();
    composer->setRecipients({"1069055500"});
    composer->setBody("text");
    // Counted before present, so the comparison sees only operations the send itself started.
    const auto before = plat::HttpClient::shared().operationCount();
    ASSERT_TRUE(composer->present());
    // Lets queued work finish, so the composer's final call is recorded before it is read.
    runUntilIdle();
    const auto calls = MessageComposer::calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, MessageComposer::Call::Kind::Finish);
    EXPECT_EQ(calls.back().result, std::optional<MessageComposeResult>(MessageComposeResult::Sent));
    EXPECT_EQ(plat::HttpClient::shared().operationCount(), before);
}

}  // namespace
}  // namespace tuka::test

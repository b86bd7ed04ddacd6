/*
 * Checks how TKRequestModel reads a reply envelope. errno becomes errorCode, or -1 when it is
 * missing or unreadable. errmsg becomes errorMsg, with a default text for failures, and isValid
 * holds only when the code is 0. The fakes override only className, which lets the invalid-token
 * path be driven without real reply models. The fixture seeds different stored and in-memory
 * tokens, then records notifications, analytics events and the day's log file.
 */
#include "Classes/Model/Base/TKRequestModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "support/PlatformTest.h"

namespace {

using tuka::test::PlatformTest;

// Reply models as the envelope tells them apart: by class name.
class FakeStatusModel : public TKRequestModel {
public:
    // The tests expect the errno 101 handling to fire for this class name.
    std::string className() const override { return "TKOrderStatusModel"; }
};

class FakeLoginModel : public TKRequestModel {
public:
    // The tests expect this class name to be spared the token clearing.
    std::string className() const override { return "TKPassengerUserModel"; }
};

// An input body, the code it should give, and the message, where none means no message at all.
struct EnvelopeCase {
    const char* body;
    int code;
    std::optional<std::string> message;
};

TEST(TKRequestModelTest, ReadsTheEnvelope) {
    // Worked rules: the text "0" reads as 0, and " -3" reads as -3 despite its space. "abc", ""
    // and [1] all give -1. The number 12 as errmsg becomes "12". An empty or missing message on a
    // failure becomes the default text. A body that is not an object gives -1 and no message.
    const EnvelopeCase cases[] = {
        {R"({"errno":0})", 0, std::nullopt},
        {R"({"errno":"0","errmsg":"ok"})", 0, "ok"},
        {R"({"errno":5})", 5, "系统忙碌中"},
        {R"({"errno":5,"errmsg":""})", 5, "系统忙碌中"},
        {R"({"errno":5,"errmsg":"x"})", 5, "x"},
        {R"({"errno":5,"errmsg":12})", 5, "12"},
        {R"({})", -1, "系统忙碌中"},
        {R"({"errmsg":"only"})", -1, "only"},
        {R"({"errno":[1]})", -1, "系统忙碌中"},
        {R"({"errno":"abc"})", -1, "系统忙碌中"},
        {R"({"errno":""})", -1, "系统忙碌中"},
        {R"({"errno":" -3"})", -3, "系统忙碌中"},
        {R"({"errno":null})", -1, "系统忙碌中"},
        {R"([{"errno":0}])", -1, std::nullopt},
        {R"("text")", -1, std::nullopt},
    };
    for (const EnvelopeCase& c : cases) {
        // Every body here is valid JSON, so the optional is dereferenced directly.
        auto model = TKRequestModel::parseDataFromJson(*plat::parseJson(c.body));
        EXPECT_EQ(model->errorCode(), c.code) << c.body;
        EXPECT_EQ(model->errorMsg(), c.message) << c.body;
        EXPECT_EQ(model->isValid(), c.code == 0) << c.body;
    }
    // A body that is not JSON at all.
    auto html = TKRequestModel::parseDataFromJson(plat::parseJson("<html>502</html>").value_or(nullptr));
    EXPECT_EQ(html->errorCode(), -1);
    EXPECT_FALSE(html->errorMsg().has_value());
}

TEST(TKRequestModelTest, DescriptionShowsTheMessageOnlyForAFailure) {
    auto ok = TKRequestModel::parseDataFromJson(*plat::parseJson(R"({"errno":0,"errmsg":"hidden"})"));
    // On success the message is left out even when the reply carries one.
    EXPECT_TRUE(ok->description().ends_with(",errorCode=0")) << ok->description();
    auto failed = TKRequestModel::parseDataFromJson(*plat::parseJson(R"({"errno":7,"errmsg":"坏了"})"));
    EXPECT_TRUE(failed->description().ends_with(",errorCode=7,errmsg=坏了")) << failed->description();
    EXPECT_TRUE(failed->description().starts_with("<TKRequestModel: "));
}

TEST(TKRequestModelTest, FakeDataIsAValidModelWithoutMessage) {
    TKRequestModel model;
    // Setting an old message and code first shows that requestFakeData resets both.
    model.setErrorMsg(std::string("old"));
    model.setErrorCode(3);
    EXPECT_TRUE(model.requestFakeData());
    EXPECT_TRUE(model.isValid());
    EXPECT_FALSE(model.errorMsg().has_value());
}

TEST(TKRequestListModelTest, ListIsEmptyAfterTheEnvelope) {
    struct Item {};
    TKRequestListModel<Item> model;
    // The list is pre-filled to show that reading the envelope empties it.
    model.list().push_back(std::make_shared<Item>());
    model.initDataFromJson(*plat::parseJson(R"({"errno":0})"));
    EXPECT_TRUE(model.list().empty());
    EXPECT_TRUE(model.isValid());
}

class InvalidTokenTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The stored and in-memory tokens differ, so the test can tell which copy gets cleared.
        plat::UserDefaults::standard().setString("token", std::string("stored-token-abcdef"));
        TKGlobalSetting::sharedInstance()->savePassengerToken(std::string("memory-token-abcdef"));
        auto& center = plat::NotificationCenter::defaultCenter();
        for (const char* name : {"TK_kUnfinishTip", "InvalidTokenNotification"}) {
            // Both names share one recorder, so posted_ keeps the posting order across the two
            // notifications.
            observers_.push_back(center.addObserver(name, [this](const plat::Notification& n) {
                posted_.push_back({n.name, n.object});
            }));
        }
    }

    std::vector<std::pair<std::string, plat::Value>> posted_;
    std::vector<plat::ObserverToken> observers_;
};

TEST_F(InvalidTokenTest, OnAnyReplyButLoginClearsTheTokenAndAnnouncesIt) {
    FakeStatusModel model;
    model.initDataFromJson(*plat::parseJson(R"({"errno":101,"errmsg":"请重新登录"})"));

    EXPECT_EQ(model.errorCode(), 101);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->getPassengerToken().has_value());
    // In memory only: the stored copy stays.
    EXPECT_EQ(plat::UserDefaults::standard().string("token"), "stored-token-abcdef");

    // Expected order: TK_kUnfinishTip with false, then InvalidTokenNotification with a null
    // object.
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(posted_[0].first, "TK_kUnfinishTip");
    EXPECT_EQ(posted_[0].second, plat::Value(false));
    EXPECT_EQ(posted_[1].first, "InvalidTokenNotification");
    EXPECT_TRUE(posted_[1].second.is_null());

    const auto events = TukAnalytics::reportedEvents();
    // The analytics event name is "errno_" followed by the code, and it is reported exactly once.
    EXPECT_EQ(std::count(events.begin(), events.end(), "errno_101"), 1);

    auto logger = OVLoger::GetInstance();
    // Logs are flushed first so the warning is in the day's file before it is read.
    logger->flushLogs();
    const std::optional<std::string> day = logger->getFileNameByAddingDays(0);
    ASSERT_TRUE(day.has_value());
    const std::string text = plat::file::readText(*day).value_or("");
    EXPECT_NE(text.find("WARNING TKOrderStatusModel,errorCode=101"), std::string::npos) << text;
}

TEST_F(InvalidTokenTest, LoginReplyAndOtherCodesChangeNothing) {
    FakeLoginModel login;
    // The login reply has errno 101 but is excluded by its class name. The text "102" reads as a
    // different code.
    login.initDataFromJson(*plat::parseJson(R"({"errno":101})"));
    FakeStatusModel other;
    other.initDataFromJson(*plat::parseJson(R"({"errno":"102"})"));
    // errno 101 in a reply that is not an object is no reply at all.
    FakeStatusModel array;
    array.initDataFromJson(*plat::parseJson(R"([{"errno":101}])"));

    EXPECT_EQ(login.errorCode(), 101);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->getPassengerToken(), "memory-token-abcdef");
    EXPECT_TRUE(posted_.empty());
    EXPECT_TRUE(TukAnalytics::reportedEvents().empty());
}

}  // namespace

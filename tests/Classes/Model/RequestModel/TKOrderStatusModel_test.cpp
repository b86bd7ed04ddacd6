/*
 * Checks TKOrderStatusModel parsing: which nested parts (pos, driver, coupon, share) are built,
 * and when the whole reply is rejected. The first test runs a table of replies through the parser.
 * The second test reads the numeric fields and the text built by description. The third shows that
 * an invalid-token errno posts its notification and clears the stored passenger token even when
 * the reply itself is refused.
 */
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKOrderStatusModelTest : public tuka::test::PlatformTest {};

TEST_F(TKOrderStatusModelTest, NestedPartsAndPositionRule) {
    struct Case {
        const char* json;
        bool kept, pos, driver, coupon, share;
    };
    // Columns: whether a model comes back at all, then whether pos, driver, coupon and share
    // exist. A pos at lat 0 and lng 0, or with a null lng, makes the parser return null for the
    // whole reply, and the same holds with errno 5. A pos with lat but no lng is kept. A driver at
    // (0,0) is dropped on its own while the reply survives. Parts of the wrong type, or null
    // parts, are simply absent.
    const Case cases[] = {
        {R"({"errno":0})", true, false, false, false, false},
        {R"({"errno":0,"pos":{"lat":0,"lng":0}})", false, false, false, false, false},
        {R"({"errno":0,"pos":{"lat":39.9,"lng":null}})", false, false, false, false, false},
        {R"({"errno":0,"pos":{"lat":39.9}})", true, true, false, false, false},
        {R"({"errno":0,"pos":{"lat":0.1,"lng":0.1}})", true, true, false, false, false},
        {R"({"errno":0,"pos":"39.9,116.3"})", true, false, false, false, false},
        {R"({"errno":0,"pos":null,"driver":null,"coupon":null,"share":null})", true, false, false, false, false},
        {R"({"errno":0,"driver":{"did":"d","lat":0,"lng":0}})", true, false, false, false, false},
        {R"({"errno":0,"driver":{"did":"d","avatar_url":"u"},"coupon":{},"share":{}})", true, false, true, true, true},
        {R"({"errno":0,"driver":[],"coupon":"c","share":1})", true, false, false, false, false},
        {R"({"errno":5,"pos":{"lat":0,"lng":0}})", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        auto m = TKOrderStatusModel::parseDataFromJson(J(c.json));
        ASSERT_EQ(m != nullptr, c.kept) << c.json;
        if (!m) continue;
        EXPECT_EQ(m->pos() != nullptr, c.pos) << c.json;
        EXPECT_EQ(m->driver() != nullptr, c.driver) << c.json;
        EXPECT_EQ(m->couponModel() != nullptr, c.coupon) << c.json;
        EXPECT_EQ(m->shareModel() != nullptr, c.share) << c.json;
    }
    EXPECT_EQ(TKOrderStatusModel::parseDataFromJson(J("[]")), nullptr);
}

TEST_F(TKOrderStatusModelTest, FieldsAndDescription) {
    // status arrives as the string "3", and timeout as 9.7, which is truncated to 9.
    auto m = TKOrderStatusModel::parseDataFromJson(J(R"({"errno":0,"status":"3","driver_num":12,"timeout":9.7,
        "pos":{"lat":39.9,"lng":116.3,"time":5,"distance":2.36},
        "driver":{"did":"d1","name":"王","avatar_url":"u","level":4.5,"cnt_order":7},
        "coupon":{"pay_order_title":"T","is_pay":true}})"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->status(), 3);
    EXPECT_EQ(m->driverNum(), 12);
    EXPECT_EQ(m->timeout(), 9);
    // A numeric pos time of 5 is printed with six decimals, and a distance of 2.36 is rounded to
    // one decimal, "2.4".
    EXPECT_EQ(m->pos()->time(), Text("5.000000"));
    EXPECT_EQ(m->pos()->distance(), Text("2.4"));
    EXPECT_EQ(m->isCmt(), 0);
    EXPECT_EQ(m->cmtContent(), std::nullopt);
    EXPECT_EQ(m->score(), 0);

    const std::string text = m->description();
    EXPECT_EQ(text.rfind("<TKOrderStatusModel: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(">,errorCode=0,status=3,driverNum=12,driver=<TKDriverModel: 0x"), std::string::npos) << text;
    // The driver's level 4.5 appears as rank and cnt_order appears as orderCount. The coupon
    // fields are printed at the top level, and is_pay true prints as 1.
    EXPECT_NE(text.find(",rank=4.500000,orderCount=7,pos=<TKOrderStatusPosModel: 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(",distance=2.4,pay_order_title=T,pay_order_subtitle=(null),is_pay=1"), std::string::npos)
        << text;

    // With no parts present, each missing part prints as "(null)" and is_pay prints as 0.
    auto bare = TKOrderStatusModel::parseDataFromJson(J(R"({"errno":0})"));
    EXPECT_NE(bare->description().find(
                  "driver=(null),pos=(null),pay_order_title=(null),pay_order_subtitle=(null),is_pay=0"),
              std::string::npos);
}

// errno 101 combined with a (0,0) pos still yields null. The notification is counted exactly once
// and the saved token is gone, so the token handling runs even though the position check refuses
// the reply.
TEST_F(TKOrderStatusModelTest, InvalidTokenTakesEffectEvenWhenThePositionFailsTheReply) {
    TKGlobalSetting::sharedInstance()->savePassengerToken(std::string("tok"));
    int invalid = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "InvalidTokenNotification", [&](const plat::Notification&) { ++invalid; });
    EXPECT_EQ(TKOrderStatusModel::parseDataFromJson(J(R"({"errno":101,"pos":{"lat":0,"lng":0}})")), nullptr);
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->getPassengerToken(), std::nullopt);
}

}  // namespace

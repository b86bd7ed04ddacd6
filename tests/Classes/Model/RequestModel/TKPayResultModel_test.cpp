/*
 * Checks TKPayResultModel, whose replies are not read through the errno envelope. Every object
 * reply is valid and has no errorMsg, whatever errno or errmsg it carries. Even errno 101 neither
 * posts the invalid-token notification nor clears the stored token. Numeric fields accept strings,
 * and non-object input gives null.
 */
#include "Classes/Model/RequestModel/TKPayResultModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKPayResultModelTest : public tuka::test::PlatformTest {};

TEST_F(TKPayResultModelTest, NoEnvelopeSoAlwaysValid) {
    TKGlobalSetting::sharedInstance()->savePassengerToken(std::string("tok"));
    int invalid = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "InvalidTokenNotification", [&](const plat::Notification&) { ++invalid; });

    struct Case {
        const char* json;
        int totalFee, cost, tradeStat;
        Text payInfo;
    };
    // total_fee "1500" becomes 1500, cost 1200.9 is truncated to 1200, and trade_stat "2" becomes
    // 2. An empty pay_info stays "", while an absent one is nullopt.
    for (const Case& c : {Case{R"({"errno":101,"trade_stat":1})", 0, 0, 1, std::nullopt},
                          Case{R"({"total_fee":"1500","cost":1200.9,"trade_stat":"2","pay_info":"余额不足"})", 1500, 1200,
                               2, "余额不足"},
                          Case{R"({"errno":5,"errmsg":"x","pay_info":""})", 0, 0, 0, ""}, Case{R"({})", 0, 0, 0, std::nullopt}}) {
        auto m = TKPayResultModel::parseDataFromJson(J(c.json));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->isValid()) << c.json;
        EXPECT_EQ(m->errorMsg(), std::nullopt);
        EXPECT_EQ(m->total_fee(), c.totalFee) << c.json;
        EXPECT_EQ(m->cost(), c.cost) << c.json;
        EXPECT_EQ(m->trade_stat(), c.tradeStat) << c.json;
        EXPECT_EQ(m->pay_info(), c.payInfo) << c.json;
    }
    EXPECT_EQ(invalid, 0);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->getPassengerToken(), Text("tok"));
    EXPECT_EQ(TKPayResultModel::parseDataFromJson(J("null")), nullptr);
}

}  // namespace

/*
 * Checks TKPayModel field parsing. String fields are copied as they are, and a numeric timestamp
 * becomes its decimal text. show_prompt "YES" reads as true. An empty prompt_subtitle stays ""
 * rather than empty. A nested share object becomes shareModel. A non-object reply gives null.
 */
#include "Classes/Model/RequestModel/TKPayModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKPayModelTest : public tuka::test::PlatformTest {};

TEST_F(TKPayModelTest, Fields) {
    EXPECT_EQ(TKPayModel::parseDataFromJson(J("[]")), nullptr);

    auto m = TKPayModel::parseDataFromJson(J(R"({"errno":0,"appkey":"k","prepayid":"p","noncestr":"n",
        "timestamp":1400000000,"partnerid":"pa","show_prompt":"YES","prompt_title":"pt","prompt_subtitle":"",
        "pay_order_title":"T","pay_order_subtitle":"S","share":{"weixin_share_title":"x"}})"));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isValid());
    EXPECT_EQ(m->appkey(), Text("k"));
    EXPECT_EQ(m->prepayid(), Text("p"));
    EXPECT_EQ(m->noncestr(), Text("n"));
    EXPECT_EQ(m->timestamp(), Text("1400000000"));
    EXPECT_EQ(m->partnerid(), Text("pa"));
    EXPECT_TRUE(m->show_prompt());
    EXPECT_EQ(m->prompt_title(), Text("pt"));
    EXPECT_EQ(m->prompt_subtitle(), Text(""));
    EXPECT_EQ(m->pay_order_title(), Text("T"));
    EXPECT_EQ(m->pay_order_subtitle(), Text("S"));
    ASSERT_NE(m->shareModel(), nullptr);
    EXPECT_EQ(m->shareModel()->weixin_share_title(), Text("x"));

    // A share that is absent, null or a string all leave shareModel null. In these minimal replies
    // show_prompt is false and appkey is empty.
    for (const char* json : {R"({"errno":0})", R"({"errno":0,"share":null})", R"({"errno":0,"share":"x"})"}) {
        auto e = TKPayModel::parseDataFromJson(J(json));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->shareModel(), nullptr) << json;
        EXPECT_FALSE(e->show_prompt());
        EXPECT_EQ(e->appkey(), std::nullopt);
    }
}

}  // namespace

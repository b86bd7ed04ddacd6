/*
 * Checks parsing of a driver detail reply: the text fields, rank and order count read back as
 * text, and a comment list that keeps only dictionary items. The level count becomes an integer
 * score, from a string or a number, by truncating toward zero. Unparseable or wrong-kind values
 * give 0, and values beyond the int range are capped at its maximum.
 */
#include "Classes/Model/RequestModel/TKDriverDetailModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKDriverDetailModelTest : public tuka::test::PlatformTest {};

TEST_F(TKDriverDetailModelTest, Fields) {
    EXPECT_EQ(TKDriverDetailModel::parseDataFromJson(J("\"x\"")), nullptr);

    // Rank and order count arrive as numbers but read back as text. The comment list keeps only
    // the two dictionaries, the second with an empty comment and no phone.
    auto m = TKDriverDetailModel::parseDataFromJson(J(R"({"errno":0,"d_name":"王","d_company":"金建",
        "d_license":"京B","d_level_count":"4.9","d_rank":4.5,"d_striveorder_count":120,"head_url":"h",
        "d_comment_info":[{"passenger_phone":"138****","comment_level":"5","comment_time":"t","comment_txt":"好"},
                          3,null,{"comment_txt":""}]})"));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isValid());
    EXPECT_EQ(m->name(), Text("王"));
    EXPECT_EQ(m->company(), Text("金建"));
    EXPECT_EQ(m->license(), Text("京B"));
    EXPECT_EQ(m->score(), 4);
    EXPECT_EQ(m->rank(), Text("4.5"));
    EXPECT_EQ(m->orderCount(), Text("120"));
    EXPECT_EQ(m->head_url(), Text("h"));
    ASSERT_EQ(m->list().size(), 2u);
    EXPECT_EQ(m->list()[0]->passenger_phone(), Text("138****"));
    EXPECT_EQ(m->list()[0]->comment_level(), Text("5"));
    EXPECT_EQ(m->list()[0]->comment_time(), Text("t"));
    EXPECT_EQ(m->list()[0]->comment_txt(), Text("好"));
    EXPECT_EQ(m->list()[1]->comment_txt(), Text(""));
    EXPECT_EQ(m->list()[1]->passenger_phone(), std::nullopt);

    struct Case {
        const char* json;
        int score;
    };
    // Worked scores: 4.9 or "4.9" gives 4, "-4.9" gives -4, "abc" or an array gives 0, and "1e20"
    // is capped at 2147483647. None of these replies has a name or comments.
    for (const Case& c : {Case{R"({})", 0}, Case{R"({"d_level_count":4.9})", 4}, Case{R"({"d_level_count":"-4.9"})", -4},
                          Case{R"({"d_level_count":"abc"})", 0}, Case{R"({"d_level_count":"1e20"})", 2147483647},
                          Case{R"({"d_level_count":[5]})", 0}}) {
        auto d = TKDriverDetailModel::parseDataFromJson(J(c.json));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->score(), c.score) << c.json;
        EXPECT_TRUE(d->list().empty());
        EXPECT_EQ(d->name(), std::nullopt);
    }
}

}  // namespace

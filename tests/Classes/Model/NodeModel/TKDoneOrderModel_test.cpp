/*
 * Covers the finished-order model: order, comment and complaint fields, the nested driver, coupon
 * and share models, the split of cmt_level into three parts, the derived harmony and compTxt
 * values, and which of these survive archiving. A nested model of the wrong kind, or one its own
 * parser refuses, is left null. The order itself is still returned in that case.
 */
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKDoneOrderModelTest : public tuka::test::PlatformTest {};

TEST_F(TKDoneOrderModelTest, FieldsAndDefaults) {
    EXPECT_EQ(TKDoneOrderModel::parseDataFromJson(J("1")), nullptr);

    // tip "5" becomes 5, score is read from score1 and turned into text, pcomplainttype "3"
    // becomes compType, and an empty share object still yields a share model.
    auto d = TKDoneOrderModel::parseDataFromJson(J(R"({
        "oid":"o9","from":"A","to":"B","tip":"5","voice_url":"v","is_cmt":1,"cmt_content":"好","score1":4,
        "type":21,"time":"2014-05-01 08:30:00","pcomplaint":"慢","pcomplainttype":"3","status":7,"close":0,
        "cmt_level":"5:4:3","driver":{"did":"d1","avatar_url":"u"},"coupon":{"pay":"p"},"share":{}})"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->oid(), Text("o9"));
    EXPECT_EQ(d->from(), Text("A"));
    EXPECT_EQ(d->to(), Text("B"));
    EXPECT_EQ(d->tip(), 5);
    EXPECT_EQ(d->voiceUrl(), Text("v"));
    EXPECT_EQ(d->isCmt(), 1);
    EXPECT_EQ(d->cmtContent(), Text("好"));
    EXPECT_EQ(d->score(), Text("4"));
    EXPECT_EQ(d->type(), 21);
    EXPECT_EQ(d->time(), Text("2014-05-01 08:30:00"));
    EXPECT_EQ(d->compType(), Text("3"));
    EXPECT_EQ(d->status(), 7);
    EXPECT_EQ(d->close(), 0);
    ASSERT_NE(d->driver(), nullptr);
    ASSERT_NE(d->couponModel(), nullptr);
    EXPECT_NE(d->shareModel(), nullptr);

    // A driver at 0,0 is refused by the driver parser, coupon 1 and share null are not objects, a
    // null pcomplainttype falls back to "0", and a list tip reads 0.
    auto e = TKDoneOrderModel::parseDataFromJson(J(R"({"driver":{"lat":0,"lng":0},"coupon":1,"share":null,
        "pcomplainttype":null,"oid":null,"tip":[]})"));
    ASSERT_NE(e, nullptr);  // never refused for its content
    EXPECT_EQ(e->oid(), std::nullopt);
    EXPECT_EQ(e->compType(), Text("0"));
    // With neither pcomplaint nor cmt_content there is no complaint text at all.
    EXPECT_EQ(e->compTxt(), std::nullopt);
    EXPECT_EQ(e->score(), std::nullopt);
    EXPECT_EQ(e->tip(), 0);
    EXPECT_EQ(e->driver(), nullptr);
    EXPECT_EQ(e->couponModel(), nullptr);
    EXPECT_EQ(e->shareModel(), nullptr);
}

TEST_F(TKDoneOrderModelTest, CommentLevels) {
    struct Case {
        const char* json;
        Text org, l1, l2, l3;
    };
    // Levels are filled only when cmt_level splits on ':' into exactly three parts, and empty
    // parts stay as empty texts; a number is kept as its text in cmtLevelOrg.
    const Case cases[] = {
        {R"({"cmt_level":"5:4:3"})", "5:4:3", "5", "4", "3"},
        {R"({"cmt_level":":4:3"})", ":4:3", "", "4", "3"},
        {R"({"cmt_level":"::"})", "::", "", "", ""},
        {R"({"cmt_level":"5:4"})", "5:4", std::nullopt, std::nullopt, std::nullopt},
        {R"({"cmt_level":"5:4:3:2"})", "5:4:3:2", std::nullopt, std::nullopt, std::nullopt},
        {R"({"cmt_level":5})", "5", std::nullopt, std::nullopt, std::nullopt},
        {R"({"cmt_level":""})", "", std::nullopt, std::nullopt, std::nullopt},
        {R"({})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = TKDoneOrderModel::parseDataFromJson(J(c.json));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->cmtLevelOrg(), c.org) << c.json;
        EXPECT_EQ(d->cmtLevel1(), c.l1) << c.json;
        EXPECT_EQ(d->cmtLevel2(), c.l2) << c.json;
        EXPECT_EQ(d->cmtLevel3(), c.l3) << c.json;
    }
}

TEST_F(TKDoneOrderModelTest, Harmony) {
    struct Case {
        const char* json;
        int harmony;
        Text compTxt;
    };
    // cmt_style 1 (or "1") forces harmony 3; otherwise is_cmt 1 with close 1 gives 1, is_cmt 0
    // with close 1 gives 2, and everything else gives 0. For harmony 1 or 3, compTxt is
    // cmt_content, or "" when it is missing. For other harmony values it is pcomplaint, and with
    // no pcomplaint it is absent.
    const Case cases[] = {
        {R"({"cmt_style":1,"is_cmt":0,"close":0,"pcomplaint":"a","cmt_content":"b"})", 3, "b"},
        {R"({"cmt_style":1,"pcomplaint":"a"})", 3, ""},
        {R"({"is_cmt":1,"close":1,"pcomplaint":"a","cmt_content":"b"})", 1, "b"},
        {R"({"is_cmt":1,"close":1,"pcomplaint":"a"})", 1, ""},
        {R"({"is_cmt":1,"close":0,"pcomplaint":"a","cmt_content":"b"})", 0, "a"},
        {R"({"is_cmt":0,"close":1,"pcomplaint":"a","cmt_content":"b"})", 2, "a"},
        {R"({"is_cmt":2,"close":1,"pcomplaint":"a"})", 0, "a"},
        {R"({"cmt_style":"1","is_cmt":1,"close":1,"cmt_content":7})", 3, "7"},
        {R"({})", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = TKDoneOrderModel::parseDataFromJson(J(c.json));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->harmony(), c.harmony) << c.json;
        EXPECT_EQ(d->compTxt(), c.compTxt) << c.json;
    }
}

TEST_F(TKDoneOrderModelTest, ArchiveKeepsDerivedStateDropsTheRest) {
    auto d = TKDoneOrderModel::parseDataFromJson(J(R"({
        "oid":"o9","from":"A","to":"B","tip":5,"voice_url":"v","is_cmt":1,"cmt_content":"好","score1":"4",
        "type":21,"time":"t","pcomplaint":"慢","pcomplainttype":3,"status":7,"close":1,"cmt_level":"5:4:3",
        "driver":{"did":"d1","avatar_url":"u","level":4.5},"coupon":{"pay":"p"},"share":{}})"));
    ASSERT_NE(d, nullptr);
    // is_cmt 1 with close 1 gives harmony 1, so compTxt comes from cmt_content ("好") rather than
    // from pcomplaint.
    ASSERT_EQ(d->harmony(), 1);

    plat::Coder coder;
    d->encodeWithCoder(coder);
    // The archive uses accessor-style names such as voiceUrl and compType, and keeps the derived
    // harmony, compTxt and levels alongside the source texts.
    for (const char* key : {"voiceUrl", "compType", "compTxt", "cmtContent", "cmtLevelOrg", "isCmt", "harmony",
                            "cmtLevel1", "driver"})
        EXPECT_TRUE(coder.contains(key)) << key;
    // status, close, score, coupon and share are not written, so after decoding they come back as
    // 0, absent or null.
    for (const char* key : {"status", "close", "score", "coupon", "share", "voice_url"})
        EXPECT_FALSE(coder.contains(key)) << key;

    auto back = modeltest::roundTrip(*d);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->oid(), d->oid());
    EXPECT_EQ(back->from(), d->from());
    EXPECT_EQ(back->to(), d->to());
    EXPECT_EQ(back->voiceUrl(), d->voiceUrl());
    EXPECT_EQ(back->time(), d->time());
    EXPECT_EQ(back->compType(), Text("3"));
    EXPECT_EQ(back->compTxt(), Text("好"));
    EXPECT_EQ(back->cmtContent(), d->cmtContent());
    EXPECT_EQ(back->cmtLevel1(), Text("5"));
    EXPECT_EQ(back->cmtLevel2(), Text("4"));
    EXPECT_EQ(back->cmtLevel3(), Text("3"));
    EXPECT_EQ(back->cmtLevelOrg(), Text("5:4:3"));
    EXPECT_EQ(back->isCmt(), 1);
    EXPECT_EQ(back->type(), 21);
    EXPECT_EQ(back->tip(), 5);
    EXPECT_EQ(back->harmony(), 1);
    ASSERT_NE(back->driver(), nullptr);
    // The nested driver is archived too, and its rank from level 4.5 survives.
    EXPECT_EQ(back->driver()->rank(), 4.5f);
    EXPECT_EQ(back->status(), 0);
    EXPECT_EQ(back->close(), 0);
    EXPECT_EQ(back->score(), std::nullopt);
    EXPECT_EQ(back->couponModel(), nullptr);
    EXPECT_EQ(back->shareModel(), nullptr);

    EXPECT_TRUE(modeltest::everyTruncationReadsAsNothing(*d));
}

}  // namespace

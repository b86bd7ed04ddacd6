/*
 * Checks how a waiting-order record is built from a reply dictionary, written back to a reminder
 * dictionary, and archived through a coder to a file and back. Parsing accepts numbers sent either
 * as numbers or as strings. It turns coordinates into six-decimal text and drops nested driver,
 * coupon or share parts of the wrong kind, and a driver whose position is zero. The reminder form
 * leaves out absent text but still writes tip, type, status and area. The archive keeps every
 * property, including the comment fields set after parsing, so a decoded record matches the
 * original.
 */
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKWaitOrderModelTest : public tuka::test::PlatformTest {};

// Full reply with every part present, mixing numbers and numeric strings (tip 5 but type "22",
// flat 39.9 but flng "116.3"). The driver has a nonzero position, so it is kept, and the coupon
// formula has a max of -1.
const char* const kFull = R"({
    "oid":"o1","from":"国贸","to":"西单","tip":5,"voice_url":"http://v/1.amr","time":"2014-05-01 08:30:00",
    "type":"22","status":"1","area":"110000","flat":39.9,"flng":"116.3","tlat":40,"tlng":116.5,
    "driver":{"did":"d1","name":"王","lat":39.9,"lng":116.3,"level":4.5,"avatar_url":"u","cnt_order":3},
    "coupon":{"is_pay":1,"pay_order_title":"T","pay":"P","formula":[{"min":0,"max":-1,"coupon":2}]},
    "share":{"weixin_share_title":"分享","show_sharebutton":1}})";

TEST_F(TKWaitOrderModelTest, ParseFullAndDefaults) {
    // A reply that is not a dictionary (null, an array or a bare string) gives no record at all.
    for (const char* json : {"null", "[]", "\"o1\""}) EXPECT_EQ(TKWaitOrderModel::parseDataFromJson(J(json)), nullptr);

    auto w = TKWaitOrderModel::parseDataFromJson(J(kFull));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->oid(), Text("o1"));
    EXPECT_EQ(w->from(), Text("国贸"));
    EXPECT_EQ(w->to(), Text("西单"));
    EXPECT_EQ(w->tip(), 5);
    EXPECT_EQ(w->voiceUrl(), Text("http://v/1.amr"));
    EXPECT_EQ(w->time(), Text("2014-05-01 08:30:00"));
    EXPECT_EQ(w->type(), 22);
    EXPECT_EQ(w->waitstatus(), 1);
    EXPECT_EQ(w->cityIdx(), 110000);
    // Coordinates become text with six decimals whatever kind they arrive as: 39.9 reads as
    // 39.900000, and the integer 40 reads as 40.000000.
    EXPECT_EQ(w->latf(), Text("39.900000"));
    EXPECT_EQ(w->lngf(), Text("116.300000"));
    EXPECT_EQ(w->latt(), Text("40.000000"));
    EXPECT_EQ(w->lngt(), Text("116.500000"));
    ASSERT_NE(w->driver(), nullptr);
    EXPECT_EQ(w->driver()->did(), Text("d1"));
    ASSERT_NE(w->couponModel(), nullptr);
    EXPECT_TRUE(w->couponModel()->is_pay());
    ASSERT_NE(w->shareModel(), nullptr);
    EXPECT_EQ(w->shareModel()->weixin_share_title(), Text("分享"));

    // Every field here has the wrong kind. Unparseable text, null and arrays fall back to 0, but
    // the string "7" still parses as tip 7. A null or missing coordinate after parsing reads as
    // 0.000000, not as absent.
    auto e = TKWaitOrderModel::parseDataFromJson(J(R"({"type":"x","status":null,"area":[1],"tip":"7",
        "driver":{"lat":0,"lng":0},"coupon":"c","share":[],"flat":null})"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->oid(), std::nullopt);
    EXPECT_EQ(e->time(), std::nullopt);
    EXPECT_EQ(e->type(), 0);
    EXPECT_EQ(e->waitstatus(), 0);
    EXPECT_EQ(e->cityIdx(), 0);
    EXPECT_EQ(e->tip(), 7);
    EXPECT_EQ(e->latf(), Text("0.000000"));
    EXPECT_EQ(e->lngt(), Text("0.000000"));
    EXPECT_EQ(e->driver(), nullptr);  // unusable position
    // A coupon sent as a string and a share sent as an array are not dictionaries, so both nested
    // parts stay null.
    EXPECT_EQ(e->couponModel(), nullptr);
    EXPECT_EQ(e->shareModel(), nullptr);
    // Order type and state sent as numbers read the same.
    EXPECT_EQ(TKWaitOrderModel::parseDataFromJson(J(R"({"type":20,"status":3})"))->waitstatus(), 3);
}

TEST_F(TKWaitOrderModelTest, ToDataLeavesOutAbsentValues) {
    auto w = TKWaitOrderModel::parseDataFromJson(J(kFull));
    ASSERT_NE(w, nullptr);
    // The reminder form writes numbers as strings and the driver's level as a float string. It
    // omits voice_url, coupon, share and the driver's position, and it adds cnt_good_cmt as "0"
    // although the reply never had it.
    EXPECT_EQ(w->toData(), J(R"({"oid":"o1","from":"国贸","to":"西单","tip":"5","time":"2014-05-01 08:30:00",
        "type":"22","status":"1","area":"110000","flat":"39.900000","flng":"116.300000","tlat":"40.000000",
        "tlng":"116.500000","driver":{"did":"d1","name":"王","level":"4.500000","avatar_url":"u",
        "cnt_order":"3","cnt_good_cmt":"0"}})"));

    TKWaitOrderModel fresh;
    // A default record has no text fields, so only the four integer fields appear, each as "0".
    EXPECT_EQ(fresh.toData(), J(R"({"tip":"0","type":"0","status":"0","area":"0"})"));

    // The reminder form reads back as the same order.
    auto back = TKWaitOrderModel::parseDataFromJson(w->toData());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->oid(), w->oid());
    EXPECT_EQ(back->type(), 22);
    EXPECT_EQ(back->waitstatus(), 1);
    EXPECT_EQ(back->cityIdx(), 110000);
    EXPECT_EQ(back->latf(), w->latf());
    ASSERT_NE(back->driver(), nullptr);
    // The level written as "4.500000" reads back into the driver's rank as 4.5.
    EXPECT_EQ(back->driver()->rank(), 4.5f);
}

TEST_F(TKWaitOrderModelTest, RoundTripThroughFile) {
    auto w = TKWaitOrderModel::parseDataFromJson(J(kFull));
    ASSERT_NE(w, nullptr);
    // These comment fields are not in the reply, so they can only reach the file through the
    // archive.
    w->setIsCmt(1);
    w->setCmtContent(std::string("好"));
    w->setScore(5);

    plat::Coder coder;
    w->encodeWithCoder(coder);
    // The coder uses the model's property names (waitstatus, cityIdx, latf and so on), not the
    // reply's keys, and includes every nested part and comment field.
    for (const char* key : {"oid", "from", "to", "tip", "voiceUrl", "time", "type", "waitstatus", "cityIdx", "latf",
                            "lngf", "latt", "lngt", "driver", "coupon", "share", "isCmt", "cmtContent", "score"})
        EXPECT_TRUE(coder.contains(key)) << key;

    const std::string path = plat::Sandbox::caches() + "/wait_real_order.dat";
    ASSERT_TRUE(plat::archive::writeFile(path, TKWaitOrderModel::kArchiveClassName, coder));
    auto read = plat::archive::readFile(path, TKWaitOrderModel::kArchiveClassName);
    ASSERT_TRUE(read.has_value());
    auto back = TKWaitOrderModel::initWithCoder(*read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->description(), w->description());
    // The description lists oid, the coupon's pay fields and then the comment fields, printing
    // unset text as (null).
    EXPECT_EQ(back->description(),
              "oid=o1,pay_order_title=T,pay_order_subtitle=(null),pay=P,paying=(null),is_pay=1,isCmt=1,"
              "cmtContent=好,score=5");
    EXPECT_EQ(back->toData(), w->toData());
    EXPECT_EQ(back->voiceUrl(), w->voiceUrl());
    ASSERT_NE(back->driver(), nullptr);
    // The driver's position, which the reminder form leaves out, survives the archive, with lat
    // 39.9 back as a float.
    EXPECT_EQ(back->driver()->lat(), 39.9f);
    ASSERT_NE(back->couponModel(), nullptr);
    ASSERT_EQ(back->couponModel()->formula().size(), 1u);
    // The coupon's formula list comes back with its single entry intact, including max -1.
    EXPECT_EQ(back->couponModel()->formula()[0]->max(), -1);
    ASSERT_NE(back->shareModel(), nullptr);
    EXPECT_EQ(back->shareModel()->weixin_share_title(), Text("分享"));
    EXPECT_TRUE(back->shareModel()->show_sharebutton());

    EXPECT_TRUE(modeltest::everyTruncationReadsAsNothing(*w));
    // An empty record file (as a fresh path leaves it) is no record.
    ASSERT_TRUE(plat::file::writeAtomic(path, plat::Data{}));
    EXPECT_FALSE(plat::archive::readFile(path, TKWaitOrderModel::kArchiveClassName).has_value());
}

TEST_F(TKWaitOrderModelTest, FreshRecordArchivesWithoutAbsentParts) {
    TKWaitOrderModel fresh;
    // A record with no text and no nested parts still archives and decodes, and every missing
    // value stays missing.
    auto back = modeltest::roundTrip(fresh);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->oid(), std::nullopt);
    EXPECT_EQ(back->latf(), std::nullopt);
    EXPECT_EQ(back->driver(), nullptr);
    EXPECT_EQ(back->couponModel(), nullptr);
    EXPECT_EQ(back->shareModel(), nullptr);
    EXPECT_EQ(back->description(),
              "oid=(null),pay_order_title=(null),pay_order_subtitle=(null),pay=(null),paying=(null),is_pay=0,"
              "isCmt=0,cmtContent=(null),score=0");
    // A nested part of the wrong kind decodes as none.
    auto odd = TKWaitOrderModel::initWithCoder(plat::Coder(J(R"({"driver":"x","coupon":[1],"type":"22"})")));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->driver(), nullptr);
    EXPECT_EQ(odd->couponModel(), nullptr);
    EXPECT_EQ(odd->type(), 0);
}

}  // namespace

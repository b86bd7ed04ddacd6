/*
 * Covers the coupon model and its formula ranges: JSON parsing with lenient type conversion, the
 * fare-to-discount lookup in couponWithNumber, and archiving through plat::Coder and the modeltest
 * helpers. A formula with max -1 is open-ended, and the lookup writes INT_MAX into it the first
 * time it is visited. That change persists and survives a round trip through the archive.
 */
#include "Classes/Model/NodeModel/TKCouponModel.h"

#include <climits>

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKCouponModelTest : public tuka::test::PlatformTest {};
class TKFormulaModelTest : public tuka::test::PlatformTest {};

TEST_F(TKCouponModelTest, ParseFieldsAndDefaults) {
    EXPECT_EQ(TKCouponModel::parseDataFromJson(J("[]")), nullptr);
    EXPECT_EQ(TKCouponModel::parseDataFromJson(J("null")), nullptr);

    // "1" and 1 both read as true, a numeric coupon_id becomes text, and an empty pay text stays
    // empty rather than absent.
    auto c = TKCouponModel::parseDataFromJson(J(R"({
        "is_pay":"1","is_timeout":1,"coupon_id":1234,"paying":"支付中","pay":"","timeout":"超时",
        "pay_order_title":"t","pay_order_subtitle":"s",
        "formula":[{"min":0,"max":10,"coupon":3},"x",{"min":"10","max":-1,"coupon":5},null,7]})"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is_pay());
    EXPECT_TRUE(c->is_timeout());
    EXPECT_EQ(c->coupon_id(), Text("1234"));
    EXPECT_EQ(c->paying(), Text("支付中"));
    EXPECT_EQ(c->pay(), Text(""));
    EXPECT_EQ(c->timeout(), Text("超时"));
    EXPECT_EQ(c->pay_order_title(), Text("t"));
    EXPECT_EQ(c->pay_order_subtitle(), Text("s"));
    ASSERT_EQ(c->formula().size(), 2u);  // the non-objects are skipped
    // The text "10" is read as the number 10.
    EXPECT_EQ(c->formula()[1]->min(), 10);
    EXPECT_EQ(c->formula()[1]->max(), -1);

    // Text that is not a number reads as false, a formula object that is not a list gives no
    // formulas, and null or a list in a text field gives nothing.
    auto d = TKCouponModel::parseDataFromJson(J(R"({"is_pay":"abc","is_timeout":null,"formula":{"min":0},
        "coupon_id":null,"pay":[]})"));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->is_pay());
    EXPECT_FALSE(d->is_timeout());
    EXPECT_TRUE(d->formula().empty());
    EXPECT_EQ(d->coupon_id(), std::nullopt);
    EXPECT_EQ(d->pay(), std::nullopt);
    EXPECT_EQ(d->paying(), std::nullopt);
}

// A range matches when min <= fare < max, and the first match wins: 9 falls in [0,10) and gives 3,
// while 10 skips it and reaches the open range for 5.
TEST_F(TKCouponModelTest, DiscountForFare) {
    auto c = TKCouponModel::parseDataFromJson(J(R"({"formula":[
        {"min":0,"max":10,"coupon":3},{"min":10,"max":-1,"coupon":5},{"min":10,"max":20,"coupon":9}]})"));
    ASSERT_NE(c, nullptr);
    auto& open = c->formula()[1];

    EXPECT_EQ(c->couponWithNumber(9), 3);
    // Fare 9 matched the first range, so the lookup never reached this one and its max is still
    // -1.
    EXPECT_EQ(open->max(), -1);  // not visited yet
    EXPECT_EQ(c->couponWithNumber(10), 5);
    EXPECT_EQ(open->max(), INT_MAX);  // closed for good
    struct Case {
        std::int32_t fare, discount;
    };
    // 15 also fits [10,20) but the earlier open range takes it; -1 is below every min; INT_MAX is
    // not below the closed max INT_MAX, so nothing matches and the result is 0.
    for (const Case& k : {Case{0, 3}, Case{15, 5} /* first match wins */, Case{100000, 5}, Case{-1, 0},
                          Case{INT_MAX, 0}})
        EXPECT_EQ(c->couponWithNumber(k.fare), k.discount) << k.fare;

    // With no formulas at all, every fare gives no discount.
    TKCouponModel none;
    EXPECT_EQ(none.couponWithNumber(5), 0);
}

TEST_F(TKCouponModelTest, ArchiveRoundTrip) {
    auto c = TKCouponModel::parseDataFromJson(J(R"({"is_pay":1,"is_timeout":0,"coupon_id":"c1","paying":"p",
        "pay":"","timeout":"t","pay_order_title":"T","formula":[{"min":0,"max":10,"coupon":3},
        {"min":10,"max":-1,"coupon":5}]})"));
    ASSERT_NE(c, nullptr);

    plat::Coder coder;
    c->encodeWithCoder(coder);
    // is_pay is stored as a boolean and is_timeout as an integer, and the absent subtitle writes
    // no key at all.
    EXPECT_TRUE(coder.dict()["is_pay"].is_boolean());
    EXPECT_TRUE(coder.dict()["is_timeout"].is_number_integer());
    EXPECT_FALSE(coder.contains("pay_order_subtitle"));

    auto back = modeltest::roundTrip(*c);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->is_pay());
    EXPECT_FALSE(back->is_timeout());
    EXPECT_EQ(back->coupon_id(), Text("c1"));
    EXPECT_EQ(back->paying(), Text("p"));
    EXPECT_EQ(back->pay(), Text(""));
    EXPECT_EQ(back->timeout(), Text("t"));
    EXPECT_EQ(back->pay_order_title(), Text("T"));
    EXPECT_EQ(back->pay_order_subtitle(), std::nullopt);
    ASSERT_EQ(back->formula().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back->formula()[i]->min(), c->formula()[i]->min());
        EXPECT_EQ(back->formula()[i]->max(), c->formula()[i]->max());
        EXPECT_EQ(back->formula()[i]->coupon(), c->formula()[i]->coupon());
    }
    // Checks that a cut-off archive of this coupon never decodes into a model.
    EXPECT_TRUE(modeltest::everyTruncationReadsAsNothing(*c));

    // A closed open range is archived closed.
    c->couponWithNumber(50);
    // Fare 50 misses [0,10) and then visits the open range, so its max becomes INT_MAX before it
    // is archived.
    EXPECT_EQ(modeltest::roundTrip(*c)->formula()[1]->max(), INT_MAX);
}

TEST_F(TKFormulaModelTest, ParseAndArchive) {
    // The text "3" becomes 3, a null min reads as 0, and INT_MAX is kept as the max.
    auto f = TKFormulaModel::parseDataFromJson(J(R"({"coupon":"3","max":2147483647,"min":null})"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->coupon(), 3);
    EXPECT_EQ(f->max(), INT_MAX);
    EXPECT_EQ(f->min(), 0);
    EXPECT_EQ(TKFormulaModel::parseDataFromJson(J("\"x\"")), nullptr);

    auto back = modeltest::roundTrip(*f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->coupon(), 3);
    EXPECT_EQ(back->max(), INT_MAX);
    EXPECT_EQ(back->min(), 0);
    EXPECT_TRUE(modeltest::everyTruncationReadsAsNothing(*f));
}

}  // namespace

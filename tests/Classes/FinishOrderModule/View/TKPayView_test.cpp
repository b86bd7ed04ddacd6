/*
 * Tests the pay panel: its amount field, the panel's own number pad, the coupon tip, the pay
 * button and the four payment states. The order status in the global setting supplies the coupon
 * and decides whether a share button shows, so setCoupon runs before a panel is made or refreshed.
 * Each edit to the field, whether from the pad, the keyboard or a paste, must leave a fare of at
 * most four digits before the point and two after. With a system version below 7 the panel has no
 * pad, and the system keyboard edits the field under the same rules.
 */
#include "Classes/FinishOrderModule/View/TKPayView.h"

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

// An order whose coupon takes 3 yuan below 10 yuan and 5 yuan from 10 yuan up.
std::shared_ptr<TKCouponModel> payCoupon() {
    // Amounts are in fen. Orders from 0 to below 1000 take 300 off, orders from 1000 up take 500,
    // and a max of -1 leaves the range open. The pay text's # is filled with the amount left.
    return TKCouponModel::parseDataFromJson({{"paying", "使用优惠券最高减5元"},
                                             {"pay", "优惠后只需支付#元"},
                                             {"timeout", "订单已超过支付时间"},
                                             {"pay_order_title", "支付成功"},
                                             {"pay_order_subtitle", "已优惠3元"},
                                             {"formula",
                                              {{{"min", 0}, {"max", 1000}, {"coupon", 300}},
                                               {{"min", 1000}, {"max", -1}, {"coupon", 500}}}}});
}

class TKPayViewTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        setCoupon(payCoupon());
        // The panel is made after the coupon is in place.
        pay = TKPayView::create({7, 150, 306, 100});
        window->addSubview(pay);
    }
    void TearDown() override {
        pay.reset();
        window.reset();
        TKGlobalSetting::sharedInstance()->setOrderStatus(nullptr);
        UiTest::TearDown();
    }
    static void setCoupon(std::shared_ptr<TKCouponModel> coupon, bool shareButton = false) {
        // A bare order status carries the coupon, possibly none, and a share model whose flag
        // decides the paid state's button.
        auto status = TKOrderStatusModel::parseDataFromJson({{"errno", 0}});
        status->setCouponModel(std::move(coupon));
        auto share = TKPayShareModel::parseDataFromJson({{"show_sharebutton", shareButton}});
        status->setShareModel(share);
        TKGlobalSetting::sharedInstance()->setOrderStatus(status);
    }
    // Digits, "." for the point, "<" for delete.
    void press(const std::string& keys) {
        // Each character maps to one pad key code; a digit's code is its value.
        for (char k : keys)
            pay->numberClicked(k == '.'   ? TKDecimalNumberPadView::kPointKey
                               : k == '<' ? TKDecimalNumberPadView::kDeleteKey
                                          : k - '0');
    }
    // Reads the field's text, which the pad writes into.
    std::string typed() const { return pay->inputView()->priceTextField()->text(); }

    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKPayView> pay;
};

TEST_F(TKPayViewTest, NumberPadRules) {
    struct Case {
        const char* keys;
        const char* text;
    } cases[] = {
        {"05", "5"},          {"00", "0"},          {"0", "0"},          {".", "0."},
        {"..", "0."},         {"1..2", "1.2"},      {"12345", "1234"},   {"1234.", "1234."},
        {"1234.567", "1234.56"}, {"12.345", "12.34"}, {"12.34.", "12.34"}, {"12.34<", "12.3"},
        {"<", ""},            {"1<<", ""},          {"0.<<", ""},        {"0.0", "0.0"},
        {"0.05", "0.05"},     {"10", "10"},         {"1.00", "1.00"},    {"9999.99", "9999.99"},
        {"0<5", "5"},         {"1.<0", "10"},
    };
    // Each case starts from an empty field. A leading 0 gives way to the next digit, and a lone
    // point becomes 0. A second point, a fifth integer digit or a third decimal is dropped, and
    // delete removes one character; for example, 1.<0 deletes the point and leaves 10.
    for (const auto& c : cases) {
        pay->inputView()->priceTextField()->setText("");
        press(c.keys);
        EXPECT_EQ(typed(), c.text) << "keys " << c.keys;
    }
}

TEST_F(TKPayViewTest, CouponLabelAndPayButtonFollowTheAmount) {
    struct Case {
        const char* what;
        bool coupon;
        const char* keys;
        const char* label;
        bool enabled;
        double payNumber, totalNumber, discountNumber;
    } cases[] = {
        {"empty", true, "", "使用优惠券最高减5元", false, 0, 1, -1},
        {"zero", true, "0", "使用优惠券最高减5元", false, 0, 1, -1},
        {"zero with decimals", true, "0.00", "使用优惠券最高减5元", false, 0, 1, -1},
        {"below one yuan", true, "0.29", "优惠后只需支付0.01元", true, 29, 1, 28},
        {"below the coupon", true, "2.5", "优惠后只需支付0.01元", true, 250, 1, 249},
        {"first range", true, "8", "优惠后只需支付5元", true, 800, 500, 300},
        {"open range", true, "23.5", "优惠后只需支付18.5元", true, 2350, 1850, 500},
        {"large", true, "9999.99", "优惠后只需支付9994.99元", true, 999999, 999499, 500},
        {"round to ten", true, "13", "优惠后只需支付8元", true, 1300, 800, 500},
        {"round ten", true, "15", "优惠后只需支付10元", true, 1500, 1000, 500},
        {"round twenty", true, "25", "优惠后只需支付20元", true, 2500, 2000, 500},
        {"round hundred", true, "105", "优惠后只需支付100元", true, 10500, 10000, 500},
        {"round thousand", true, "1005", "优惠后只需支付1000元", true, 100500, 100000, 500},
        {"no coupon, empty", false, "", "", false, 0, 1, -1},
        {"no coupon", false, "23.5", "", true, 2350, 2350, 0},
    };
    // With the coupon, 8 yuan is 800 fen in the first range: 800 - 300 leaves 500, and the tip
    // shows 5 yuan. In these cases what is left stops at 1 fen, so 0.29 gives a total of 1 and a
    // discount of 28. With no amount the button is off, the total is 1 and the discount -1. With
    // no coupon the tip is empty and the whole amount is paid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setCoupon(c.coupon ? payCoupon() : nullptr);
        // Each case re-enters the entering state and clears the field so the previous amount does
        // not carry over.
        pay->setPayStatus(TKPayView::kEntering);
        pay->inputView()->priceTextField()->setText("");
        press(c.keys);
        // refreshTip recomputes the tip, the button and the three numbers from the field before
        // they are read.
        pay->refreshTip();
        EXPECT_EQ(pay->priceTipLabel()->text(), std::optional<std::string>(c.label));
        EXPECT_EQ(pay->payButton()->isEnabled(), c.enabled);
        EXPECT_EQ(pay->payNumber(), c.payNumber);
        EXPECT_EQ(pay->totalNumber(), c.totalNumber);
        EXPECT_EQ(pay->discountNumber(), c.discountNumber);
    }
}

TEST_F(TKPayViewTest, StatesShowTheirPartsAndHeights) {
    struct Case {
        std::int32_t status;
        float height;
        bool input, tip, button, paid, closed;
    } cases[] = {
        {TKPayView::kNotPaid, 100, true, true, false, false, false},
        {TKPayView::kEntering, 160, true, true, true, false, false},
        {TKPayView::kPaid, 135, false, false, false, true, false},
        {TKPayView::kClosed, 70, false, false, false, false, true},
    };
    std::vector<std::pair<int, int>> heard;
    // Each status set is heard with the new and the old value.
    pay->onPayStatusChange = [&](std::int32_t now, std::int32_t old) { heard.emplace_back(now, old); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        pay->setPayStatus(c.status);
        UiDriver::advance(0.3);
        EXPECT_EQ(pay->heightForView(), c.height);
        EXPECT_EQ(pay->frame().height(), c.height);
        EXPECT_EQ(UiDriver::isShown(*pay->inputView()), c.input);
        EXPECT_EQ(UiDriver::isShown(*pay->priceTipLabel()), c.tip);
        EXPECT_EQ(UiDriver::isShown(*pay->payButton()), c.button);
        EXPECT_EQ(UiDriver::isShown(*pay->successLabel()), c.paid);
        EXPECT_EQ(UiDriver::isShown(*pay->expiredLabel()), c.closed);
    }
    // The list takes the four states as 0 to 3 in the order set and the panel as starting at 0, so
    // even the first set, which changes nothing, is heard.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 2}}));
    EXPECT_EQ(pay->expiredLabel()->text(), std::optional<std::string>("支付已关闭"));
    EXPECT_EQ(pay->expiredTipLabel()->text(), std::optional<std::string>("订单已超过支付时间"));
    // Out of range: only the stored height.
    pay->setPayStatus(7);
    EXPECT_EQ(pay->heightForView(), 70);
    EXPECT_TRUE(UiDriver::isShown(*pay->expiredLabel()));
}

TEST_F(TKPayViewTest, PaidTextsWithAndWithoutTheShareButton) {
    for (bool share : {true, false}) {
        SCOPED_TRACE(share);
        setCoupon(payCoupon(), share);
        pay->setPayStatus(TKPayView::kPaid);
        UiDriver::advance(0.3);
        EXPECT_EQ(pay->successLabel()->text(), std::optional<std::string>("支付成功"));
        EXPECT_EQ(pay->successTipLabel()->text(), std::optional<std::string>("已优惠3元"));
        EXPECT_EQ(UiDriver::isShown(*pay->payButton()), share);
        // Without the share button the success title sits 10 pt lower, at 40 instead of 30.
        EXPECT_EQ(pay->successLabel()->frame().y(), share ? 30 : 40);
        if (share) {
            EXPECT_EQ(pay->payButton()->title(plat::control::Normal), std::optional<std::string>("分享给好友"));
            EXPECT_EQ(pay->payButton()->frame().height(), 31);
        }
    }
}

TEST_F(TKPayViewTest, TheAmountBoxOpensOnTapTakesThePadAndKeepsTheAmount) {
    pay->setPayStatus(TKPayView::kNotPaid);
    UiDriver::advance(0.3);
    EXPECT_EQ(pay->inputView()->placeHolder()->text(), std::optional<std::string>("输入计价器金额"));
    // Tapping the box moves the panel to entering, switches the placeholder to the fare form with
    // the unit at the far end, and gives the field focus.
    UiDriver::tap(*pay->inputView());
    UiDriver::advance(0.3);
    EXPECT_EQ(pay->payStatus(), TKPayView::kEntering);
    EXPECT_EQ(pay->inputView()->placeHolder()->text(), std::optional<std::string>("车费                    元"));
    EXPECT_EQ(UiDriver::firstResponder(), pay->inputView()->priceTextField());
    // The panel's own pad stands in the keyboard's place; its keys type.
    ASSERT_NE(pay->numberPad(), nullptr);
    // The pad is 320 by 215.5 pt, in the keyboard's place.
    EXPECT_EQ(pay->numberPad()->frame().size, plat::Size(320, 215.5f));
    for (int code : {1, 2, TKDecimalNumberPadView::kPointKey, 5}) UiDriver::tap(*pay->numberPad()->keyForCode(code));
    EXPECT_EQ(typed(), "12.5");
    // 12.5 yuan is 1250 fen in the open range; 500 off leaves 7.5 yuan.
    EXPECT_EQ(pay->priceTipLabel()->text(), std::optional<std::string>("优惠后只需支付7.5元"));
    EXPECT_TRUE(pay->payButton()->isEnabled());
    UiDriver::tap(*pay->numberPad()->keyForCode(TKDecimalNumberPadView::kDeleteKey));
    EXPECT_EQ(typed(), "12.");

    // A second tap while entering changes nothing; leaving and coming back keeps the amount.
    pay->inputTapped();
    EXPECT_EQ(pay->payStatus(), TKPayView::kEntering);
    // Going back to not paid drops focus and hides the field without clearing it, so the next tap
    // shows 12. again.
    pay->setPayStatus(TKPayView::kNotPaid);
    UiDriver::advance(0.3);
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    EXPECT_FALSE(UiDriver::isShown(*pay->inputView()->priceTextField()));
    pay->inputTapped();
    UiDriver::advance(0.3);
    EXPECT_EQ(typed(), "12.");
    EXPECT_TRUE(UiDriver::isShown(*pay->inputView()->priceTextField()));
}

// The desktop's keys and pastes reach the field past the panel's pad: each edit, anywhere in the
// text and over a selection, stands when it leaves a fare (digits, one point, four digits
// before it and two after); a paste keeps what is a fare once spaces are trimmed and is
// otherwise refused with no change. "a" selects all, "h" is Home, "e" End, "d" Delete, "<"
// BackSpace, "t..." types, "p..." pastes.
TEST_F(TKPayViewTest, KeysAndPastesAnywhereKeepAFare) {
    pay->setPayStatus(TKPayView::kEntering);
    UiDriver::advance(0.3);
    auto field = pay->inputView()->priceTextField();
    ASSERT_EQ(UiDriver::firstResponder(), field);
    struct Case {
        const char* start;
        std::vector<std::string> keys;
        const char* text;
    } cases[] = {
        {"23.45", {"a", "<"}, ""},
        {"23.45", {"a", "t7"}, "7"},
        {"23.45", {"h", "d"}, "3.45"},
        {"23.45", {"h", "t1"}, "123.45"},
        {"23.45", {"h", "t99"}, "9923.45"},
        {"23.45", {"h", "t.", "e", "t6"}, "23.45"},
        {"10", {"a", "<"}, ""},
        {"10", {"h", "d"}, "0"},
        {"105", {"h", "d"}, "5"},
        {"1.5", {"h", "d"}, "0.5"},
        {"0", {"t0"}, "0"},
        {"0", {"t5"}, "5"},
        {"", {"t."}, "0."},
        {"1234", {"t5", "t."}, "1234."},
        {"23.45", {"h", "d", "d", "d"}, "0.45"},
        {"123.45", {"h", "e", "<", "<", "<"}, "123"},
        {"", {"pabc"}, ""},
        {"", {"p1e3"}, ""},
        {"", {"p-5"}, ""},
        {"", {"p25元"}, ""},
        {"", {"p 30"}, "30"},
        {"", {"p 30 "}, "30"},
        {"", {"p  "}, ""},
        {"", {"p9999.99"}, "9999.99"},
        {"", {"p10000"}, ""},
        {"", {"p12.345"}, ""},
        {"23.45", {"a", "p18.5"}, "18.5"},
        {"23.45", {"a", "pabc"}, "23.45"},
        {"23.4", {"p 5"}, "23.45"},
        {"23.45", {"p1"}, "23.45"},
    };
    // Each case sets the start text, then applies the keys in order. For example, pasting " 5"
    // into 23.4 trims to 5 and gives 23.45, while a paste of 1 into 23.45 would make three
    // decimals and is refused. 105 losing its 1 leaves 05, shown as 5, and 1.5 losing its 1
    // becomes 0.5.
    for (const auto& c : cases) {
        field->setText(c.start);
        for (const std::string& k : c.keys) {
            if (k == "a") UiDriver::selectAll();
            else if (k == "h") UiDriver::pressHome();
            else if (k == "e") UiDriver::pressEnd();
            else if (k == "d") UiDriver::deleteForward();
            else if (k == "<") UiDriver::deleteBackward();
            else if (k[0] == 't') UiDriver::typeText(k.substr(1));
            else UiDriver::pasteText(k.substr(1));
        }
        EXPECT_EQ(field->text(), c.text) << c.start << " then " << ::testing::PrintToString(c.keys);
    }
    // What a paste left is the fare the tip and the button follow.
    field->setText("");
    // The paste leaves 30: 3000 fen less 500 is 25 yuan, so the tip follows a paste as it does
    // keys. A later refused paste keeps 30, and the button stays on.
    UiDriver::pasteText(" 30");
    EXPECT_EQ(pay->priceTipLabel()->text(), std::optional<std::string>("优惠后只需支付25元"));
    EXPECT_TRUE(pay->payButton()->isEnabled());
    UiDriver::selectAll();
    UiDriver::pasteText("abc");
    EXPECT_EQ(field->text(), "30");
    EXPECT_TRUE(pay->payButton()->isEnabled());
}

// The first and last columns (points, at scale 2) of a view's ink between fromX and toX, the
// view drawn alone on a clear background.
std::pair<float, float> inkColumns(plat::View& view, float fromX = 0, float toX = 1e4f) {
    const plat::PixelBuffer px = plat::render::renderView(view, 2);
    // first starts past the last column and last before the first, so a view with no ink returns
    // (width / 2, 0).
    int first = px.width, last = -1;
    for (int y = 0; y < px.height; ++y)
        for (int x = static_cast<int>(fromX * 2); x < std::min(px.width, static_cast<int>(toX * 2)); ++x)
            if ((px.argb[static_cast<std::size_t>(y) * px.width + x] >> 24) > 0x20) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    // The right edge is one past the last inked column, then both edges are halved back to points.
    return {first / 2.0f, (last + 1) / 2.0f};
}

// The longest fare, its caret included, ends before the "元" of the placeholder, which the
// label's spaces place; a short fare keeps the 30-pt font.
TEST_F(TKPayViewTest, TheLongestFareStaysClearOfTheUnit) {
    pay->setPayStatus(TKPayView::kEntering);
    UiDriver::advance(0.3);
    auto box = pay->inputView();
    auto field = box->priceTextField();
    auto label = box->placeHolder();
    const float half = box->frame().width() / 2;
    // The unit's left edge is the first ink in the placeholder's right half, and the word's right
    // edge is the last ink in its left half, both in the box's coordinates.
    const float unitLeft = label->frame().x() + inkColumns(*label, half).first;
    const float wordRight = label->frame().x() + inkColumns(*label, 0, half).second;
    press("23.5");
    // The 30-pt size is checked only for this short fare.
    EXPECT_EQ(field->font().size, 30);
    for (const char* fare : {"999.99", "9999.9", "9999.99"}) {
        field->setText("");
        press(fare);
        ASSERT_EQ(typed(), fare);
        ASSERT_TRUE(field->caretVisible());
        // The fare's ink, caret included, must lie strictly between the word and the unit.
        const auto [left, right] = inkColumns(*field);
        EXPECT_LT(field->frame().x() + right, unitLeft) << fare;
        EXPECT_GT(field->frame().x() + left, wordRight) << fare;
        // The whole fare shows: its first digit never slid out of the field on the left.
        EXPECT_GT(left, 0) << fare;
    }
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // The picture is written only when TUKA_DOCS_DIR is set and not empty.
    if (docs && *docs) {
        plat::file::makeDirectories(docs);
        EXPECT_TRUE(plat::render::writeViewPng(*pay, std::string(docs) + "/example-pay-longest-fare.png", 2));
    }
}

TEST_F(TKPayViewTest, SystemDecimalPadEditsBeforeSeven) {
    // Set before the panel is made, so it is built without its own pad and the system keyboard
    // types into the field.
    plat::Device::current().setSystemVersion("6.1");
    auto old = TKPayView::create({7, 150, 306, 100});
    window->addSubview(old);
    EXPECT_EQ(old->numberPad(), nullptr);
    old->setPayStatus(TKPayView::kEntering);
    UiDriver::advance(0.3);
    auto field = old->inputView()->priceTextField();
    ASSERT_EQ(UiDriver::firstResponder(), field);
    struct Case {
        const char* start;
        const char* typed;
        const char* text;
    } cases[] = {
        {"", "0", "0"},        {"0", "0", "0"},         {"0", "5", "5"},         {"0", ".", "0."},
        {"", ".", "0."},       {"12", "345", "1234"},   {"1234", ".5", "1234.5"}, {"1.23", "4", "1.23"},
        {"1.2", "34", "1.23"}, {"12.", ".", "12."},
    };
    // Typed characters pass under the same fare rules: 0 then 5 gives 5, and a point first gives
    // 0. A third decimal or a second point is dropped, as 1.2 plus 34 ending at 1.23 shows.
    for (const auto& c : cases) {
        field->setText(c.start);
        UiDriver::typeText(c.typed);
        EXPECT_EQ(field->text(), c.text) << c.start << " + " << c.typed;
    }
    // The tip follows typed changes through the field's change notice.
    field->setText("");
    // 8 yuan in the first range leaves 5 yuan.
    UiDriver::typeText("8");
    EXPECT_EQ(old->priceTipLabel()->text(), std::optional<std::string>("优惠后只需支付5元"));
}

}  // namespace

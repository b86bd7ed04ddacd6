#include "Classes/FinishOrderModule/View/TKPayView.h"

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

// An order whose coupon takes 3 yuan below 10 yuan and 5 yuan from 10 yuan up.
std::shared_ptr<TKCouponModel> payCoupon() {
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
        auto status = TKOrderStatusModel::parseDataFromJson({{"errno", 0}});
        status->setCouponModel(std::move(coupon));
        auto share = TKPayShareModel::parseDataFromJson({{"show_sharebutton", shareButton}});
        status->setShareModel(share);
        TKGlobalSetting::sharedInstance()->setOrderStatus(status);
    }
    // Digits, "." for the point, "<" for delete.
    void press(const std::string& keys) {
        for (char k : keys)
            pay->numberClicked(k == '.'   ? TKDecimalNumberPadView::kPointKey
                               : k == '<' ? TKDecimalNumberPadView::kDeleteKey
                                          : k - '0');
    }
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setCoupon(c.coupon ? payCoupon() : nullptr);
        pay->setPayStatus(TKPayView::kEntering);
        pay->inputView()->priceTextField()->setText("");
        press(c.keys);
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
    UiDriver::tap(*pay->inputView());
    UiDriver::advance(0.3);
    EXPECT_EQ(pay->payStatus(), TKPayView::kEntering);
    EXPECT_EQ(pay->inputView()->placeHolder()->text(), std::optional<std::string>("车费                    元"));
    EXPECT_EQ(UiDriver::firstResponder(), pay->inputView()->priceTextField());
    // The panel's own pad stands in the keyboard's place; its keys type.
    ASSERT_NE(pay->numberPad(), nullptr);
    EXPECT_EQ(pay->numberPad()->frame().size, plat::Size(320, 215.5f));
    for (int code : {1, 2, TKDecimalNumberPadView::kPointKey, 5}) UiDriver::tap(*pay->numberPad()->keyForCode(code));
    EXPECT_EQ(typed(), "12.5");
    EXPECT_EQ(pay->priceTipLabel()->text(), std::optional<std::string>("优惠后只需支付7.5元"));
    EXPECT_TRUE(pay->payButton()->isEnabled());
    UiDriver::tap(*pay->numberPad()->keyForCode(TKDecimalNumberPadView::kDeleteKey));
    EXPECT_EQ(typed(), "12.");

    // A second tap while entering changes nothing; leaving and coming back keeps the amount.
    pay->inputTapped();
    EXPECT_EQ(pay->payStatus(), TKPayView::kEntering);
    pay->setPayStatus(TKPayView::kNotPaid);
    UiDriver::advance(0.3);
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    EXPECT_FALSE(UiDriver::isShown(*pay->inputView()->priceTextField()));
    pay->inputTapped();
    UiDriver::advance(0.3);
    EXPECT_EQ(typed(), "12.");
    EXPECT_TRUE(UiDriver::isShown(*pay->inputView()->priceTextField()));
}

TEST_F(TKPayViewTest, SystemDecimalPadEditsBeforeSeven) {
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
    for (const auto& c : cases) {
        field->setText(c.start);
        UiDriver::typeText(c.typed);
        EXPECT_EQ(field->text(), c.text) << c.start << " + " << c.typed;
    }
    // The tip follows typed changes through the field's change notice.
    field->setText("");
    UiDriver::typeText("8");
    EXPECT_EQ(old->priceTipLabel()->text(), std::optional<std::string>("优惠后只需支付5元"));
}

}  // namespace

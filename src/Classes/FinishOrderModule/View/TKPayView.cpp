/*
 * Drives the pay panel through four states held in payStatus_: not paid shows the idle fare box,
 * entering activates it with the pay button, paid shows the server's texts and maybe a share
 * button, closed shows the closed notice. setPayStatus resizes the panel from kPayHeights and
 * cross-dissolves into applyStatus, which hides and fills each part. Edits of the amount end in
 * refreshTip, which fits the font, rewrites the tip with the price after the coupon and enables
 * the pay button only for a nonzero fare.
 */
#include "Classes/FinishOrderModule/View/TKPayView.h"

#include <algorithm>

#include "Classes/FinishOrderModule/View/TKPayAmount.h"
#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr float kPayLeft = 53, kPayWidth = 200;
constexpr float kPayTitleHeight = 13;
// Stacked top to bottom: title 0–13, fare box 28–80, tip at 87, button at 115 and 41 high, ending
// at 156 within the entering height of 160.
constexpr float kPayInputTop = kPayTitleHeight + 15, kPayInputHeight = 52;
constexpr float kPayTipTop = kPayInputTop + kPayInputHeight + 7;
constexpr float kPayButtonTop = kPayTipTop + 13 + 15;
// Panel height per PayStatus value: 100 not paid, 160 entering, 135 paid, 70 closed.
constexpr float kPayHeights[] = {100, 160, 135, 70};

plat::Color payOrange() { return plat::Color::rgb(0xFF, 0x7F, 0x01); }
plat::Color payGrey() { return plat::Color::rgb(0x88, 0x88, 0x88); }

std::shared_ptr<plat::Label> payLabel(const plat::Rect& frame, const plat::Font& font, plat::Color color) {
    auto label = plat::Label::create(frame);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(plat::TextAlignment::Center);
    label->setNumberOfLines(1);
    label->setHidden(true);
    return label;
}

// Moves a view's top edge, keeping its x and width, and its height unless one is given.
void setPayTop(const plat::ViewPtr& v, float top, std::optional<float> height = std::nullopt) {
    plat::Rect f = v->frame();
    f.origin.y = top;
    if (height) f.size.height = *height;
    v->setFrame(f);
}

void replaceInTemplate(std::string& text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement containing the searched text is
    // not rewritten again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

std::shared_ptr<TKPayView> TKPayView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKPayView>(Passkey{}, frame);
    v->titleView_ = TKPayTitleView::create({kPayLeft, 0, kPayWidth, kPayTitleHeight}, "微信支付");
    v->addSubview(v->titleView_);

    v->inputView_ = TKPayInputView::create({kPayLeft, kPayInputTop, kPayWidth, kPayInputHeight});
    v->inputView_->setHidden(true);
    v->inputView_->priceTextField()->setDelegate(std::static_pointer_cast<plat::TextFieldDelegate>(v));
    // On 7.0 and later the panel's own pad replaces the keyboard and sends keys to numberClicked;
    // earlier the field keeps the system decimal pad.
    if (plat::Device::current().systemVersionNumber() >= 7.0) {
        v->numberPad_ = TKDecimalNumberPadView::create();
        v->numberPad_->setDelegate(std::static_pointer_cast<NumberPadClickedDelegate>(v));
        v->inputView_->priceTextField()->setInputView(v->numberPad_);
    }
    v->inputView_->addGestureRecognizer(plat::TapGestureRecognizer::create(v, &TKPayView::inputTapped));
    v->addSubview(v->inputView_);

    v->priceTipLabel_ = payLabel({0, kPayTipTop, frame.width(), 13}, plat::Font::boldSystem(12), payOrange());
    v->addSubview(v->priceTipLabel_);

    v->payButton_ = plat::Button::create(plat::ButtonType::Custom, {kPayLeft, kPayButtonTop, kPayWidth, 41});
    v->payButton_->setHidden(true);
    v->addSubview(v->payButton_);
    v->initPayButton();

    v->successLabel_ = payLabel({0, kPayTitleHeight + 18, frame.width(), 30}, plat::Font::system(30), payOrange());
    v->successTipLabel_ = payLabel({0, kPayTitleHeight + 18 + 30 + 15, frame.width(), 12}, plat::Font::boldSystem(12),
                                   payGrey());
    v->expiredLabel_ = payLabel({0, kPayTitleHeight + 24, frame.width(), 27}, plat::Font::system(27), payGrey());
    v->expiredLabel_->setText(kClosedTitle);
    v->expiredTipLabel_ = payLabel({0, kPayTitleHeight + 24 + 27 + 10, frame.width(), 12}, plat::Font::system(12),
                                   payGrey());
    for (auto& label : {v->successLabel_, v->successTipLabel_, v->expiredLabel_, v->expiredTipLabel_})
        v->addSubview(label);

    std::weak_ptr<TKPayView> weak = v;
    v->textObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::TextFieldTextDidChangeNotification,
        plat::weakCall(weak, [](auto& self, const plat::Notification&) { self.textFieldChange(); }));
    return v;
}

std::shared_ptr<TKCouponModel> TKPayView::coupon() {
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    // No order status means no coupon, and every tip falls back to an empty text.
    return status ? status->couponModel() : nullptr;
}

std::string TKPayView::typedText() const { return inputView_->priceTextField()->text(); }

void TKPayView::setTypedText(const std::string& text) { inputView_->priceTextField()->setText(text); }

// Fen, as a double: "12.5" gives 1250; empty or unparsable text gives 0.
double TKPayView::payNumber() const { return static_cast<double>(fenFromYuanText(typedText()).value_or(0)); }

double TKPayView::totalNumber() const {
    const double pay = payNumber();
    double discount = 0;
    if (auto c = coupon()) discount = c->couponWithNumber(static_cast<std::int32_t>(pay));
    // Never under 1 fen: a 500 fen fare with a 600 fen discount pays 1.
    return std::max(pay - discount, 1.0);
}

// The part the coupon covers after the 1 fen floor: 1200 fen with a discount of 500 pays 700, so
// this is 500.
double TKPayView::discountNumber() const { return payNumber() - totalNumber(); }

// Restores the pay style in full, height 41 included, because reloadPaiedWithCoupon turns the same
// button into the 31 pt share button.
void TKPayView::initPayButton() {
    payButton_->setFrame({kPayLeft, kPayButtonTop, kPayWidth, 41});
    auto stretched = [](const char* name) {
        auto image = TKGlobal::imageNamed(name);
        return image ? image->resizable({0, 8, 0, 8}, plat::ImageResizingMode::Stretch) : nullptr;
    };
    payButton_->setBackgroundImage(stretched("common_button_normal"), plat::control::Normal);
    payButton_->setBackgroundImage(stretched("common_button_press"), plat::control::Highlighted);
    payButton_->setBackgroundImage(stretched("btn_gray_normal"), plat::control::Disabled);
    payButton_->setTitle(kPayTitle);
    payButton_->titleLabel()->setFont(plat::Font::boldSystem(17));
    payButton_->setTitleColor(plat::Color::white(), plat::control::Normal);
    payButton_->setTitleColor(plat::Color::rgb(0xB3, 0xB3, 0xB3), plat::control::Disabled);
}

void TKPayView::reloadPaiedWithCoupon(bool showShareButton) {
    if (showShareButton) {
        // With the share button the texts sit 10 pt higher and closer together, leaving room for
        // it under the tip.
        setPayTop(successLabel_, 30);
        setPayTop(successTipLabel_, successLabel_->frame().maxY() + 8);
        payButton_->setFrame({kPayLeft, successTipLabel_->frame().maxY() + 10, kPayWidth, 31});
        auto stretched = [](const char* name) {
            auto image = TKGlobal::imageNamed(name);
            return image ? image->resizable({0, 8, 0, 8}, plat::ImageResizingMode::Stretch) : nullptr;
        };
        payButton_->setBackgroundImage(stretched("btn_pay_gray_normal"), plat::control::Normal);
        payButton_->setBackgroundImage(stretched("btn_pay_gray_pressed"), plat::control::Highlighted);
        payButton_->setTitle(kShareTitle);
        payButton_->titleLabel()->setFont(plat::Font::system(12));
        payButton_->setTitleColor(payOrange(), plat::control::Normal);
        // Enabled here because refreshTip may have disabled this same button for a zero amount.
        payButton_->setEnabled(true);
        payButton_->setHidden(false);
    } else {
        setPayTop(successLabel_, 40);
        setPayTop(successTipLabel_, successLabel_->frame().maxY() + 15);
        payButton_->setHidden(true);
    }
}

void TKPayView::setPayStatus(std::int32_t status) {
    const std::int32_t old = payStatus_;
    payStatus_ = status;
    // Out-of-range values keep the previous height and skip applyStatus, yet the frame is still
    // reset and the owner still told.
    if (status >= kNotPaid && status <= kClosed) viewHeight_ = kPayHeights[status];
    plat::Rect f = frame();
    f.size.height = viewHeight_;
    setFrame(f);
    if (status >= kNotPaid && status <= kClosed) {
        auto self = std::static_pointer_cast<TKPayView>(shared_from_this());
        plat::ViewAnimation::transition(self, 0.3, plat::animation::TransitionCrossDissolve,
                                        [self] { self->applyStatus(); });
    }
    // Called even when the status did not change, after the transition has been started.
    if (onPayStatusChange) onPayStatusChange(status, old);
}

void TKPayView::applyStatus() {
    auto c = coupon();
    // The fare box and its tip show only while not paid or entering; each other label shows in one
    // state alone.
    const bool entry = payStatus_ == kNotPaid || payStatus_ == kEntering;
    inputView_->setHidden(!entry);
    priceTipLabel_->setHidden(!entry);
    successLabel_->setHidden(payStatus_ != kPaid);
    successTipLabel_->setHidden(payStatus_ != kPaid);
    expiredLabel_->setHidden(payStatus_ != kClosed);
    expiredTipLabel_->setHidden(payStatus_ != kClosed);
    switch (payStatus_) {
    case kNotPaid:
        inputView_->reset();
        priceTipLabel_->setText(c ? c->paying().value_or("") : "");
        payButton_->setHidden(true);
        break;
    case kEntering:
        // The button may still be in the share style from a paid state, so the pay style is
        // restored before it shows.
        initPayButton();
        payButton_->setHidden(false);
        inputView_->active();
        refreshTip();
        break;
    case kPaid: {
        inputView_->reset();
        successLabel_->setText(c ? c->pay_order_title().value_or("") : "");
        successTipLabel_->setText(c ? c->pay_order_subtitle().value_or("") : "");
        auto status = TKGlobalSetting::sharedInstance()->orderStatus();
        auto share = status ? status->shareModel() : nullptr;
        reloadPaiedWithCoupon(share && share->show_sharebutton());
        break;
    }
    case kClosed:
        inputView_->reset();
        payButton_->setHidden(true);
        expiredTipLabel_->setText(c ? c->timeout().value_or("") : "");
        break;
    default:
        break;
    }
}

void TKPayView::inputTapped() {
    if (payStatus_ == kNotPaid) setPayStatus(kEntering);
}

void TKPayView::refreshTip() {
    // Runs after every change of the amount, however it came: the field fits it too.
    inputView_->fitAmount();
    auto c = coupon();
    // Fen truncated to an integer; an empty or unparsable text counts as 0 and disables the
    // button.
    if (static_cast<std::int64_t>(payNumber()) != 0) {
        std::string text = c ? c->pay().value_or("") : "";
        // Each "#" in the coupon's pay text becomes the total divided by 100, 700 fen as 7 yuan,
        // in describeFloat's form.
        replaceInTemplate(text, "#", plat::describeFloat(static_cast<float>(totalNumber() / 100)));
        priceTipLabel_->setText(text);
        payButton_->setEnabled(true);
    } else {
        priceTipLabel_->setText(c ? c->paying().value_or("") : "");
        payButton_->setEnabled(false);
    }
}

// Edits a copy of the typed text and writes it back only when a key is accepted; a refused key
// leaves text, tip and button untouched.
void TKPayView::numberClicked(std::int32_t key) {
    std::string t = typedText();
    const auto point = t.find('.');
    const bool hasPoint = point != std::string::npos;
    if (key == TKDecimalNumberPadView::kPointKey) {
        if (hasPoint) return;
        t = t.empty() ? "0." : t + ".";
    } else if (key == TKDecimalNumberPadView::kDeleteKey) {
        if (t.empty()) return;
        t.pop_back();
    } else if (key >= 0 && key <= 9) {
        // After a point there is room for two decimals ("12.3" takes a 4, "12.34" nothing);
        // without one, up to four digits, so "9999" refuses a fifth.
        const bool room = hasPoint ? t.size() - point - 1 < kFareDecimals : t.size() < kFareWholeDigits;
        if (!room) return;
        // A lone 0 is replaced by the next digit rather than followed by it, and a second 0 is
        // dropped.
        if (t == "0") {
            if (key == 0) return;
            t = std::to_string(key);
        } else {
            t += static_cast<char>('0' + key);
        }
    } else {
        return;
    }
    setTypedText(t);
    refreshTip();
}

bool TKPayView::textFieldShouldChangeCharacters(plat::TextField& field, plat::Range range,
                                                const std::string& replacement) {
    // Typed, pasted, or over a selection anywhere in the text: the change stands when the text
    // it leaves is a fare. Spaces around a paste go; what is left of a fare is refused whole.
    const std::string r = ::trim(replacement);
    // A replacement of only spaces is refused, not treated as a delete.
    if (r.empty() && !replacement.empty()) return false;
    const std::string t = field.text();
    const std::string left = plat::text_input::replace(t, range, r);
    const auto fare = fareTextOf(left);
    // Refused when the result is no fare or shows exactly the current text: a 0 typed after "0"
    // leaves "00", shown as "0".
    if (!fare || *fare == t) return false;
    // Only an untrimmed, already normalised edit is left to the field; otherwise, such as "0" plus
    // 5 giving "05" shown as "5", the text is written here and the tip refreshed by hand.
    if (r == replacement && *fare == left) return true;
    field.setText(*fare);
    refreshTip();
    return false;
}

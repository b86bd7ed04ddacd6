/*
 * Builds the pay panel's fare box and switches it between its idle hint and its active "车费 … 元"
 * frame. create lays an amount field inside the box, sized so its right edge stops before where
 * "元" is drawn. active and reset swap the placeholder's text and font and the field's visibility
 * in a cross-dissolve, then give or take the keyboard. fitAmount shrinks the field's font as the
 * amount grows; the typed text is never cleared here.
 */
#include "Classes/FinishOrderModule/View/TKPayInputView.h"

#include <algorithm>
#include <string>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr float kAmountLeft = 60, kAmountWidth = 115, kAmountHeight = 40;
constexpr float kAmountFontSize = 30, kSmallestAmountFontSize = 18;
constexpr float kUnitGap = 2;
plat::Font activeFont() { return plat::Font::system(21); }

// Where "元" starts in the active placeholder, centred over a box of that width.
float unitLeft(float boxWidth) {
    const std::string text = TKPayInputView::kActiveText;
    const std::string before = text.substr(0, text.rfind("元"));
    const float whole = plat::text::measure(text, activeFont()).width;
    // Half the spare width left by the centred text, plus the width of the text before "元"; rfind
    // picks the unit's last occurrence.
    return (boxWidth - whole) / 2 + plat::text::measure(before, activeFont()).width;
}

}  // namespace

std::shared_ptr<TKPayInputView> TKPayInputView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKPayInputView>(Passkey{}, frame);
    if (auto image = TKGlobal::imageNamed("pay_input"))
        v->setImage(image->resizable({10, 20, 10, 20}, plat::ImageResizingMode::Stretch));
    v->setUserInteractionEnabled(true);

    v->placeHolder_ = plat::Label::create({0, 0, frame.width(), frame.height()});
    v->placeHolder_->setTextAlignment(plat::TextAlignment::Center);
    v->placeHolder_->setTextColor(plat::Color::rgb(0x99, 0x99, 0x99));
    v->placeHolder_->setFont(plat::Font::system(25));
    v->placeHolder_->setText(kIdleText);
    v->addSubview(v->placeHolder_);

    // The field starts at 60 and ends 2 pt before the unit, never wider than 115; unitLeft depends
    // on how wide the font draws the spaces, so either bound can be the one that holds.
    const float width = std::min(kAmountWidth, unitLeft(frame.width()) - kUnitGap - kAmountLeft);
    v->priceTextField_ =
        plat::TextField::create({kAmountLeft, (frame.height() - kAmountHeight) / 2, width, kAmountHeight});
    v->priceTextField_->setFont(plat::Font::system(kAmountFontSize));
    v->priceTextField_->setTextColor(plat::Color::rgb(0x33, 0x33, 0x33));
    v->priceTextField_->setTextAlignment(plat::TextAlignment::Left);
    v->priceTextField_->setKeyboardType(plat::KeyboardType::DecimalPad);
    v->priceTextField_->setHidden(true);
    v->addSubview(v->priceTextField_);
    return v;
}

void TKPayInputView::reset() {
    auto label = placeHolder_;
    auto field = priceTextField_;
    // The lambda holds its own shared pointers to the label and field rather than this object.
    plat::ViewAnimation::transition(std::static_pointer_cast<plat::View>(shared_from_this()), 0.3,
                                    plat::animation::TransitionCrossDissolve, [label, field] {
        label->setText(kIdleText);
        label->setFont(plat::Font::system(25));
        field->setHidden(true);
    });
    // The keyboard goes right after the transition is scheduled, not inside it; the typed text is
    // kept.
    priceTextField_->resignFirstResponder();
}

void TKPayInputView::active() {
    TukAnalytics::didEvent("pay_input_click");
    auto label = placeHolder_;
    auto field = priceTextField_;
    plat::ViewAnimation::transition(std::static_pointer_cast<plat::View>(shared_from_this()), 0.3,
                                    plat::animation::TransitionCrossDissolve, [label, field] {
        label->setText(kActiveText);
        label->setFont(activeFont());
        field->setHidden(false);
    });
    priceTextField_->becomeFirstResponder();
}

void TKPayInputView::fitAmount() {
    const std::string& amount = priceTextField_->text();
    const float room = priceTextField_->textRect().width() - plat::TextField::kCaretWidth;
    // Steps down 1 pt at a time from 30 and stops at 18 even if the amount still does not fit; the
    // caret's width is kept free.
    float size = kAmountFontSize;
    while (size > kSmallestAmountFontSize && plat::text::measure(amount, plat::Font::system(size)).width > room) --size;
    if (priceTextField_->font().size != size) priceTextField_->setFont(plat::Font::system(size));
}

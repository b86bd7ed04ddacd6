/*
 * A start or destination button that keeps its own label beside the pin icon, separate from the
 * inherited title. The label turns white while pressed and returns to the stored colour
 * afterwards.
 */
#include "Classes/OrderTaxiModules/View/TKStartEndButton.h"

std::shared_ptr<TKStartEndButton> TKStartEndButton::create(const plat::Rect& frame) {
    auto button = std::make_shared<TKStartEndButton>(Passkey{}, frame);
    button->addSubview(button->customLabel_);
    return button;
}

TKStartEndButton::TKStartEndButton(Passkey key, const plat::Rect& frame) : TKCustomColorButton(key, frame) {
    customLabel_ = plat::Label::create();
    customLabel_->setNumberOfLines(0);
    customLabel_->setBackgroundColor(plat::Color::clear());
    customLabel_->setUserInteractionEnabled(false);
    const plat::Rect b = bounds();
    // The label starts 40 in and ends 7 short of the right edge: on a 210-wide button that is x 40
    // with width 163.
    customLabel_->setFrame({b.x() + 40, b.y(), b.width() - 47, b.height()});
}

void TKStartEndButton::setCustomTitile(const std::optional<std::string>& text) { customLabel_->setText(text); }

void TKStartEndButton::setCustomFont(const plat::Font& font) { customLabel_->setFont(font); }

void TKStartEndButton::setCustomTitleColor(plat::Color color) {
    innerCustomColor_ = color;
    customLabel_->setTextColor(color);
}

void TKStartEndButton::setHighlighted(bool highlighted) {
    TKCustomColorButton::setHighlighted(highlighted);
    // The null check covers any highlight change made before the label exists.
    if (customLabel_) customLabel_->setTextColor(highlighted ? plat::Color::white() : innerCustomColor_);
}

void TKStartEndButton::layoutSubviews() {
    TKCustomColorButton::layoutSubviews();
    const plat::Rect b = bounds();
    // The same 40 and 7 insets are re-applied whenever the bounds change.
    customLabel_->setFrame({b.x() + 40, b.y(), b.width() - 47, b.height()});
}

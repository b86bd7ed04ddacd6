/*
 * Keeps an optional custom colour and repaints the background on every highlight change: grey
 * while pressed, the custom colour otherwise.
 */
#include "Classes/TuKaKit/CommonView/TKCustomColorButton.h"

std::shared_ptr<TKCustomColorButton> TKCustomColorButton::create(const plat::Rect& frame) {
    return std::make_shared<TKCustomColorButton>(Passkey{}, frame);
}

TKCustomColorButton::TKCustomColorButton(Passkey, const plat::Rect& frame)
    : plat::Button(Key{}, frame, plat::ButtonType::Custom) {
    setTitleColor(plat::Color::white(), plat::control::Highlighted);
}

void TKCustomColorButton::setHighlighted(bool highlighted) {
    plat::Button::setHighlighted(highlighted);
    if (innerBackGroundColor_) setBackgroundColor(highlighted ? plat::Color::gray() : *innerBackGroundColor_);
}

void TKCustomColorButton::setCustomBackGroundColor(plat::Color color) {
    innerBackGroundColor_ = color;
    // Passing false paints the new colour at once, even on a button that is idle.
    setHighlighted(false);
}

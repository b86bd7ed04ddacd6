/*
 * Creates the knob as a shared pointer and turns off the image dimming on highlight.
 */
#include "Classes/OrderTaxiModules/View/SEFilterKnob.h"

std::shared_ptr<SEFilterKnob> SEFilterKnob::create(const plat::Rect& frame) {
    auto knob = std::make_shared<SEFilterKnob>(Passkey{}, frame);
    knob->setAdjustsImageWhenHighlighted(false);
    return knob;
}

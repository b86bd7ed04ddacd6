#pragma once
// The knob of the segmented slider: a custom button that shows the picture its owner gives
// it, without the highlight tint.
#include <memory>

#include "platform/ui/Button.h"

class SEFilterKnob : public plat::Button {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<SEFilterKnob> create(const plat::Rect& frame);
    SEFilterKnob(Passkey, const plat::Rect& frame) : plat::Button(Key{}, frame, plat::ButtonType::Custom) {}
    const char* className() const override { return "SEFilterKnob"; }
};

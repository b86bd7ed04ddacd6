#pragma once
// A button whose background colour follows its highlight: the custom colour normally, grey
// while pressed. Without a custom colour it looks like a plain button.
#include <memory>
#include <optional>

#include "platform/ui/Button.h"

class TKCustomColorButton : public plat::Button {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKCustomColorButton> create(const plat::Rect& frame = {});
    TKCustomColorButton(Passkey, const plat::Rect& frame);
    const char* className() const override { return "TKCustomColorButton"; }

    void setHighlighted(bool highlighted) override;
    // Keeps the colour and shows it at once.
    void setCustomBackGroundColor(plat::Color color);
    std::optional<plat::Color> innerBackGroundColor() const { return innerBackGroundColor_; }

private:
    std::optional<plat::Color> innerBackGroundColor_;
};

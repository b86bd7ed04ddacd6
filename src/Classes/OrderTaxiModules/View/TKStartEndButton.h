#pragma once
// A start or destination button of the reservation form: a coloured button with a multi-line
// label of its own, 40 points in from the left (room for the pin icon), white while pressed.
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/CommonView/TKCustomColorButton.h"
#include "platform/ui/Label.h"

class TKStartEndButton : public TKCustomColorButton {
public:
    static std::shared_ptr<TKStartEndButton> create(const plat::Rect& frame = {});
    TKStartEndButton(Passkey key, const plat::Rect& frame);
    const char* className() const override { return "TKStartEndButton"; }

    void setCustomTitile(const std::optional<std::string>& text);
    void setCustomFont(const plat::Font& font);
    // Also kept as the colour the label returns to after a press.
    void setCustomTitleColor(plat::Color color);
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

    const std::shared_ptr<plat::Label>& customLabel() const { return customLabel_; }
    plat::Color innerCustomColor() const { return innerCustomColor_; }

private:
    std::shared_ptr<plat::Label> customLabel_;
    plat::Color innerCustomColor_ = plat::Color::black();
};

#pragma once
// A reason button of the complaint form: a left-aligned grey title after a small icon.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

class TKOptionItemButton : public plat::Button {
public:
    // initWithFrame:
    static std::shared_ptr<TKOptionItemButton> create(const plat::Rect& frame);
    TKOptionItemButton(Key key, const plat::Rect& frame) : plat::Button(key, frame, plat::ButtonType::Custom) {}
    const char* className() const override { return "TKOptionItemButton"; }

    void setIconImage(plat::ImagePtr image);
    const std::shared_ptr<plat::ImageView>& iconImageView() const { return iconImageView_; }

private:
    std::shared_ptr<plat::ImageView> iconImageView_;
};

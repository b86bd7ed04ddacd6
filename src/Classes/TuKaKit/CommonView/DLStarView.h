#pragma once
// One star of the rating control, or one tenth of a star in fractional mode (its picture then
// is the matching slice of the star). Lit means highlighted. Touches go to the control.
#include <memory>
#include <string>

#include "platform/ui/Button.h"

class DLStarView : public plat::Button {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithDefault:highlighted:position:allowFractions:
    static std::shared_ptr<DLStarView> create(plat::ImagePtr star, plat::ImagePtr highlightedStar, int position,
                                              bool allowFractions);
    explicit DLStarView(Passkey) : plat::Button(Key{}) {}
    const char* className() const override { return "DLStarView"; }

    // The tenth of the image that belongs to this view (by its tag), in the image's scale.
    plat::ImagePtr croppedImage(const plat::ImagePtr& image) const;
    std::shared_ptr<plat::View> hitTest(plat::Point point, const plat::Event* event) override;
    // Places this view in a row of count views centred in the rectangle's size.
    void centerIn(const plat::Rect& rect, int count);
    // The first image when unlit, the second when selected or highlighted.
    void setStarImage(plat::ImagePtr star, plat::ImagePtr highlightedStar);

    const std::string& accessibilityLabel() const { return accessibilityLabel_; }

private:
    std::string accessibilityLabel_;
};

#pragma once
// A pin: the annotation view the map uses when its delegate gives none. Without an image it
// draws a coloured pin (22 x 36 points, the tip at the bottom middle); with an image it is that
// image, sized to it. A selected pin without an image gets a white ring.
#include "platform/map/AnnotationView.h"

namespace plat {

enum class PinColor { Red, Green, Purple };

class PinAnnotationView : public AnnotationView {
public:
    static std::shared_ptr<PinAnnotationView> create(AnnotationPtr annotation, std::string reuseIdentifier);
    explicit PinAnnotationView(Key, AnnotationPtr annotation, std::string reuseIdentifier);  // for subclasses
    const char* className() const override { return "PinAnnotationView"; }

    PinColor pinColor() const { return pinColor_; }
    void setPinColor(PinColor color);
    // Kept for callers that set it; this kit animates no drop.
    bool animatesDrop() const { return animatesDrop_; }
    void setAnimatesDrop(bool a) { animatesDrop_ = a; }

    static constexpr Size kPinSize{22, 36};

    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    PinColor pinColor_ = PinColor::Red;
    bool animatesDrop_ = false;
};

}  // namespace plat

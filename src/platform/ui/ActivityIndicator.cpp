#include "platform/ui/ActivityIndicator.h"

#include <cmath>

#include "platform/ui/GraphicsContext.h"

namespace plat {

std::shared_ptr<ActivityIndicator> ActivityIndicator::create(ActivityIndicatorStyle style) {
    return std::make_shared<ActivityIndicator>(Key{}, style);
}

ActivityIndicator::ActivityIndicator(Key, ActivityIndicatorStyle style) : View(Key{}), style_(style) {
    Size s = sizeThatFits({});
    setFrame({0, 0, s.width, s.height});
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle s) {
    style_ = s;
    setNeedsDisplay();
}

void ActivityIndicator::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    if (!animating_) setHidden(h);
}

void ActivityIndicator::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicator::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicator::sizeThatFits(Size) const {
    return style_ == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicator::draw(GraphicsContext& ctx, const Rect&) {
    Color c = color_.value_or(style_ == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white());
    Rect b = bounds();
    float r = std::min(b.width(), b.height()) / 2;
    Point center = b.center();
    for (int i = 0; i < 12; ++i) {
        float angle = static_cast<float>(i) * 3.14159265f / 6;
        Point p0{center.x + std::cos(angle) * r * 0.45f, center.y + std::sin(angle) * r * 0.45f};
        Point p1{center.x + std::cos(angle) * r * 0.95f, center.y + std::sin(angle) * r * 0.95f};
        ctx.strokeLine(p0, p1, r * 0.18f, c.withAlpha(c.alpha * (0.25f + 0.75f * static_cast<float>(i) / 11)));
    }
}

}  // namespace plat

/*
 * Draws a twelve-spoke spinner and keeps each started spinner in a static list of weak references.
 * startAnimating adds a spinner only when it was not already animating. markSpinnersForRedraw
 * drops dead and stopped entries and marks visible ones for display. draw takes the brightest
 * spoke from phase(), which follows the monotonic clock, so the spin needs no timer of its own.
 */
#include "platform/ui/ActivityIndicator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/Clock.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {

// The animating spinners (main thread only).
std::vector<std::weak_ptr<ActivityIndicator>>& spinning() {
    static std::vector<std::weak_ptr<ActivityIndicator>> list;
    return list;
}

// Whether a person could see the view: it and every view above it up to its window shown and
// not fully transparent, and some of it inside the window.
bool showsOnScreen(const ActivityIndicator& spinner) {
    const auto window = spinner.window();
    if (!window) return false;
    // Walks up through every superview; an alpha at or below 0.001 counts as hidden.
    for (const View* v = &spinner; v; v = v->superview().get())
        if (v->isHidden() || v->alpha() <= 0.001f) return false;
    // The bounds, converted to window coordinates (nullptr target), must overlap the window's
    // bounds.
    return spinner.convertRectTo(spinner.bounds(), nullptr).intersects(window->bounds());
}

}  // namespace

std::shared_ptr<ActivityIndicator> ActivityIndicator::create(ActivityIndicatorStyle style) {
    return std::make_shared<ActivityIndicator>(Key{}, style);
}

ActivityIndicator::ActivityIndicator(Key, ActivityIndicatorStyle style) : View(Key{}), style_(style) {
    Size s = sizeThatFits({});
    setFrame({0, 0, s.width, s.height});
    // Starts hidden because it starts stopped, and hidesWhenStopped_ defaults to true.
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle s) {
    style_ = s;
    setNeedsDisplay();
}

void ActivityIndicator::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    // A running spinner stays visible; the flag takes effect at the next stop.
    if (!animating_) setHidden(h);
}

void ActivityIndicator::startAnimating() {
    if (!animating_) {
        auto& list = spinning();
        // Expired entries are pruned first, so destroyed spinners do not pile up in the list.
        std::erase_if(list, [](const auto& w) { return w.expired(); });
        list.push_back(std::static_pointer_cast<ActivityIndicator>(shared_from_this()));
    }
    animating_ = true;
    setHidden(false);
}

int ActivityIndicator::phase() {
    // Twelve steps a second, wrapped to 0..11: at 3.25 s, 39 mod 12 gives spoke 3.
    return static_cast<int>(std::fmod(Clock::monotonic() * 12, 12.0));
}

bool ActivityIndicator::markSpinnersForRedraw() {
    auto& list = spinning();
    bool shown = false;
    std::erase_if(list, [&](const auto& w) {
        auto s = w.lock();
        // Dead or stopped spinners leave the list here; stopAnimating does not remove them itself.
        if (!s || !s->animating_) return true;
        if (showsOnScreen(*s)) {
            s->setNeedsDisplay();
            shown = true;
        }
        return false;
    });
    return shown;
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
    // The brightest spoke leads, turning clockwise while animating.
    const int lead = animating_ ? phase() : 11;
    for (int i = 0; i < 12; ++i) {
        float angle = static_cast<float>(i) * 3.14159265f / 6;
        const int age = (lead - i + 12) % 12;  // 0: the leading spoke
        Point p0{center.x + std::cos(angle) * r * 0.45f, center.y + std::sin(angle) * r * 0.45f};
        Point p1{center.x + std::cos(angle) * r * 0.95f, center.y + std::sin(angle) * r * 0.95f};
        // Brightness falls with age, from full alpha at the leading spoke to a quarter at age 11.
        // With lead 3, spoke 2 has age 1 and gets 0.25 + 0.75 × 10/11 of the color's alpha.
        ctx.strokeLine(p0, p1, r * 0.18f, c.withAlpha(c.alpha * (0.25f + 0.75f * static_cast<float>(11 - age) / 11)));
    }
}

}  // namespace plat

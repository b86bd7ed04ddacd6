/*
 * Turns one touch's window positions into a pan: the drag from the touch-down point plus an
 * offset, base_, gives the translation, and the last two moves (or a velocity the touch carries)
 * give the velocity, both converted to a view's coordinates as vectors. touchesBegan must run
 * first to set the start point and clock. The gesture fails if more than one touch is required, if
 * shouldBegin refuses, or if the touch lifts before moving 10 points.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/View.h"

namespace plat {
namespace {
constexpr float kHysteresis = 10;
}

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::create(Action action) {
    auto r = std::make_shared<PanGestureRecognizer>(Key{});
    if (action) r->addTarget(std::move(action));
    return r;
}

Point PanGestureRecognizer::toView(Point v, const View* view) const {
    if (!view) return v;
    // Subtracting the converted origin cancels the view's offset, so only a vector is mapped; e.g.
    // a view moved by (50,0) still maps (10,0) to (10,0).
    return view->convertPointFrom(v, nullptr) - view->convertPointFrom({0, 0}, nullptr);
}

Point PanGestureRecognizer::fromView(Point v, const View* view) const {
    if (!view) return v;
    return view->convertPointTo(v, nullptr) - view->convertPointTo({0, 0}, nullptr);
}

Point PanGestureRecognizer::translationInView(const View* view) const {
    return toView(lastWindowPoint_ - startPoint_ + base_, view);
}

void PanGestureRecognizer::setTranslation(Point t, const View* view) {
    // Chosen so that translationInView(view) called right after returns translation.
    base_ = fromView(t, view) - (lastWindowPoint_ - startPoint_);
}

Point PanGestureRecognizer::velocityInView(const View* view) const { return toView(velocity_, view); }

void PanGestureRecognizer::touchesBegan(const Touch& t) {
    GestureRecognizer::touchesBegan(t);
    if (state() != State::Possible) return;
    startPoint_ = t.locationInWindow();
    base_ = {};
    velocity_ = {};
    lastTime_ = t.timestamp();
    // These handlers see a single touch, so a minimum above one fails at once.
    if (minTouches_ > 1) setState(State::Failed);
}

void PanGestureRecognizer::touchesMoved(const Touch& t) {
    Point previous = lastWindowPoint_;
    GestureRecognizer::touchesMoved(t);
    Point p = t.locationInWindow();
    double dt = t.timestamp() - lastTime_;
    // Skipped when timestamps repeat, keeping the earlier velocity; e.g. 20 points in 0.01 s gives
    // 2000 per second.
    if (dt > 0) velocity_ = {static_cast<float>((p.x - previous.x) / dt), static_cast<float>((p.y - previous.y) / dt)};
    lastTime_ = t.timestamp();
    if (auto v = t.injectedVelocity()) velocity_ = *v;
    if (state() == State::Possible) {
        // A move of (6,8) is exactly 10 points and begins the gesture; anything shorter stays
        // Possible.
        if (std::hypot(p.x - startPoint_.x, p.y - startPoint_.y) < kHysteresis) return;
        if (!shouldBegin()) {
            setState(State::Failed);
            return;
        }
        setState(State::Began);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touch& t) {
    GestureRecognizer::touchesEnded(t);
    if (auto v = t.injectedVelocity()) velocity_ = *v;
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else if (state() == State::Possible)
        setState(State::Failed);
}

void PanGestureRecognizer::touchesCancelled(const Touch& t) { GestureRecognizer::touchesCancelled(t); }

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    // Cleared so a translation set during one gesture does not carry into the next.
    base_ = {};
}

}  // namespace plat

/*
 * Recognises one tap, or a run of taps, from the begin, move and end calls. touchesBegan restarts
 * the count when a new touch comes over kTapGap seconds after the last tap ended, or lands over
 * kSlop points from the first tap's start. touchesMoved fails past kSlop. touchesEnded counts the
 * tap and ends the gesture once tapsRequired_ taps are seen, staying Possible until then. reset
 * clears the count.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"

namespace plat {
namespace {
constexpr float kSlop = 10;
constexpr double kTapGap = 0.35;
}  // namespace

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create(Action action) {
    auto r = std::make_shared<TapGestureRecognizer>(Key{});
    if (action) r->addTarget(std::move(action));
    return r;
}

void TapGestureRecognizer::touchesBegan(const Touch& t) {
    GestureRecognizer::touchesBegan(t);
    double now = Clock::monotonic();
    // With two taps required, a second touch 0.2 s after the first ends and 4 points from it keeps
    // taps_ at 1, so its end makes 2 and the gesture ends. start_ is only set for the first tap of
    // a run, so every later tap is measured against it.
    if (taps_ > 0 && (now - lastTapTime_ > kTapGap || std::hypot(t.locationInWindow().x - start_.x,
                                                                 t.locationInWindow().y - start_.y) > kSlop))
        taps_ = 0;
    if (taps_ == 0) start_ = t.locationInWindow();
}

void TapGestureRecognizer::touchesMoved(const Touch& t) {
    GestureRecognizer::touchesMoved(t);
    if (state() != State::Possible) return;
    Point p = t.locationInWindow();
    if (std::hypot(p.x - start_.x, p.y - start_.y) > kSlop) setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touch& t) {
    GestureRecognizer::touchesEnded(t);
    if (state() != State::Possible) return;
    if (touchesRequired_ > 1) {
        setState(State::Failed);
        return;
    }
    ++taps_;
    lastTapTime_ = Clock::monotonic();
    if (taps_ < tapsRequired_) return;  // waits for the next tap
    if (!shouldBegin()) {
        setState(State::Failed);
        return;
    }
    setState(State::Ended);
}

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    taps_ = 0;
}

}  // namespace plat

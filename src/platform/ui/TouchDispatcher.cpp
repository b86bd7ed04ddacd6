/*
 * Routes a single touch from screen points to one view and to the gesture recognisers above it.
 * begin finds the hit view, walking the windows from last to first, builds the touch and the
 * recogniser list, and delivers Began. move and end update the touch in the coordinates of the
 * window it hit, then deliver. end and cancel finish with reset, which clears all touch state.
 * deliver lets recognisers see each phase before the view, picks at most one winner per call, and
 * viewGetsTouches_ records whether the view is still owed later phases.
 */
#include "platform/ui/TouchDispatcher.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace plat {

// A single process-wide dispatcher, built on first use.
TouchDispatcher& TouchDispatcher::shared() {
    static TouchDispatcher d;
    return d;
}

// Drops the touch, view and recogniser list but leaves each recogniser's state as it is; begin
// resets the finished ones.
void TouchDispatcher::reset() {
    touch_.reset();
    view_.reset();
    recognizers_.clear();
    viewGetsTouches_ = false;
}

// Uses the same search as begin: windows from last to first, the screen point made window-local by
// subtracting the window frame's origin, and the first hit wins.
std::shared_ptr<View> TouchDispatcher::viewAt(Point p) const {
    auto windows = Keyboard::screenWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto& w = *it;
        Rect f = w->frame();
        Point local{p.x - f.x(), p.y - f.y()};
        if (auto hit = w->hitTest(local, nullptr)) return hit;
    }
    return nullptr;
}

std::shared_ptr<View> TouchDispatcher::begin(Point p, int tapCount) {
    // A new touch while one is live cancels the old one first, so its recognisers and view see
    // Cancelled.
    if (touch_) cancel();
    auto windows = Keyboard::screenWindows();
    std::shared_ptr<Window> window;
    std::shared_ptr<View> hit;
    Point local;
    // The loop stops at the first hit, so local keeps the coordinates for that window.
    for (auto it = windows.rbegin(); it != windows.rend() && !hit; ++it) {
        Rect f = (*it)->frame();
        local = {p.x - f.x(), p.y - f.y()};
        if ((hit = (*it)->hitTest(local, nullptr))) window = *it;
    }
    if (!hit) return nullptr;
    touch_ = std::make_shared<Touch>();
    touch_->phase_ = TouchPhase::Began;
    touch_->tapCount_ = tapCount;
    touch_->timestamp_ = Clock::monotonic();
    touch_->location_ = touch_->previous_ = local;
    touch_->view_ = hit;
    touch_->window_ = window;
    view_ = hit;
    recognizers_.clear();
    // Recognisers are gathered from the hit view up through each ancestor, and deliver offers them
    // the touch in this order.
    for (auto v = hit; v; v = v->superview())
        for (auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            if (auto d = r->delegate().lock(); d && !d->gestureRecognizerShouldReceiveTouch(*r, *touch_)) continue;
            // A recogniser left finished by an earlier touch is reset so it can start again.
            if (r->state() == GestureRecognizer::State::Failed || r->state() == GestureRecognizer::State::Ended ||
                r->state() == GestureRecognizer::State::Cancelled)
                r->reset();
            recognizers_.push_back(r);
        }
    viewGetsTouches_ = true;
    deliver(TouchPhase::Began);
    return hit;
}

void TouchDispatcher::move(Point p, std::optional<Point> velocity) {
    if (!touch_) return;
    auto w = touch_->window();
    // The location is made local to the window the touch began in, using that window's frame as it
    // is now; with no window, an empty Rect{} supplies the offset.
    Rect f = w ? w->frame() : Rect{};
    touch_->previous_ = touch_->location_;
    touch_->location_ = {p.x - f.x(), p.y - f.y()};
    touch_->timestamp_ = Clock::monotonic();
    touch_->phase_ = TouchPhase::Moved;
    // Each move replaces the velocity, so a move without one clears it; end keeps the last
    // velocity unless it is given its own.
    touch_->injectedVelocity_ = velocity;
    deliver(TouchPhase::Moved);
}

void TouchDispatcher::end(Point p, std::optional<Point> velocity) {
    if (!touch_) return;
    auto w = touch_->window();
    Rect f = w ? w->frame() : Rect{};
    touch_->previous_ = touch_->location_;
    touch_->location_ = {p.x - f.x(), p.y - f.y()};
    touch_->timestamp_ = Clock::monotonic();
    touch_->phase_ = TouchPhase::Ended;
    if (velocity) touch_->injectedVelocity_ = velocity;
    deliver(TouchPhase::Ended);
    reset();
}

void TouchDispatcher::cancel() {
    if (!touch_) return;
    touch_->phase_ = TouchPhase::Cancelled;
    deliver(TouchPhase::Cancelled);
    reset();
}

void TouchDispatcher::deliver(TouchPhase phase) {
    // The copies keep the touch, view and list alive if a callback cancels, ends or starts a touch
    // and so clears the members.
    auto touch = touch_;
    auto view = view_;
    Event event;
    event.touches = {touch};
    event.timestamp = touch->timestamp();
    using S = GestureRecognizer::State;
    auto recognizers = recognizers_;
    std::shared_ptr<GestureRecognizer> winner;
    for (auto& r : recognizers) {
        S before = r->state();
        if (before == S::Failed || before == S::Cancelled) continue;
        // A recogniser switched off during the touch sees no more of it.
        if (!r->isEnabled()) continue;
        switch (phase) {
            case TouchPhase::Began: r->touchesBegan(*touch); break;
            case TouchPhase::Moved: r->touchesMoved(*touch); break;
            case TouchPhase::Ended: r->touchesEnded(*touch); break;
            default: r->touchesCancelled(*touch); break;
        }
        S after = r->state();
        // Example: a pan still Possible that moves to Began on Moved wins, and a tap still
        // Possible is set Failed and is skipped later in this loop.
        if (before == S::Possible && (after == S::Began || after == S::Ended) && !winner) {
            winner = r;
            // One recogniser wins the touch; the others stop.
            for (auto& o : recognizers)
                if (o != r && o->state() == S::Possible) o->setState(S::Failed);
        }
    }
    // After Began, the view gets touchesCancelled once instead of the current phase, and
    // viewGetsTouches_ then keeps it out of later phases.
    if (winner && winner->cancelsTouchesInView() && viewGetsTouches_ && phase != TouchPhase::Began) {
        viewGetsTouches_ = false;
        if (view) view->touchesCancelled(event.touches, event);
        return;
    }
    if (!viewGetsTouches_ || !view) return;
    switch (phase) {
        case TouchPhase::Began: view->touchesBegan(event.touches, event); break;
        case TouchPhase::Moved: view->touchesMoved(event.touches, event); break;
        case TouchPhase::Ended: view->touchesEnded(event.touches, event); break;
        default: view->touchesCancelled(event.touches, event); break;
    }
    // On Began the view has just seen touchesBegan, so the cancel that follows closes that begin.
    if (winner && winner->cancelsTouchesInView() && phase == TouchPhase::Began) {
        viewGetsTouches_ = false;
        view->touchesCancelled(event.touches, event);
    }
}

}  // namespace plat

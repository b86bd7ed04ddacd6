/*
 * Gives gesture recognisers their shared base behaviour: a list of actions, a state machine that
 * calls those actions, and a touch feed that records where and on which view the touch is. The
 * dispatcher feeds touches through the touches* methods. Subclasses or the dispatcher then move
 * the state with setState, which calls every action for Began, Changed, Ended and Cancelled.
 * shouldBegin lets the delegate, the touched view and the recogniser's own view refuse, in that
 * order.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace plat {

void GestureRecognizer::addTarget(Action action) { addEntry(nullptr, std::move(action)); }

// Empty functions are dropped here, so every stored action can be called without a check.
void GestureRecognizer::addEntry(const void* target, Action action) {
    if (action) actions_.push_back({target, std::move(action)});
}

// Actions added without a target are stored with a null target, so only the null call here removes
// them.
void GestureRecognizer::removeTarget(const void* target) {
    if (!target) {
        actions_.clear();
        return;
    }
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](auto& e) { return e.target == target; }),
                   actions_.end());
}

void GestureRecognizer::setState(State s) {
    state_ = s;
    if (s == State::Possible || s == State::Failed) return;
    // Holds a shared reference while the actions run, so an action that drops the last owner does
    // not destroy the recogniser mid-loop. If it is not owned by a shared_ptr, the lock yields
    // null.
    auto keep = weak_from_this().lock();
    // Iterates over a copy, so an action that adds or removes targets does not invalidate the
    // loop.
    auto actions = actions_;
    for (auto& e : actions) e.action(*this);
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // A gesture in progress is cancelled first, so its actions hear the end, and only then is it
    // reset to Possible.
    if (!enabled && (state_ == State::Began || state_ == State::Changed)) setState(State::Cancelled);
    if (!enabled) reset();
}

Point GestureRecognizer::locationInView(const View* v) const {
    if (!v) return lastWindowPoint_;
    return v->convertPointFrom(lastWindowPoint_, nullptr);
}

void GestureRecognizer::touchesBegan(const Touch& t) {
    touching_ = true;
    lastWindowPoint_ = t.locationInWindow();
    touchedView_ = t.view();
}
void GestureRecognizer::touchesMoved(const Touch& t) { lastWindowPoint_ = t.locationInWindow(); }
void GestureRecognizer::touchesEnded(const Touch& t) {
    touching_ = false;
    lastWindowPoint_ = t.locationInWindow();
}
void GestureRecognizer::touchesCancelled(const Touch&) {
    touching_ = false;
    // Only an active gesture reports the cancel to its actions; one still Possible fails silently.
    if (state_ == State::Began || state_ == State::Changed)
        setState(State::Cancelled);
    else
        state_ = State::Failed;
}

void GestureRecognizer::reset() {
    state_ = State::Possible;
    touching_ = false;
}

bool GestureRecognizer::shouldBegin() {
    if (auto d = delegate_.lock(); d && !d->gestureRecognizerShouldBegin(*this)) return false;
    auto touched = touchedView_.lock();
    auto own = view_.lock();
    // The touched view is asked only when it differs from the recogniser's own view, so that view
    // is not asked twice.
    if (touched && touched != own && !touched->gestureRecognizerShouldBegin(*this)) return false;
    if (own && !own->gestureRecognizerShouldBegin(*this)) return false;
    return true;
}

}  // namespace plat

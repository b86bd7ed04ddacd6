/*
 * Keeps a control's enabled, selected and highlighted flags, turns them into a state bitmask, and
 * calls stateDidChange only when a flag actually changes. Actions are stored as entries of target,
 * callback and event mask, and sendActionsForControlEvents fires them event bit by event bit. The
 * touch handlers follow one touch through beginTracking, continueTracking and endTracking or
 * cancelTracking, moving the highlight with the finger and sending the matching touch events.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/Fingerprint.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {

Control::Control(Key, const Rect& frame) : View(Key{}, frame) {}

// The screen change is noted even when the value is unchanged; stateDidChange runs only on a real
// change.
void Control::setEnabled(bool e) {
    noteScreenChange();
    if (enabled_ == e) return;
    enabled_ = e;
    stateDidChange();
}

void Control::setSelected(bool s) {
    noteScreenChange();
    if (selected_ == s) return;
    selected_ = s;
    stateDidChange();
}

void Control::setHighlighted(bool h) {
    noteScreenChange();
    if (highlighted_ == h) return;
    highlighted_ = h;
    stateDidChange();
}

// Normal is the base, and each set flag ORs in its bit, so a disabled, selected control yields
// Disabled|Selected.
unsigned Control::state() const {
    unsigned s = control::Normal;
    if (highlighted_) s |= control::Highlighted;
    if (!enabled_) s |= control::Disabled;
    if (selected_) s |= control::Selected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    noteScreenChange();
    hAlign_ = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
    noteScreenChange();
    vAlign_ = a;
    setNeedsLayout();
}

// An empty action or a zero mask adds nothing. Adding the same target twice makes two separate
// entries.
void Control::addAction(Action action, unsigned events, const void* target) {
    if (!action || events == 0) return;
    entries_.push_back({target, std::move(action), events});
}

// A null target strips the events from every entry, and entries left with no events are dropped.
// Example: an entry for TouchDown|TouchUpInside keeps firing for TouchUpInside after TouchDown is
// removed.
void Control::removeTarget(const void* target, unsigned events) {
    for (auto& e : entries_)
        if (!target || e.target == target) e.events &= ~events;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](auto& e) { return e.events == 0; }),
                   entries_.end());
}

// Counts the entries that share any bit with events, not the number of matching bits.
std::size_t Control::actionCount(unsigned events) const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](auto& e) { return (e.events & events) != 0; }));
}

unsigned Control::allControlEvents() const {
    unsigned all = 0;
    for (auto& e : entries_) all |= e.events;
    return all;
}

// While the control is owned by a shared_ptr, this holds it alive through the callbacks. Bits fire
// from lowest to highest, and an entry matching two requested bits runs once per bit. The list is
// copied for each bit, so actions added or removed by a callback take effect from the next bit.
void Control::sendActionsForControlEvents(unsigned events, const Event* event) {
    auto keep = weak_from_this().lock();
    for (unsigned bit = 0; bit < 32; ++bit) {
        unsigned mask = 1u << bit;
        if (!(events & mask)) continue;
        auto entries = entries_;
        for (auto& e : entries)
            if (e.events & mask) e.action(*this, event);
    }
}

// By default, tracking accepts every touch and does nothing when the touch ends or is cancelled.
bool Control::beginTracking(const Touch&, const Event&) { return true; }
bool Control::continueTracking(const Touch&, const Event&) { return true; }
void Control::endTracking(const Touch*, const Event*) {}
void Control::cancelTracking(const Event*) {}

// A disabled control ignores the touch entirely, so the later moved and ended calls also do
// nothing. Only the first touch of the set is tracked. A repeat tap sends TouchDownRepeat before
// TouchDown.
void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    if (touches.empty() || !enabled_) return;
    auto keep = weak_from_this().lock();
    const Touch& t = *touches.front();
    touchActive_ = true;
    touchInside_ = true;
    tracking_ = beginTracking(t, event);
    setHighlighted(true);
    if (t.tapCount() > 1) sendActionsForControlEvents(control::TouchDownRepeat, &event);
    sendActionsForControlEvents(control::TouchDown, &event);
}

// The highlight follows whether the touch is inside. Once continueTracking returns false, it is
// not called again for this touch. Enter or exit is sent before the inside or outside drag event.
void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    if (touches.empty() || !touchActive_) return;
    auto keep = weak_from_this().lock();
    const Touch& t = *touches.front();
    bool wasInside = touchInside_;
    touchInside_ = pointInside(t.locationInView(this), &event);
    setHighlighted(touchInside_);
    if (tracking_) tracking_ = continueTracking(t, event);
    if (wasInside && !touchInside_) sendActionsForControlEvents(control::TouchDragExit, &event);
    if (!wasInside && touchInside_) sendActionsForControlEvents(control::TouchDragEnter, &event);
    sendActionsForControlEvents(touchInside_ ? control::TouchDragInside : control::TouchDragOutside, &event);
}

// Whether the touch counts as inside depends on where it ends. endTracking runs only if tracking
// was never dropped. TouchUpInside or TouchUpOutside is sent after the highlight is already off.
void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    if (touches.empty() || !touchActive_) return;
    auto keep = weak_from_this().lock();
    const Touch& t = *touches.front();
    touchActive_ = false;
    touchInside_ = pointInside(t.locationInView(this), &event);
    if (tracking_) endTracking(&t, &event);
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? control::TouchUpInside : control::TouchUpOutside, &event);
    touchInside_ = false;
}

// Cancelling sends TouchCancel and never an up event, whether or not the touch was inside.
void Control::touchesCancelled(const TouchSet&, const Event& event) {
    if (!touchActive_) return;
    auto keep = weak_from_this().lock();
    touchActive_ = false;
    if (tracking_) cancelTracking(&event);
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(control::TouchCancel, &event);
}

// A recognizer attached to the control itself may always begin. A one-tap, one-finger recognizer
// on another view is refused when the control has any touch action, so the tap reaches the
// control; all other recognizers may begin.
bool Control::gestureRecognizerShouldBegin(const GestureRecognizer& r) {
    if (r.view().get() == this) return true;
    if (auto* tap = dynamic_cast<const TapGestureRecognizer*>(&r))
        return !(tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1 &&
                 actionCount(control::AllTouchEvents) > 0);
    return true;
}

// Adds the state bitmask, so any change of enabled, selected or highlighted changes the
// fingerprint.
void Control::addToFingerprint(Fingerprint& f) const {
    View::addToFingerprint(f);
    f.add(state());
}

}  // namespace plat

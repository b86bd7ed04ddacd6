/*
 * Moves the content offset, which is the bounds' origin, in two ways: a finger drag through the
 * view's own pan recogniser, and timed motions stepped by a repeating main-run-loop timer.
 * handlePan sets the offset from the drag's start offset and the pan's translation. endDrag picks
 * a resting target: a page, the nearest in-range offset, or a decayed projection of the flick. It
 * then hands that target to startMotion, whose timer calls step until finishMotion. Every change
 * of offset goes through applyOffset, which calls contentOffsetDidChange before the delegate's
 * did-scroll. setRunLoopTracking keeps at most one tracking claim on the main run loop and drops
 * it when the content comes to rest.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace plat {

// The scroll view's own pan: it also tells the view when a finger lands and lifts, so that a
// touch stops the content moving.
class ScrollPan : public PanGestureRecognizer {
public:
    ScrollPan() : PanGestureRecognizer(Key{}) {}
    const char* className() const override { return "ScrollViewPanGestureRecognizer"; }
    void touchesBegan(const Touch& t) override {
        // touchDown runs before the base recogniser sees the touch, so a decelerating content
        // stops the moment a finger lands.
        if (auto sv = scrollView()) sv->touchDown();
        PanGestureRecognizer::touchesBegan(t);
    }
    void touchesEnded(const Touch& t) override {
        PanGestureRecognizer::touchesEnded(t);
        // Clears tracking for a touch that lifted without becoming a drag; endDrag already clears
        // it for one that did.
        if (auto sv = scrollView()) sv->tracking_ = false;
    }
    void touchesCancelled(const Touch& t) override {
        PanGestureRecognizer::touchesCancelled(t);
        if (auto sv = scrollView()) sv->tracking_ = false;
    }

private:
    // Null when the recogniser is not attached to a ScrollView, so each override then only
    // forwards.
    std::shared_ptr<ScrollView> scrollView() const { return std::dynamic_pointer_cast<ScrollView>(view()); }
};

namespace {
constexpr double kStepInterval = 1.0 / 60;
constexpr float kPagingFlickSpeed = 300;  // points per second that turn a page on release
// An offset gap below this many points counts as at rest; it also sets how long a deceleration
// runs.
constexpr float kRestDistance = 0.5f;

// The larger of the two axis gaps, so motion counts as settled only when both axes are close.
float axisDistance(Point a, Point b) { return std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)); }
}  // namespace

std::shared_ptr<ScrollView> ScrollView::create(const Rect& frame) { return std::make_shared<ScrollView>(Key{}, frame); }

ScrollView::ScrollView(Key, const Rect& frame) : View(Key{}, frame) {
    setClipsToBounds(true);
    pan_ = std::make_shared<ScrollPan>();
    // The target reaches the view through the recogniser rather than capturing it, so the
    // recogniser holds no owning reference to its view.
    pan_->addTarget([](GestureRecognizer& g) {
        if (auto sv = std::dynamic_pointer_cast<ScrollView>(g.view()))
            sv->handlePan(static_cast<PanGestureRecognizer&>(g));
    });
}

void ScrollView::attachPan() {
    // Recognisers need the view's shared owner, so the pan joins once the view is placed.
    if (pan_->view().get() != this && !weak_from_this().expired()) addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() {
    // Ends the stepping timer and gives back any tracking claim, otherwise the main run loop would
    // stay in tracking mode after the view is gone.
    if (timer_) timer_->invalidate();
    if (holdsRunLoop_) RunLoop::main().setTracking(false);
}

bool ScrollView::gestureRecognizerShouldBegin(const GestureRecognizer& r) {
    // The pan starts only when scrolling is enabled and at least one axis can scroll.
    if (&r == pan_.get()) return scrollEnabled_ && (scrollsHorizontally() || scrollsVertically());
    return View::gestureRecognizerShouldBegin(r);
}

void ScrollView::setContentSize(Size size) { contentSize_ = size; }

void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

// Keeps log(rate) strictly negative, so the decay constant in endDrag stays above zero; a rate of
// 1 would divide by zero there.
void ScrollView::setDecelerationRate(float rate) { decelerationRate_ = std::clamp(rate, 0.5f, 0.9999f); }

Point ScrollView::minContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maxContentOffset() const {
    Point lo = minContentOffset();
    Size b = bounds().size;
    // Never below the minimum, so content shorter than the view rests at the minimum: height 300,
    // insets 0, bounds 500 gives max(0, -200) = 0.
    return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

Point ScrollView::clamped(Point p) const {
    Point lo = minContentOffset(), hi = maxContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

bool ScrollView::scrollsHorizontally() const {
    // The inset-padded content must be wider than the view, unless bouncing is forced.
    return alwaysBounceHorizontal_ || contentSize_.width + contentInset_.left + contentInset_.right > bounds().width();
}

bool ScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (animated) {
        stopMotion();
        // An unchanged offset starts nothing, so no end-of-animation call follows. The decay of 0
        // makes step use the ease-in-and-out curve.
        if (offset != contentOffset()) startMotion(Motion::Animating, offset, kScrollAnimationDuration, 0);
        return;
    }
    // A drag or a deceleration goes on from the new place (an endless carousel recentres so).
    Point delta = offset - contentOffset();
    if (dragging_) dragStartOffset_ = dragStartOffset_ + delta;
    if (motion_ == Motion::Decelerating) {
        motionStart_ = motionStart_ + delta;
        motionTarget_ = motionTarget_ + delta;
    } else {
        // An animated scroll is cancelled by a direct offset change; only a deceleration is
        // shifted along.
        stopMotion();
    }
    applyOffset(offset);
}

void ScrollView::applyOffset(Point offset) {
    Rect b = bounds();
    // No change, no callbacks: did-scroll fires only when the origin really moves.
    if (b.origin == offset) return;
    // Holds a shared owner while the subclass and delegate run, in case one of them drops the last
    // reference.
    auto keep = weak_from_this().lock();
    setBounds({offset, b.size});
    contentOffsetDidChange();
    if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
}

void ScrollView::setRunLoopTracking(bool on) {
    // Toggles only on a real change, so repeated claims or releases leave the run loop's count
    // balanced.
    if (holdsRunLoop_ == on) return;
    holdsRunLoop_ = on;
    RunLoop::main().setTracking(on);
}

// ---- dragging ----

void ScrollView::touchDown() {
    tracking_ = true;
    // A finger on moving content stops it in place.
    stopMotion();
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    // Keeps the view alive through delegate calls made while the gesture is handled.
    auto keep = weak_from_this().lock();
    using S = GestureRecognizer::State;
    switch (pan.state()) {
        case S::Began: {
            stopMotion();
            dragging_ = tracking_ = true;
            dragStartOffset_ = contentOffset();
            setRunLoopTracking(true);
            if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(*this);
            // Falls into Changed so the first translation is applied at once.
            [[fallthrough]];
        }
        case S::Changed: {
            // Ignores moves that arrive without a drag having begun, such as after a cancelled
            // one.
            if (!dragging_) return;
            Point t = pan.translationInView(this);
            Point p = contentOffset();
            // Offset is start minus translation: dragging the finger right or down moves the
            // content towards lower offsets. An axis that cannot scroll keeps its current value.
            if (scrollsHorizontally()) p.x = dragStartOffset_.x - t.x;
            if (scrollsVertically()) p.y = dragStartOffset_.y - t.y;
            // Without bouncing the content stops at the edges instead of following the finger past
            // them.
            if (!bounces_) p = clamped(p);
            applyOffset(p);
            break;
        }
        case S::Ended: endDrag(pan.velocityInView(this)); break;
        // A cancelled drag has no flick, so it only springs back or settles on the nearest page.
        case S::Cancelled: endDrag({0, 0}); break;
        default: break;
    }
}

void ScrollView::endDrag(Point fingerVelocity) {
    if (!dragging_) return;
    auto keep = weak_from_this().lock();
    dragging_ = tracking_ = false;
    // The content moves against the finger.
    Point v{scrollsHorizontally() ? -fingerVelocity.x : 0, scrollsVertically() ? -fingerVelocity.y : 0};
    Point current = contentOffset();
    // Past an edge the clamped offset differs from the current one, and the content springs back
    // over kScrollAnimationDuration along the ease-out curve.
    Point target = clamped(current);
    double duration = kScrollAnimationDuration;
    float decay = 0;
    if (paging_) {
        Size page = bounds().size;
        auto settle = [](float offset, float size, float speed, float lo, float hi) {
            // A page of no size leaves the offset as it is. Example with width 320 and offset 400
            // (index 1.25): a slow release rounds to page 1 (320). A fast positive speed takes
            // ceil(1.24) = 2 (640), a fast negative one floor(1.26) = 1. The 0.01 keeps an offset
            // already on a page, or a hair past it, from skipping a page.
            if (size <= 0) return offset;
            float index = offset / size;
            float chosen = std::fabs(speed) > kPagingFlickSpeed
                               ? (speed > 0 ? std::ceil(index - 0.01f) : std::floor(index + 0.01f))
                               : std::round(index);
            return std::clamp(chosen * size, lo, hi);
        };
        Point lo = minContentOffset(), hi = maxContentOffset();
        if (scrollsHorizontally()) target.x = settle(current.x, page.width, v.x, lo.x, hi.x);
        if (scrollsVertically()) target.y = settle(current.y, page.height, v.y, lo.y, hi.y);
    } else if (target == current) {
        // Inside the content: a flick runs on and slows down at the deceleration rate.
        float k = -std::log(decelerationRate_) * 1000;
        // v / k is the whole distance a speed decaying as e^(-kt) covers. At 0.998, k is about 2
        // per second, so a 1000 pt/s flick runs on about 500 points.
        Point projected{current.x + v.x / k, current.y + v.y / k};
        target = clamped(projected);
        float travel = std::max(std::fabs(v.x), std::fabs(v.y)) / k;
        decay = k;
        // The time for the remaining distance to shrink to kRestDistance: ln(500 / 0.5) / 2 is
        // about 3.45 s. The max with 1 keeps a tiny travel from giving a negative time.
        duration = std::log(std::max(1.0f, travel / kRestDistance)) / k;
    }
    // A flick must travel at least kRestDistance to count as decelerating; a spring-back or page
    // settle needs only 0.01.
    bool decelerate = axisDistance(target, current) >= (decay > 0 ? kRestDistance : 0.01f);
    if (auto d = delegate_.lock()) d->scrollViewDidEndDragging(*this, decelerate);
    // The delegate may have scrolled the content itself meanwhile; that motion wins.
    if (decelerate && motion_ == Motion::None)
        if (auto d = delegate_.lock()) d->scrollViewWillBeginDecelerating(*this);
    // Checked again because the will-begin-decelerating call may itself have started a motion.
    if (decelerate && motion_ == Motion::None) {
        startMotion(Motion::Decelerating, target, std::max(duration, kStepInterval), decay);
        return;
    }
    // Nothing moves on, so the run loop leaves tracking mode unless a deceleration started
    // meanwhile.
    if (motion_ != Motion::Decelerating) setRunLoopTracking(false);
}

// ---- motion ----

void ScrollView::startMotion(Motion motion, Point target, double duration, float decay) {
    motion_ = motion;
    motionStart_ = contentOffset();
    motionTarget_ = target;
    motionBegan_ = Clock::monotonic();
    motionDuration_ = duration;
    motionDecay_ = decay;
    // Only decelerations take the tracking claim; an animated setContentOffset runs without one.
    if (motion == Motion::Decelerating) setRunLoopTracking(true);
    std::weak_ptr<View> weak = weak_from_this();
    // The timer captures only a weak reference, so it never keeps the view alive, and it stops
    // stepping once the view is gone.
    timer_ = RunLoop::main().schedule(kStepInterval, true, [weak] {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) self->step();
    });
}

void ScrollView::step() {
    if (motion_ == Motion::None) return;
    double t = Clock::monotonic() - motionBegan_;
    // At or past the duration the offset lands exactly on the target. The delegate's did-scroll
    // may have stopped the motion, hence the check before finishing.
    if (t >= motionDuration_) {
        applyOffset(motionTarget_);
        if (motion_ != Motion::None) finishMotion();
        return;
    }
    double u = t / motionDuration_, f;
    if (motionDecay_ > 0)
        f = (1 - std::exp(-motionDecay_ * t)) / (1 - std::exp(-motionDecay_ * motionDuration_));
    else if (motion_ == Motion::Animating)
        f = u < 0.5 ? 4 * u * u * u : 1 - std::pow(-2 * u + 2, 3) / 2;  // ease in and out
    else
        f = 1 - std::pow(1 - u, 3);  // ease out
    auto lerp = [f](float a, float b) { return static_cast<float>(a + (b - a) * f); };
    applyOffset({lerp(motionStart_.x, motionTarget_.x), lerp(motionStart_.y, motionTarget_.y)});
}

void ScrollView::stopMotion() {
    if (motion_ == Motion::None) return;
    bool decelerating = motion_ == Motion::Decelerating;
    motion_ = Motion::None;
    if (timer_) timer_->invalidate();
    timer_.reset();
    // Stopping sends no delegate call. It gives back the tracking claim only for a deceleration,
    // and not while a drag still needs it.
    if (decelerating && !dragging_) setRunLoopTracking(false);
}

void ScrollView::finishMotion() {
    auto keep = weak_from_this().lock();
    Motion ended = motion_;
    // The state is cleared before the delegate hears, so the delegate may start a new motion from
    // its callback.
    motion_ = Motion::None;
    if (timer_) timer_->invalidate();
    timer_.reset();
    auto d = delegate_.lock();
    if (ended == Motion::Decelerating) {
        setRunLoopTracking(false);
        if (d) d->scrollViewDidEndDecelerating(*this);
    } else if (d) {
        d->scrollViewDidEndScrollingAnimation(*this);
    }
}

}  // namespace plat

/*
 * Implements a panel that slides between two centres along one axis. A pan on the handle drags it
 * within the range spanned by the two centres and settles toward the end the flick points at. A
 * tap either closes it or opens it with a three-step bounce chained through animationDidStop.
 * Every animated move goes through beginMove, which disables both recognisers until the final step
 * ends; that final step re-enables them and tells the delegate.
 */
#include "Classes/TuKaKit/CommonView/PullableView.h"

#include <algorithm>

#include "platform/foundation/WeakCall.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<PullableView> PullableView::create(const plat::Rect& frame) {
    // setUp needs shared_from_this, so it can only run once the shared_ptr exists.
    auto v = std::make_shared<PullableView>(Passkey{}, frame);
    v->setUp();
    return v;
}

// The handle is a 40-point strip along the bottom of the panel's own bounds.
PullableView::PullableView(Passkey, const plat::Rect& frame)
    : plat::View(Key{}, frame),
      handleView_(plat::View::create({0, frame.height() - 40, frame.width(), 40})),
      dragRecognizer_(plat::PanGestureRecognizer::create()),
      tapRecognizer_(plat::TapGestureRecognizer::create()) {
    dragRecognizer_->setMinimumNumberOfTouches(1);
    dragRecognizer_->setMaximumNumberOfTouches(1);
    tapRecognizer_->setNumberOfTapsRequired(1);
    tapRecognizer_->setNumberOfTouchesRequired(1);
}

void PullableView::setUp() {
    addSubview(handleView_);
    auto self = std::static_pointer_cast<PullableView>(shared_from_this());
    dragRecognizer_->addTarget(self, &PullableView::handleDrag);
    tapRecognizer_->addTarget(self, &PullableView::handleTap);
    handleView_->addGestureRecognizer(dragRecognizer_);
    handleView_->addGestureRecognizer(tapRecognizer_);
}

void PullableView::handleDrag(plat::GestureRecognizer& recognizer) {
    auto& pan = static_cast<plat::PanGestureRecognizer&>(recognizer);
    auto parent = superview();
    using S = plat::GestureRecognizer::State;
    if (pan.state() == S::Began) {
        startPos_ = center();
        // The axis is vertical when the two centres share x; otherwise the drag runs along x.
        verticalAxis_ = closedCenter_.x == openedCenter_.x;
        bool closedFirst = verticalAxis_ ? closedCenter_.y < openedCenter_.y : closedCenter_.x < openedCenter_.x;
        minPos_ = closedFirst ? closedCenter_ : openedCenter_;
        // minPos_ and maxPos_ order the two centres along the axis. For example, closed (160,-100)
        // and opened (160,200) give min -100 and max 200.
        maxPos_ = closedFirst ? openedCenter_ : closedCenter_;
    } else if (pan.state() == S::Changed) {
        plat::Point t = pan.translationInView(parent.get());
        if (verticalAxis_) {
            // With start y 150 and a drag of +80, y clamps to 200 and the translation is reset to
            // 50.
            float y = std::clamp(startPos_.y + t.y, minPos_.y, maxPos_.y);
            setCenter({startPos_.x, y});
            // Past an end the translation is held at the end, so dragging back moves at once.
            if (y != startPos_.y + t.y) pan.setTranslation({0, y - startPos_.y}, parent.get());
        } else {
            float x = std::clamp(startPos_.x + t.x, minPos_.x, maxPos_.x);
            setCenter({x, startPos_.y});
            if (x != startPos_.x + t.x) pan.setTranslation({x - startPos_.x, 0}, parent.get());
        }
    } else if (pan.state() == S::Ended) {
        plat::Point v = pan.velocityInView(parent.get());
        float along = verticalAxis_ ? v.y : v.x;
        // A negative velocity settles at minPos_; zero or positive settles at maxPos_. With closed
        // above opened, an upward flick closes the panel.
        plat::Point target = along < 0 ? minPos_ : maxPos_;
        // setOpened receives whether the chosen end is the opened centre.
        setOpened(target == openedCenter_, animate_);
    }
}

void PullableView::handleTap(plat::GestureRecognizer& recognizer) {
    // Only a completed tap toggles the panel.
    if (recognizer.state() != plat::GestureRecognizer::State::Ended) return;
    if (!opened_)
        dropDownAnimate();
    else
        setOpened(false, animate_);
}

void PullableView::setToggleOnTap(bool toggle) {
    toggleOnTap_ = toggle;
    // Also disabling the recogniser keeps taps off entirely, not just ignored.
    tapRecognizer_->setEnabled(toggle);
}

// EaseOut move to target; both recognisers stay off until animationDidStop re-enables them, so a
// drag cannot fight the animation.
void PullableView::beginMove(const std::string& animationId, float duration, plat::Point target) {
    std::weak_ptr<PullableView> weak = std::static_pointer_cast<PullableView>(shared_from_this());
    plat::ViewAnimation::beginAnimations(animationId);
    plat::ViewAnimation::setAnimationDuration(duration);
    plat::ViewAnimation::setAnimationCurve(plat::AnimationCurve::EaseOut);
    plat::ViewAnimation::setAnimationDelegate(weak);
    plat::ViewAnimation::setAnimationDidStop(
        plat::weakCall(weak, [](auto& self, const std::string& id, bool) { self.animationDidStop(id); }));
    setCenter(target);
    plat::ViewAnimation::commitAnimations();
    dragRecognizer_->setEnabled(false);
    tapRecognizer_->setEnabled(false);
}

void PullableView::setOpened(bool opened, bool animated) {
    // opened_ changes at once, before any animation ends.
    opened_ = opened;
    plat::Point target = opened ? openedCenter_ : closedCenter_;
    if (animated) {
        // The empty id falls into animationDidStop's last branch, which re-enables the recognisers
        // and tells the delegate.
        beginMove({}, animationDuration_, target);
        return;
    }
    setCenter(target);
    // An unanimated move tells the delegate immediately.
    tellDelegate();
}

void PullableView::dropDownAnimate() { setDropOpenWithDelta(5, animationDuration_, "shake1"); }

void PullableView::setDropOpenWithDelta(int delta, float animationDuration, const std::string& animationId) {
    opened_ = true;
    // The target is offset from the opened centre along y only.
    beginMove(animationId, animationDuration, {openedCenter_.x, openedCenter_.y + static_cast<float>(delta)});
}

void PullableView::animationDidStop(const std::string& animationId) {
    // Chain: shake1 ends 5 past the opened centre, shake2 goes 5 short, and shake3 lands on it in
    // half the duration.
    if (animationId == "shake1") {
        setDropOpenWithDelta(-5, animationDuration_, "shake2");
    } else if (animationId == "shake2") {
        setDropOpenWithDelta(0, animationDuration_ / 2, "shake3");
    } else {
        dragRecognizer_->setEnabled(true);
        // The tap recogniser comes back only if tap-toggling is on.
        tapRecognizer_->setEnabled(toggleOnTap_);
        tellDelegate();
    }
}

void PullableView::tellDelegate() {
    if (auto d = delegate_.lock()) d->pullableViewDidChangeState(*this, opened_);
}

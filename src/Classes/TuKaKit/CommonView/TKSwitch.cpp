/*
 * Draws the switch's state (isOn_) with two pieces: a track image and a knob button. A tap on the
 * control, or on the knob through its recogniser, goes to switchTouch, which flips the state
 * through setOn. A drag on the knob goes to touchMove, which moves the knob under the finger and
 * flips the state as the finger crosses the middle. Release goes to touchUp, which snaps the knob
 * to the nearer end and puts the recogniser back. refreshView then swaps the images for the
 * current state.
 */
#include "Classes/TuKaKit/CommonView/TKSwitch.h"

#include <algorithm>

#include "platform/foundation/WeakCall.h"
#include "platform/ui/ViewAnimation.h"

// Targets are wired here rather than in the constructor because they take the shared pointer s,
// which exists only once make_shared returns.
std::shared_ptr<TKSwitch> TKSwitch::create(const plat::Rect& frame) {
    auto s = std::make_shared<TKSwitch>(Passkey{}, frame);
    s->addTarget(s, &TKSwitch::switchTouch, plat::control::TouchUpInside);
    s->addSubview(s->barImageView_);
    s->handleButton_->addTarget(s, &TKSwitch::touchUp, plat::control::TouchUpInside | plat::control::TouchUpOutside);
    s->handleButton_->addTarget(s, &TKSwitch::touchMove,
                                plat::control::TouchDragInside | plat::control::TouchDragOutside);
    s->addSubview(s->handleButton_);
    // isOn_ starts false, so this loads the off images.
    s->refreshView();
    return s;
}

TKSwitch::TKSwitch(Passkey, const plat::Rect& frame)
    : plat::Control(Key{}, frame),
      barImageView_(plat::ImageView::create({4, 7, 61, 19})),
      handleButton_(plat::Button::create(plat::ButtonType::Custom, {kOffPosition, 0, 32, 32})) {}

// Mirrors the off end. With a width of 65 and a 32-wide knob, 65 - 32 + 4 = 37, so the knob
// overhangs the right edge by 4.
float TKSwitch::onPosition() const { return bounds().width() - handleButton_->frame().width() + 4; }

void TKSwitch::setIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    sendActionsForControlEvents(plat::control::ValueChanged);
}

void TKSwitch::addGesture() {
    // A second recogniser would toggle the switch twice per tap.
    removeGesture();
    // The recogniser reaches the switch through a weak_ptr, so it does not own the switch.
    std::weak_ptr<TKSwitch> weak = std::static_pointer_cast<TKSwitch>(shared_from_this());
    handleGesture_ = plat::TapGestureRecognizer::create(
        plat::weakCall(weak, [](auto& self, plat::GestureRecognizer&) { self.switchTouch(); }));
    handleButton_->addGestureRecognizer(handleGesture_);
}

void TKSwitch::removeGesture() {
    if (!handleGesture_) return;
    handleButton_->removeGestureRecognizer(handleGesture_.get());
    handleGesture_.reset();
}

void TKSwitch::setOn(bool on, bool animated) {
    // Setting the current state again sends no event and moves nothing.
    if (on == isOn_) return;
    setIsOn(on);
    if (!animated) {
        refreshHandlePosition();
        refreshView();
        return;
    }
    std::weak_ptr<TKSwitch> weak = std::static_pointer_cast<TKSwitch>(shared_from_this());
    plat::ViewAnimation::animate(
        0.1, [this] { refreshHandlePosition(); }, plat::weakCall(weak, [](auto& self, bool) { self.refreshView(); }));
}

void TKSwitch::refreshHandlePosition() {
    plat::Rect f = handleButton_->frame();
    f.origin.x = isOn_ ? onPosition() : kOffPosition;
    handleButton_->setFrame(f);
}

void TKSwitch::touchMove(plat::Control&, const plat::Event* event) {
    // While it is dragged the knob has no tap recogniser; touchUp adds one back.
    removeGesture();
    float x = 0;
    // Without a touch, x stays 0, which reads as off.
    if (event)
        if (auto t = event->anyTouch()) x = t->locationInView(this).x;
    float knob = handleButton_->frame().width(), width = bounds().width();
    // The knob centre is kept in range. With knob 32 and width 65 the range is [12, 53], so origin
    // x runs from -4 to 37, the two rest positions. std::max keeps the upper bound no lower than
    // the lower one on narrow bounds.
    float clamped = std::clamp(x, knob / 2 - 4, std::max(knob / 2 - 4, width - knob / 2 + 4));
    // The state follows the unclamped finger position, against half the width (32.5 for a width of
    // 65).
    bool on = x > width / 2;
    if (on != isOn_) {
        setIsOn(on);
        refreshView();
    }
    plat::Rect f = handleButton_->frame();
    f.origin.x = clamped - knob / 2;
    handleButton_->setFrame(f);
}

void TKSwitch::touchUp(plat::Control&) {
    addGesture();
    // Snaps by the knob centre. An origin of 10 gives a centre of 26, below 32.5, so the knob goes
    // to the off end.
    float target = handleButton_->center().x > bounds().width() / 2 ? onPosition() : kOffPosition;
    auto knob = handleButton_;
    plat::ViewAnimation::animate(0.1, [knob, target] {
        plat::Rect f = knob->frame();
        f.origin.x = target;
        knob->setFrame(f);
    });
}

void TKSwitch::refreshView() {
    auto knob = plat::Image::named(isOn_ ? "switch_on" : "switch_off");
    handleButton_->setBackgroundImage(knob, plat::control::Normal);
    handleButton_->setBackgroundImage(knob, plat::control::Highlighted);
    auto bar = barImageView_;
    auto track = plat::Image::named(isOn_ ? "switch_bar_on" : "switch_bar_off");
    // The track cross-dissolves over 0.3 s, while the knob image changes at once.
    plat::ViewAnimation::transition(bar, 0.3, plat::animation::TransitionCrossDissolve, [bar, track] {
        bar->setImage(track);
    });
}

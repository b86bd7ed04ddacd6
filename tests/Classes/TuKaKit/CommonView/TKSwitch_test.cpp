/*
 * Works the custom on/off switch through simulated taps and drags, reading the knob's x position,
 * the knob's background image and the track image after each step. Each case starts with a
 * laid-out 70 x 32 switch in a visible window. Every ValueChanged event is counted in changes, so
 * a check can tell a real toggle from a mere snap of the knob.
 */
#include "Classes/TuKaKit/CommonView/TKSwitch.h"

#include <gtest/gtest.h>

#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

class SwitchTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        sw = TKSwitch::create({100, 100, 70, 32});
        // Counts every ValueChanged the switch sends; the cases compare this count to tell toggles
        // from snaps and repeated states.
        sw->addAction([this](Control&, const Event*) { ++changes; }, control::ValueChanged);
        window->addSubview(sw);
        UiDriver::layout();
    }
    float knobX() const { return sw->handleButton()->frame().x(); }
    std::string knobImage() const { return UiDriver::imageName(sw->handleButton()->backgroundImage(control::Normal)); }
    std::string trackImage() const { return UiDriver::imageName(sw->barImageView()->image()); }

    std::shared_ptr<Window> window;
    std::shared_ptr<TKSwitch> sw;
    int changes = 0;
};

TEST_F(SwitchTest, TapOnTheTrackToggles) {
    EXPECT_FALSE(sw->isOn());
    // The knob overhangs the switch by 4 points on each side: off is x = -4, and on is 70 - 32 + 4
    // = 42.
    EXPECT_EQ(knobX(), -4);
    EXPECT_EQ(knobImage(), "switch_off");
    EXPECT_EQ(trackImage(), "switch_bar_off");

    // The point (55, 16) is on the track to the right of the knob, in the switch's own
    // coordinates.
    UiDriver::tap(UiDriver::screenPoint(*sw, {55, 16}));
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(knobX(), 42);  // 70 - 32 + 4, moving over 0.1 s
    EXPECT_EQ(ViewAnimation::recordsFor(sw->handleButton().get()).back().duration, 0.1);
    // The knob moves first. Only after its 0.1 s move does the track swap images, through a 0.3 s
    // cross-dissolve, and the knob take its on image.
    EXPECT_EQ(trackImage(), "switch_bar_off");  // the track changes afterwards
    UiDriver::advance(0.1);
    EXPECT_EQ(trackImage(), "switch_bar_on");
    EXPECT_EQ(knobImage(), "switch_on");
    bool crossFaded = false;
    for (auto& r : ViewAnimation::recordsFor(sw->barImageView().get()))
        if (r.property == "transition" && r.duration == 0.3 && (r.options & animation::TransitionCrossDissolve))
            crossFaded = true;
    EXPECT_TRUE(crossFaded);

    // Setting the state the switch already has sends nothing. Setting a new state sends one event
    // even without animation, and then the knob and track land at once.
    sw->setOn(true, true);  // the same state: no event
    sw->setOn(false, false);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(knobX(), -4);
    EXPECT_EQ(trackImage(), "switch_bar_off");
}

TEST_F(SwitchTest, DraggingTheKnobSwitchesAtTheMiddleOnceAndReleaseSnaps) {
    // Finger positions in the switch: from the knob past the middle (35) and beyond the end.
    std::vector<Point> path{{12, 16}, {25, 16}, {34, 16}, {36, 16}, {50, 16}, {90, 16}};
    // The last argument leaves the finger down at the final point, so the moves and release that
    // follow can be checked.
    UiDriver::drag(*sw, path, false);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(knobX(), 42);  // held at the end of the track
    // Dragging past the left end flips the switch off, which is the second event, and clamps the
    // knob at -4.
    UiDriver::touchMove(UiDriver::screenPoint(*sw, {-30, 16}));
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(knobX(), -4);
    UiDriver::touchMove(UiDriver::screenPoint(*sw, {40, 16}));
    EXPECT_EQ(changes, 3);
    // The knob follows the finger: finger x 40 minus half the 32-point knob gives 24. Crossing the
    // middle at 35 on the way counts as a third change.
    EXPECT_FLOAT_EQ(knobX(), 24);
    // The release is at x = 40, right of the middle, so the knob snaps to the on end.
    UiDriver::touchUp(UiDriver::screenPoint(*sw, {40, 16}));
    EXPECT_EQ(knobX(), 42);  // snapped to its side without another event
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(sw->isOn());
}

TEST_F(SwitchTest, TheKnobTogglesOnTapOnlyAfterItsFirstRelease) {
    // The first tap on the knob only snaps it. The gesture that toggles on a tap is attached after
    // that first release, which is why the second tap toggles.
    UiDriver::tap(*sw->handleButton());
    EXPECT_FALSE(sw->isOn());  // only snapped
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(sw->handleGesture());
    UiDriver::tap(*sw->handleButton());
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 1);
    UiDriver::advance(0.2);
    UiDriver::tap(*sw->handleButton());
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(changes, 2);
    // Repeated taps add no recognizers: exactly one stays on the knob.
    EXPECT_EQ(sw->handleButton()->gestureRecognizers().size(), 1u);
}

}  // namespace

/*
 * Drives a PullableView through synthetic drags and taps in a fresh key window. The tests check
 * where its centre lands, which end it reports as opened, and when its delegate is told. They also
 * check when its recognisers are switched off around an animation. Each test starts at the closed
 * centre with a listener that records every opened flag.
 */
#include "Classes/TuKaKit/CommonView/PullableView.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// Keeps the reported opened flags in order, so a test checks both how many notifications came and
// their values.
class PullListener : public PullableViewDelegate {
public:
    void pullableViewDidChangeState(PullableView&, bool opened) override { states.push_back(opened); }
    std::vector<bool> states;
};

class PullableTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        // The panel is 200 tall, so a closed centre at y -60 spans -160 to 40. That leaves the
        // bottom 40 points on screen, which is the handle frame checked first.
        panel = PullableView::create({0, 0, 320, 200});
        panel->setClosedCenter({160, -60});  // 40-pt handle showing
        panel->setOpenedCenter({160, 100});
        panel->setCenter(panel->closedCenter());
        panel->setDelegate(listener);
        window->addSubview(panel);
        UiDriver::layout();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<PullableView> panel;
    std::shared_ptr<PullListener> listener = std::make_shared<PullListener>();
};

TEST_F(PullableTest, DragsStopAtTheEndsAndSettleByTheVelocity) {
    EXPECT_EQ(panel->handleView()->frame(), (Rect{0, 160, 320, 40}));
    struct Case {
        std::vector<Point> translations;
        Point velocity;
        float centreDuringDrag;  // after the last translation
        bool opened;
    };
    // Each translation is added to the closed y -60 and held between -60 and 100: 50 gives -10,
    // 400 stops at 100, -100 stops at -60. On release, zero speed picks the larger y and a
    // negative speed the smaller.
    const Case cases[] = {
        {{{0, 50}}, {0, 0}, -10, true},                   // no speed: to the larger y
        {{{0, 50}}, {0, -300}, -10, false},               // up: back to the smaller y
        {{{0, 400}}, {0, 10}, 100, true},                 // past the end: held there
        {{{0, -100}}, {0, -1}, -60, false},               // above the closed end
    };
    for (const Case& k : cases) {
        // An unanimated reset puts every case at y -60; clearing states afterwards drops whatever
        // the reset itself reported.
        panel->setOpened(false, false);
        listener->states.clear();
        auto& pan = *panel->dragRecognizer();
        // Zeroing before Began measures this drag from its own start, not from the previous case's
        // last translation.
        pan.setTranslation({0, 0}, nullptr);
        pan.setState(GestureRecognizer::State::Began);
        for (auto t : k.translations) {
            pan.setTranslation(t, window.get());
            pan.setState(GestureRecognizer::State::Changed);
        }
        EXPECT_FLOAT_EQ(panel->center().y, k.centreDuringDrag) << k.translations.back().y;
        pan.setVelocity(k.velocity);
        pan.setState(GestureRecognizer::State::Ended);
        pan.reset();
        EXPECT_EQ(panel->opened(), k.opened);
        EXPECT_TRUE(listener->states.empty());  // told when it has settled
        // While the settle animation runs, the drag recogniser is off and nothing is reported;
        // both change only after the 0.201 s advance.
        EXPECT_FALSE(panel->dragRecognizer()->isEnabled());
        UiDriver::advance(0.201);
        EXPECT_EQ(listener->states, std::vector<bool>{k.opened});
        EXPECT_EQ(panel->center(), k.opened ? panel->openedCenter() : panel->closedCenter());
        EXPECT_TRUE(panel->dragRecognizer()->isEnabled());
    }
}

// Moves of 200 and 400 both overshoot the opened end. A move back of 20 lowers the held centre at
// once from 100 to 80, without first undoing the overshoot.
TEST_F(PullableTest, ADragPastTheEndComesBackAtOnce) {
    Point start = UiDriver::screenCenter(*panel->handleView());
    UiDriver::touchDown(start);
    UiDriver::touchMove({start.x, start.y + 200});
    UiDriver::touchMove({start.x, start.y + 400});
    EXPECT_FLOAT_EQ(panel->center().y, 100);  // held at the opened end
    UiDriver::touchMove({start.x, start.y + 380});
    EXPECT_FLOAT_EQ(panel->center().y, 80);  // 20 back moves 20 back
    UiDriver::touchUp({start.x, start.y + 380}, Point{0, 50});
    UiDriver::advance(0.201);
    EXPECT_TRUE(panel->opened());
}

// The centre, sampled at 0.201 s steps, reads 105, then 95, then 100, a bounce around the opened y
// 100. The delegate hears only after the last step.
TEST_F(PullableTest, TapOpensWithABounceAndTellsOnce) {
    UiDriver::tap(*panel->handleView());
    EXPECT_TRUE(panel->opened());
    std::vector<float> ys;
    ys.push_back(panel->center().y);
    EXPECT_FALSE(panel->tapRecognizer()->isEnabled());
    UiDriver::advance(0.201);
    ys.push_back(panel->center().y);
    UiDriver::advance(0.201);
    ys.push_back(panel->center().y);
    EXPECT_TRUE(listener->states.empty());
    UiDriver::advance(0.101);
    EXPECT_EQ(ys, (std::vector<float>{105, 95, 100}));
    EXPECT_EQ(listener->states, std::vector<bool>{true});
    EXPECT_TRUE(panel->tapRecognizer()->isEnabled());

    // A tap on the open panel closes it.
    UiDriver::tap(*panel->handleView());
    UiDriver::advance(0.201);
    EXPECT_EQ(panel->center(), panel->closedCenter());
    EXPECT_EQ(listener->states, (std::vector<bool>{true, false}));
}

// With toggleOnTap off, a tap changes nothing. An animated setOpened leaves the tap recogniser off
// afterwards, while an unanimated one reports at once.
TEST_F(PullableTest, TapsOffAndUnanimatedChanges) {
    panel->setToggleOnTap(false);
    UiDriver::tap(*panel->handleView());
    UiDriver::advance(1);
    EXPECT_FALSE(panel->opened());
    EXPECT_TRUE(listener->states.empty());

    panel->setOpened(true, true);
    UiDriver::advance(0.201);
    EXPECT_FALSE(panel->tapRecognizer()->isEnabled());  // stays off after the animation
    panel->dragRecognizer()->setEnabled(false);
    panel->setOpened(false, false);  // told at once; recognisers left as they were
    EXPECT_EQ(listener->states, (std::vector<bool>{true, false}));
    EXPECT_FALSE(panel->dragRecognizer()->isEnabled());

    // Equal centres: treated as vertical, both ends the same point.
    panel->setOpenedCenter(panel->closedCenter());
    panel->dragRecognizer()->setEnabled(true);
    // drivePan sends translation (30, 40) with zero velocity; since both ends are one point, the
    // centre can only return to it.
    UiDriver::drivePan(*panel->dragRecognizer(), {{30, 40}}, {0, 0});
    EXPECT_EQ(panel->center(), panel->closedCenter());
    EXPECT_TRUE(panel->opened());  // the target equals the opened centre
}

}  // namespace

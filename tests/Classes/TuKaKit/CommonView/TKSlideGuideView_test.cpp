/*
 * Runs the slide guide's animation on a virtual clock and checks where its image views stand at
 * each moment of one cycle. It then checks that the repeating loop stops, and the view is
 * released, once the view leaves its window. Before each case the fixture puts a fresh guide into
 * a visible key window. UiDriver::advance moves time forward so the queued animation steps run.
 */
#include "Classes/TuKaKit/CommonView/TKSlideGuideView.h"

#include <gtest/gtest.h>

#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

class SlideGuideTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        guide = TKSlideGuideView::create({0, 96, 250, 172});
        window->addSubview(guide);
    }
    // Compares images by asset name through UiDriver, so these checks depend on names rather than
    // pixels.
    std::string homeImage() const { return UiDriver::imageName(guide->homeImageView()->image()); }
    std::shared_ptr<Window> window;
    std::shared_ptr<TKSlideGuideView> guide;
};

TEST_F(SlideGuideTest, OneCycleAndTheNext) {
    EXPECT_EQ(guide->workImageView()->frame(), (Rect{164, 32, 40, 40}));
    Point button = guide->callTaxiImageView()->center();
    EXPECT_EQ(guide->pointImageView()->center(), button);
    // At rest the dot sits on the button at a fifth of its size; transform.a is the x scale of the
    // affine transform.
    EXPECT_FLOAT_EQ(guide->pointImageView()->transform().a, 0.2f);

    guide->startAnimate();
    EXPECT_EQ(UiDriver::imageName(guide->callTaxiImageView()->image()), "slide_guide_button_pressed");
    EXPECT_FLOAT_EQ(guide->handImageView()->alpha(), 1);
    UiDriver::advance(0.5);  // the dot sets off for the home icon
    EXPECT_EQ(guide->pointImageView()->center(), guide->homeImageView()->center());
    EXPECT_EQ(homeImage(), "slide_guide_home");
    UiDriver::advance(0.3);  // t = 0.8: the home icon lights up and grows
    EXPECT_EQ(homeImage(), "slide_guide_home_pressed");
    EXPECT_FLOAT_EQ(guide->homeImageView()->transform().a, 1.3f);
    UiDriver::advance(1.5);  // t = 2.3: hand and dot fade
    EXPECT_FLOAT_EQ(guide->handImageView()->alpha(), 0);
    UiDriver::advance(0.3);  // t = 2.6: back to rest
    EXPECT_EQ(homeImage(), "slide_guide_home");
    EXPECT_EQ(UiDriver::imageName(guide->callTaxiImageView()->image()), "slide_guide_button_normal");
    // At 2.6 s everything is at rest. By 3.1 s a new cycle has put the dot back on the button and
    // shown the hand again, so the loop repeats rather than ending after one pass.
    UiDriver::advance(0.5);  // t = 3.1: the next cycle has begun
    EXPECT_EQ(guide->pointImageView()->center(), button);
    EXPECT_FLOAT_EQ(guide->handImageView()->alpha(), 1);
    EXPECT_EQ(UiDriver::imageName(guide->workImageView()->image()), "slide_guide_work");
    // Any animation record on the work icon fails the case and names the animated property,
    // because that icon must stay still for the whole cycle.
    for (auto& r : ViewAnimation::recordsFor(guide->workImageView().get())) ADD_FAILURE() << r.property;
}

TEST_F(SlideGuideTest, TheLoopEndsOnceTheViewHasLeftItsWindow) {
    guide->startAnimate();
    UiDriver::advance(10);
    // Ten seconds in, the loop still has a step queued on the main run loop.
    EXPECT_GT(RunLoop::main().pendingCount(), 0u);
    guide->removeFromSuperview();
    // Once it is out of its window, the view lets its queued step run out without queueing
    // another, so four seconds later nothing is pending.
    UiDriver::advance(4);
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
    std::weak_ptr<TKSlideGuideView> weak = guide;
    guide.reset();
    // An expired weak pointer shows that no queued step still holds the view after the fixture
    // drops its reference.
    EXPECT_TRUE(weak.expired());
}

}  // namespace

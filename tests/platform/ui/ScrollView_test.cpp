/*
 * Drives a scroll view through simulated drags, flicks, paging, edge pulls and animated offset
 * changes, and checks three things: the order of delegate callbacks, the dragging and decelerating
 * flags, and whether the main run loop reports tracking. Each test gets a fresh key window with a
 * 320-by-400 scroll view at y 64 over 2000 points of content, and a Recorder as its delegate.
 * UiDriver moves the touches and advances simulated time. Recorder folds consecutive did-scroll
 * calls into one "scroll" entry, so expected sequences don't depend on how many frames a motion
 * takes.
 */
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// Records the delegate calls; runs of did-scroll count as one entry.
class Recorder : public ScrollViewDelegate {
public:
    std::vector<std::string> calls;
    std::vector<bool> draggingWhileScrolling;
    // Logs the dragging flag on every call, including those folded into an existing scroll entry,
    // so a test can check the phase of each individual scroll event.
    void scrollViewDidScroll(ScrollView& s) override {
        draggingWhileScrolling.push_back(s.isDragging());
        if (calls.empty() || calls.back() != "scroll") calls.push_back("scroll");
    }
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "endDragging:decelerate" : "endDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("endDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls.push_back("endAnimation"); }
};

using Calls = std::vector<std::string>;

}  // namespace

class ScrollViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        scroll = ScrollView::create({0, 64, 320, 400});
        scroll->setContentSize({320, 2000});
        // The fixture's shared_ptr keeps the recorder alive for as long as the scroll view may
        // call it.
        scroll->setDelegate(recorder);
        window->addSubview(scroll);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ScrollViewTest, DragReleasedAtRestEndsWithoutDeceleration) {
    // Dragging up by 100 with no release velocity moves the offset from 0 to 100, and the release
    // reports decelerate as false.
    UiDriver::dragScrollView(*scroll, {0, -100});
    EXPECT_EQ(recorder->calls, (Calls{"willBeginDragging", "scroll", "endDragging"}));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_FALSE(RunLoop::main().isTracking());
    for (bool dragging : recorder->draggingWhileScrolling) EXPECT_TRUE(dragging);
}

TEST_F(ScrollViewTest, FlickDeceleratesInThePlatformsOrder) {
    // This is the same 100-point drag, but released with a velocity of -800. End-dragging now
    // reports decelerate, will-begin-decelerating follows, and tracking stays on through the
    // deceleration.
    UiDriver::dragScrollView(*scroll, {0, -100}, {0, -800});
    EXPECT_EQ(recorder->calls,
              (Calls{"willBeginDragging", "scroll", "endDragging:decelerate", "willBeginDecelerating"}));
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_TRUE(RunLoop::main().isTracking());
    // Cleared so the check below sees only the scrolls from the deceleration, where isDragging
    // must be false.
    recorder->draggingWhileScrolling.clear();

    // The scroll entry expected after willBeginDecelerating is a new one, because the entry before
    // it is no longer "scroll".
    UiDriver::advance(10);
    EXPECT_EQ(recorder->calls, (Calls{"willBeginDragging", "scroll", "endDragging:decelerate", "willBeginDecelerating",
                                      "scroll", "endDecelerating"}));
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_FALSE(RunLoop::main().isTracking());
    // The content ran on past the release point and came to rest inside the content.
    EXPECT_GT(scroll->contentOffset().y, 300);
    // Above 300 means the flick carried the content at least 200 past its release point at 100.
    EXPECT_LE(scroll->contentOffset().y, scroll->maxContentOffset().y);
    ASSERT_FALSE(recorder->draggingWhileScrolling.empty());
    for (bool dragging : recorder->draggingWhileScrolling) EXPECT_FALSE(dragging);
}

TEST_F(ScrollViewTest, DefaultModeTimersWaitWhileDraggingAndDecelerating) {
    int defaultFired = 0, commonFired = 0;
    // There is one repeating 0.1 s timer per mode. During a held drag only the common-mode timer
    // runs, so one second gives it about ten firings, at least 9, and the default one none.
    RunLoop::main().schedule(
        0.1, true, [&] { ++defaultFired; }, RunLoopMode::Default);
    RunLoop::main().schedule(
        0.1, true, [&] { ++commonFired; }, RunLoopMode::Common);

    Point start = UiDriver::screenCenter(*scroll);
    // With lift false the finger stays down after four steps, so the view remains dragging while
    // time advances.
    UiDriver::dragScrollView(*scroll, {0, -100}, {0, 0}, 4, /*lift=*/false);
    UiDriver::advance(1);
    EXPECT_EQ(defaultFired, 0);
    EXPECT_GE(commonFired, 9);

    // touchUp needs the finger's current screen point, which is the start point moved by the drag.
    UiDriver::touchUp(start + Point{0, -100}, Point{0, -800});  // released with a flick
    ASSERT_TRUE(scroll->isDecelerating());
    UiDriver::advance(1);
    EXPECT_EQ(defaultFired, 0);

    UiDriver::advance(10);  // the content comes to rest; the waiting timer fires again
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_GT(defaultFired, 0);
}

// Pages are 320 wide over 960 of content, so offsets settle on 0, 320 or 640. A slow -100 drag
// returns to page 0, while -200 reaches page 1. A short -60 drag with -600 velocity still
// advances, and a +60 flick from page 1 goes back to page 0.
TEST_F(ScrollViewTest, PagingSettlesOnAPage) {
    struct Case {
        float drag, velocity, page;
    };
    for (Case c : {Case{-100, 0, 0}, Case{-200, 0, 1}, Case{-60, -600, 1}, Case{60, 600, 0}}) {
        SCOPED_TRACE(c.drag);
        // Reset on each pass because the previous case left the offset on some page.
        scroll->setContentSize({960, 400});
        scroll->setPagingEnabled(true);
        scroll->setContentOffset({0, 0});
        // Positive drags start from page 1 so there is a page to go back to.
        if (c.drag > 0) scroll->setContentOffset({320, 0});
        UiDriver::dragScrollView(*scroll, {c.drag, 0}, {c.velocity, 0});
        UiDriver::advance(1);
        EXPECT_EQ(scroll->contentOffset(), (Point{c.page * 320, 0}));
        EXPECT_FALSE(scroll->isDecelerating());
    }
}

TEST_F(ScrollViewTest, PastTheEdgeItSpringsBackOnlyWhenBouncing) {
    Point start = UiDriver::screenCenter(*scroll);
    UiDriver::dragScrollView(*scroll, {0, 80}, {}, 4, false);
    // With bounces on, the drag moves the content one to one past the top edge.
    EXPECT_EQ(scroll->contentOffset().y, -80);  // pulled past the top
    // A release with zero velocity past the edge still starts decelerating; that is how the spring
    // back to 0 is reported.
    UiDriver::touchUp(start + Point{0, 80}, Point{0, 0});
    EXPECT_EQ(recorder->calls.back(), "willBeginDecelerating");
    UiDriver::advance(1);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(recorder->calls.back(), "endDecelerating");

    recorder->calls.clear();
    scroll->setBounces(false);
    // With bounces off, the same pull is held at 0, so no did-scroll is sent and the release has
    // nothing to decelerate.
    UiDriver::dragScrollView(*scroll, {0, 80});
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(recorder->calls, (Calls{"willBeginDragging", "endDragging"}));  // it never moved

    scroll->setScrollEnabled(false);
    // With scrolling disabled, even a drag into the content leaves the offset at 0.
    UiDriver::dragScrollView(*scroll, {0, -100});
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, SetContentOffsetReportsScrollingAndTheEndOfItsAnimation) {
    // A non-animated set sends did-scroll at once, and only when the value actually changes.
    scroll->setContentOffset({0, 50});
    EXPECT_EQ(recorder->calls, (Calls{"scroll"}));
    scroll->setContentOffset({0, 50});  // no change, no call
    EXPECT_EQ(recorder->calls.size(), 1u);

    recorder->calls.clear();
    // For an animated set, after 0.1 s the offset is partway to 300 and by 0.4 s it has arrived.
    // The per-frame scrolls fold into one entry followed by endAnimation, and tracking is off
    // afterwards.
    scroll->setContentOffset({0, 300}, true);
    UiDriver::advance(0.1);
    EXPECT_GT(scroll->contentOffset().y, 50);
    EXPECT_LT(scroll->contentOffset().y, 300);
    UiDriver::advance(0.3);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
    EXPECT_EQ(recorder->calls, (Calls{"scroll", "endAnimation"}));
    EXPECT_FALSE(RunLoop::main().isTracking());
}

// An endless carousel moves its content back by a page from did-scroll once the next page is
// reached; the paging motion goes on from there and still ends with did-end-decelerating.
TEST_F(ScrollViewTest, RecentringDuringTheMotionKeepsItGoing) {
    // Adds recentring to the recording: once x reaches 640 it jumps back one page width. The
    // setContentOffset inside did-scroll sends another did-scroll, but the new x is under 640, so
    // it does not recentre again.
    class Carousel : public Recorder {
    public:
        int recentred = 0;
        void scrollViewDidScroll(ScrollView& s) override {
            Recorder::scrollViewDidScroll(s);
            if (s.contentOffset().x >= 640) {
                ++recentred;
                s.setContentOffset({s.contentOffset().x - 320, 0});
            }
        }
    };
    auto carousel = std::make_shared<Carousel>();
    scroll->setDelegate(carousel);
    scroll->setContentSize({960, 400});
    scroll->setPagingEnabled(true);
    // Starting on the middle page, a -250 drag heads for 640. Recentring there brings the resting
    // offset back to 320, and the recentring happens exactly once.
    scroll->setContentOffset({320, 0});
    UiDriver::dragScrollView(*scroll, {-250, 0});
    EXPECT_EQ(carousel->calls.back(), "willBeginDecelerating");
    UiDriver::advance(1);
    EXPECT_EQ(carousel->recentred, 1);
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
    EXPECT_EQ(carousel->calls.back(), "endDecelerating");
    EXPECT_FALSE(RunLoop::main().isTracking());
}

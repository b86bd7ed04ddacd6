/*
 * Checks the side-menu container's drags, animations, taps and content swaps by driving a pan
 * recogniser by hand and reading the content view's x, 273 when the sidebar is showing and 0 when
 * it is not. Each test starts from the fixture's window, which has the reveal controller as its
 * root, a sidebar and a content controller, and the pan aimed at the controller's own drag
 * handler. Every announcement that the showing state changed is collected in order, so a test can
 * check both what happened and whether it was announced.
 */
#include "app/GHRevealViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

class RevealTest : public tuka::test::UiTest {
protected:
    // Both child controllers are set before the window takes the reveal controller as its root, so
    // the first layout already has the content in place.
    void SetUp() override {
        UiTest::SetUp();
        reveal = GHRevealViewController::create();
        sidebar = std::make_shared<plat::ViewController>();
        content = std::make_shared<plat::ViewController>();
        reveal->setSidebarViewController(sidebar);
        reveal->setContentViewController(content);
        window = plat::Window::create();
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        // The pan sits on the content controller's view but calls the reveal controller's handler,
        // so a drag anywhere over the content moves the content view.
        pan = plat::PanGestureRecognizer::create(reveal, &GHRevealViewController::dragContentView);
        content->view()->addGestureRecognizer(pan);
        // Each announcement carries the new showing state as a bool; tests clear this list before
        // the step they check.
        observer = plat::NotificationCenter::defaultCenter().addObserver(
            GHRevealViewController::kShowChanged,
            [this](const plat::Notification& n) { posted.push_back(n.object.get<bool>()); });
    }
    float contentX() const { return reveal->contentView()->frame().x(); }

    std::shared_ptr<GHRevealViewController> reveal;
    std::shared_ptr<plat::ViewController> sidebar, content;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::PanGestureRecognizer> pan;
    plat::ObserverToken observer;
    std::vector<bool> posted;
};

// The cases pin the threshold at half of 273, which is 136.5: that exact distance stays closed and
// 137 opens. A flick of 1200 or more decides against the distance, while -900 is too slow and the
// 200 dragged still opens. From open, a short drag either way without a flick closes.
TEST_F(RevealTest, DragEndsDecideByThresholdOrFlick) {
    struct Case {
        const char* name;
        bool startOpen;
        float translation;
        float velocity;
        bool endsOpen;
    };
    const Case cases[] = {
        {"closed, exactly half way stays closed", false, 136.5f, 0, false},
        {"closed, just past half way opens", false, 137, 0, true},
        {"closed, short flick right opens", false, 20, 1500, true},
        {"closed, long drag flicked left closes", false, 250, -1500, false},
        {"closed, slow flick under the speed decides by distance", false, 200, -900, true},
        {"open, short drag right closes", true, 30, 0, false},
        {"open, short drag left closes", true, -40, 0, false},
        {"open, flick right keeps it open", true, -200, 1200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Duration 0 sets the start state at once, and any announcement it makes is cleared on the
        // next line.
        reveal->toggleSidebar(c.startOpen, 0);
        posted.clear();
        // One step to the given translation, then the finger lifts with the given velocity, which
        // is where the decision is made.
        UiDriver::drivePan(*pan, {{c.translation, 0}}, {c.velocity, 0});
        EXPECT_EQ(reveal->isSidebarShowing(), c.endsOpen);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0], c.endsOpen);
        // A quarter second lets the settle animation reach its end position.
        UiDriver::advance(0.25);
        EXPECT_FLOAT_EQ(contentX(), c.endsOpen ? 273.0f : 0.0f);
    }
}

TEST_F(RevealTest, DragFollowsTheFingerAndPinsAtTheEnds) {
    reveal->toggleSidebar(true, 0);
    // Translation 100 to the left from open gives 273 - 100 = 173: the view follows the finger one
    // to one.
    pan->setTranslation({0, 0}, nullptr);
    pan->setState(plat::GestureRecognizer::State::Began);
    pan->setTranslation({-100, 0}, pan->view().get());
    pan->setState(plat::GestureRecognizer::State::Changed);
    EXPECT_FLOAT_EQ(contentX(), 173);
    EXPECT_TRUE(reveal->isSidebarShowing());
    // Past the whole width to the left: pinned at 0 and marked closed before the finger lifts.
    pan->setTranslation({-300, 0}, pan->view().get());
    pan->setState(plat::GestureRecognizer::State::Changed);
    EXPECT_FLOAT_EQ(contentX(), 0);
    EXPECT_FALSE(reveal->isSidebarShowing());
    pan->setState(plat::GestureRecognizer::State::Cancelled);
    pan->reset();

    // From closed, 400 to the right pins at 273 rather than 400, and the state flips to showing
    // while the drag is still under way.
    reveal->toggleSidebar(false, 0);
    pan->setState(plat::GestureRecognizer::State::Began);
    pan->setTranslation({400, 0}, pan->view().get());
    pan->setState(plat::GestureRecognizer::State::Changed);
    EXPECT_FLOAT_EQ(contentX(), 273);
    EXPECT_TRUE(reveal->isSidebarShowing());
}

TEST_F(RevealTest, AnimationsNotifyAtTheStartAndCompleteAfterTheDuration) {
    bool done = false;
    reveal->toggleSidebar(true, 0.25, [&](bool finished) { done = finished; });
    // The form with a completion block moves the view without posting the change.
    EXPECT_TRUE(posted.empty());  // only the two-argument form announces
    EXPECT_FALSE(done);
    UiDriver::advance(0.25);
    EXPECT_TRUE(done);

    reveal->toggleSidebar(false, 0.25);
    ASSERT_EQ(posted, std::vector<bool>{false});
    EXPECT_FALSE(reveal->isSidebarShowing());

    // Duration 0: moves at once, still announces.
    reveal->toggleSidebar(true, 0);
    EXPECT_FLOAT_EQ(contentX(), 273);
    EXPECT_EQ(posted, (std::vector<bool>{false, true}));

    // The slide-in from the right edge starts at x 320 and announces nothing.
    posted.clear();
    bool slid = false;
    // This variant starts the content at x 320, off the right edge, and slides it to its target
    // without announcing anything.
    reveal->toggleSidebar320(false, 0.25, [&](bool) { slid = true; });
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(slid);
    UiDriver::advance(0.25);
    EXPECT_TRUE(slid);
    EXPECT_FLOAT_EQ(contentX(), 0);
}

TEST_F(RevealTest, TapOnOpenContentCloses) {
    reveal->toggleSidebar(true, 0);
    posted.clear();
    UiDriver::layout();
    // (20, 300) lies inside the content view, which is shifted right by 273 while the sidebar
    // shows.
    UiDriver::tap(UiDriver::screenPoint(*reveal->contentView(), {20, 300}));
    EXPECT_FALSE(reveal->isSidebarShowing());
    EXPECT_EQ(posted, std::vector<bool>{false});
    UiDriver::advance(0.25);
    EXPECT_FLOAT_EQ(contentX(), 0);
    EXPECT_TRUE(reveal->contentView()->gestureRecognizers().empty());  // the tap recogniser is detached
}

TEST_F(RevealTest, ContentSwapBlocksTouchesUntilDone) {
    auto other = std::make_shared<plat::ViewController>();
    // Setting the controller already shown changes nothing and leaves touches enabled.
    reveal->setContentViewController(content);  // the same again: nothing
    EXPECT_TRUE(reveal->view()->isUserInteractionEnabled());

    reveal->setContentViewController(other);
    // Touches stay off until the swap finishes on the run loop, while the new controller is
    // reported at once.
    EXPECT_FALSE(reveal->view()->isUserInteractionEnabled());
    EXPECT_EQ(reveal->contentViewController(), other);
    UiDriver::runUntilIdle();
    EXPECT_TRUE(reveal->view()->isUserInteractionEnabled());
    EXPECT_TRUE(other->view()->isDescendantOf(reveal->contentView().get()));
    EXPECT_FALSE(content->view()->superview());
    EXPECT_EQ(content->parentViewController(), nullptr);
    EXPECT_EQ(other->parentViewController(), reveal);
}

// Switches asked for before the last one completed: the screen ends on the last one asked for,
// its view shown, the others gone.
TEST_F(RevealTest, SwitchesWithinOneTurnEndOnTheLastOneAskedFor) {
    auto b = std::make_shared<plat::ViewController>();
    auto c = std::make_shared<plat::ViewController>();
    const struct {
        const char* what;
        std::vector<std::shared_ptr<plat::ViewController>> asked;
    } cases[] = {
        {"there and back", {b, content}},
        {"two onwards", {b, c}},
        {"back and there again", {b, content, b}},
        {"three", {c, b, content}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // All the sets in a case happen before the run loop turns, so the earlier swaps are still
        // pending when the later ones are asked for.
        for (const auto& next : k.asked) reveal->setContentViewController(next);
        EXPECT_EQ(reveal->contentViewController(), k.asked.back());
        UiDriver::runUntilIdle();
        const auto shown = k.asked.back();
        EXPECT_EQ(reveal->contentViewController(), shown);
        EXPECT_EQ(shown->view()->superview().get(), reveal->contentView().get());
        // Exactly one subview means that no view from an earlier, superseded swap is left behind.
        EXPECT_EQ(reveal->contentView()->subviews().size(), 1u);
        EXPECT_EQ(shown->parentViewController(), reveal);
        for (const auto& vc : {content, b, c}) {
            if (vc != shown) {
                EXPECT_EQ(vc->parentViewController(), nullptr);
            }
        }
        EXPECT_TRUE(reveal->view()->isUserInteractionEnabled());
    }
}

}  // namespace

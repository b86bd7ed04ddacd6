/*
 * Checks View's tree operations, coordinate conversion, autoresizing, deferred layout and hit
 * testing, plus the main-thread check on mutators. The helpers `tags` and `tagged` build views
 * marked with tags and read a subview order back to front. CountingView counts its layoutSubviews
 * calls and can mark other views during a pass. The ViewLayout tests drive passes through
 * RunLoop::main().runUntilIdle() and layoutIfNeeded(). The HitTest tests query a key window.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiTest;

namespace {
// Returns the tags of v's subviews from back to front, so an ordering can be compared as a vector.
std::vector<int> tags(const View& v) {
    std::vector<int> out;
    for (auto& s : v.subviews()) out.push_back(s->tag());
    return out;
}
ViewPtr tagged(int tag, Rect frame = {}) {
    auto v = View::create(frame);
    v->setTag(tag);
    return v;
}
}  // namespace

TEST(View, SubviewOrderOperations) {
    auto root = View::create({0, 0, 100, 100});
    auto a = tagged(1), b = tagged(2), c = tagged(3), d = tagged(4);
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 0);
    // Index 0 is the back, so c goes behind a and b.
    EXPECT_EQ(tags(*root), (std::vector<int>{3, 1, 2}));
    root->insertSubviewAbove(d, c.get());
    EXPECT_EQ(tags(*root), (std::vector<int>{3, 4, 1, 2}));
    root->insertSubviewBelow(b, c.get());  // moves within the same superview
    // b is taken from the front and put just below c: {3, 4, 1, 2} without b becomes {3, 4, 1},
    // then b is inserted before 3.
    EXPECT_EQ(tags(*root), (std::vector<int>{2, 3, 4, 1}));
    root->bringSubviewToFront(b.get());
    root->sendSubviewToBack(a.get());
    // b to the front gives {3, 4, 1, 2}; a to the back then gives {1, 3, 4, 2}.
    EXPECT_EQ(tags(*root), (std::vector<int>{1, 3, 4, 2}));
    // Swaps the back and front views, 1 and 2.
    root->exchangeSubviews(0, 3);
    EXPECT_EQ(tags(*root), (std::vector<int>{2, 3, 4, 1}));
    root->addSubview(d);  // adding again brings it to the front
    EXPECT_EQ(tags(*root), (std::vector<int>{2, 3, 1, 4}));
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_EQ(tags(*root), (std::vector<int>{2, 1, 4}));
    // Moving a view to another superview takes it out of the first.
    auto other = View::create();
    other->addSubview(a);
    EXPECT_EQ(tags(*root), (std::vector<int>{2, 4}));
    EXPECT_EQ(a->superview(), other);
    // A view cannot become its own ancestor.
    a->addSubview(other);
    EXPECT_EQ(other->superview(), nullptr);
}

TEST(View, ViewWithTagSearchesDepthFirstFromItself) {
    auto root = tagged(7);
    auto a = tagged(1), a1 = tagged(5), b = tagged(5);
    root->addSubview(a);
    a->addSubview(a1);
    root->addSubview(b);
    EXPECT_EQ(root->viewWithTag(7), root);
    // The root matches itself first. a's subtree is searched before its sibling b, so a1 wins
    // although b is also tagged 5.
    EXPECT_EQ(root->viewWithTag(5), a1);
    EXPECT_EQ(root->viewWithTag(9), nullptr);
}

TEST(View, ConvertsPointsThroughTransformsAndWindows) {
    auto window = Window::create(Rect{0, 0, 320, 568});
    auto parent = View::create({100, 100, 100, 100});
    auto child = View::create({10, 20, 40, 40});
    window->addSubview(parent);
    parent->addSubview(child);
    // nullptr means window coordinates: the child at (10, 20) inside the parent at (100, 100)
    // gives (110, 120).
    EXPECT_EQ(child->convertPointTo({0, 0}, nullptr), (Point{110, 120}));
    EXPECT_EQ(child->convertPointTo({0, 0}, parent.get()), (Point{10, 20}));
    EXPECT_EQ(parent->convertPointFrom({110, 120}, nullptr), (Point{10, 20}));
    EXPECT_EQ(child->convertRectTo(child->bounds(), nullptr), (Rect{110, 120, 40, 40}));
    // A bounds origin shifts the subviews (as a scrolled view does).
    parent->setBounds({0, 50, 100, 100});
    // The bounds origin is subtracted from subview positions: 120 - 50 = 70.
    EXPECT_EQ(child->convertPointTo({0, 0}, nullptr), (Point{110, 70}));
    parent->setBounds({0, 0, 100, 100});
    // Scaled by 2 about its centre (150, 150).
    parent->setTransform(AffineTransform::scale(2, 2));
    // The scale maps a point p to 150 + 2 × (p − 150). The parent's corner (100, 100) gives (50,
    // 50). The child's corner (110, 120) gives (70, 90).
    EXPECT_EQ(parent->convertPointTo({0, 0}, nullptr), (Point{50, 50}));
    EXPECT_EQ(child->convertPointTo({0, 0}, nullptr), (Point{70, 90}));
    EXPECT_EQ(child->convertPointFrom({70, 90}, nullptr), (Point{0, 0}));
}

TEST(View, AutoresizingFollowsTheSuperviewsSize) {
    auto parent = View::create({0, 0, 320, 480});
    auto bottomBar = View::create({0, 430, 320, 50});
    bottomBar->setAutoresizingMask(autoresizing::FlexibleTopMargin | autoresizing::FlexibleWidth);
    auto filler = View::create({10, 10, 300, 400});
    filler->setAutoresizingMask(autoresizing::FlexibleHeight);
    auto fixed = View::create({5, 5, 10, 10});
    parent->addSubview(bottomBar);
    parent->addSubview(filler);
    parent->addSubview(fixed);
    parent->setFrame({0, 0, 320, 568});
    // The parent grows 88 points (480 to 568). A flexible top margin moves the bar down by all of
    // it: 430 + 88 = 518. A flexible height stretches the filler: 400 + 88 = 488. A view with no
    // mask stays put.
    EXPECT_EQ(bottomBar->frame(), (Rect{0, 518, 320, 50}));
    EXPECT_EQ(filler->frame(), (Rect{10, 10, 300, 488}));
    EXPECT_EQ(fixed->frame(), (Rect{5, 5, 10, 10}));
}

namespace {
// Counts layoutSubviews calls. onLayout, when set, runs inside each pass, so a test can mark other
// views mid-pass.
class CountingView : public View {
public:
    explicit CountingView(const Rect& frame = {}) : View(Key{}, frame) {}
    void layoutSubviews() override {
        ++layouts;
        if (onLayout) onLayout();
    }
    int layouts = 0;
    std::function<void()> onLayout;
};
}  // namespace

class ViewLayout : public tuka::test::PlatformTest {};

TEST_F(ViewLayout, RunsOnTheRunLoopOncePerChange) {
    auto v = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
    v->layoutIfNeeded();
    // A direct layoutIfNeeded lays a new view out at once. The two resizes that follow wait for
    // the run loop and make one pass between them.
    EXPECT_EQ(v->layouts, 1);
    v->setFrame({0, 0, 20, 20});
    v->setFrame({0, 0, 30, 30});
    EXPECT_EQ(v->layouts, 1);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(v->layouts, 2);
    v->setFrame({5, 5, 30, 30});  // a move is not a resize
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(v->layouts, 2);
}

// A pass goes down only the branches where something was marked, and a mark made during a
// pass (on a branch already passed or still ahead) is laid out by that pass or the next one.
TEST_F(ViewLayout, APassSkipsBranchesWhereNothingWasMarked) {
    auto root = std::make_shared<CountingView>(Rect{0, 0, 100, 100});
    auto a = std::make_shared<CountingView>(), a1 = std::make_shared<CountingView>();
    auto leaf = std::make_shared<CountingView>(), b = std::make_shared<CountingView>();
    auto b1 = std::make_shared<CountingView>();
    root->addSubview(a);
    a->addSubview(a1);
    a1->addSubview(leaf);
    root->addSubview(b);
    b->addSubview(b1);
    RunLoop::main().runUntilIdle();
    const std::vector<CountingView*> all = {root.get(), a.get(), a1.get(), leaf.get(), b.get(), b1.get()};
    auto counts = [&] {
        std::vector<int> n;
        for (auto* v : all) n.push_back(v->layouts);
        return n;
    };
    // After the first run loop pass, every view has been laid out once.
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    root->layoutIfNeeded();
    // With nothing marked, a pass lays nothing out.
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1, 1, 1}));

    leaf->setNeedsLayout();
    root->layoutIfNeeded();
    // Only the marked leaf is laid out; its ancestors are not.
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 2, 1, 1}));

    // a's layout marks b1, which the same pass reaches later; b's marks leaf, passed already.
    a->onLayout = [&] { b1->setNeedsLayout(); };
    b->onLayout = [&] { leaf->setNeedsLayout(); };
    a->setNeedsLayout();
    b->setNeedsLayout();
    root->layoutIfNeeded();
    // root stays at 1, since marking descendants does not lay out the ancestors. b1, marked ahead
    // of the pass, is reached in it. leaf, marked after it was passed, is left for the next pass.
    EXPECT_EQ(counts(), (std::vector<int>{1, 2, 1, 2, 2, 2}));
    a->onLayout = b->onLayout = nullptr;
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(counts(), (std::vector<int>{1, 2, 1, 3, 2, 2}));

    // A marked branch moved under another parent is still laid out there.
    leaf->setNeedsLayout();
    leaf->removeFromSuperview();
    b1->addSubview(leaf);
    RunLoop::main().runUntilIdle();
    // Three earlier passes plus the one under its new parent b1.
    EXPECT_EQ(leaf->layouts, 4);
}

class HitTest : public UiTest {};

TEST_F(HitTest, SkipsHiddenTransparentAndNonInteractiveViews) {
    auto window = Window::create();
    window->makeKeyAndVisible();
    auto back = tagged(1, {0, 0, 320, 568});
    auto front = tagged(2, {0, 0, 200, 200});
    auto inner = tagged(3, {50, 50, 50, 50});
    window->addSubview(back);
    window->addSubview(front);
    front->addSubview(inner);
    EXPECT_EQ(window->hitTest({60, 60}, nullptr), inner);
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), front);

    // apply changes one view's state, and undo restores it before the next case. expectedTag names
    // the view hit at (60, 60).
    struct Case {
        const char* what;
        std::function<void()> apply, undo;
        int expectedTag;
    };
    std::vector<Case> cases = {
        {"hidden", [&] { front->setHidden(true); }, [&] { front->setHidden(false); }, 1},
        {"alpha below 0.01", [&] { front->setAlpha(0.009f); }, [&] { front->setAlpha(1); }, 1},
        {"alpha 0.01 still takes touches", [&] { front->setAlpha(0.01f); }, [&] { front->setAlpha(1); }, 3},
        {"no user interaction", [&] { front->setUserInteractionEnabled(false); },
         [&] { front->setUserInteractionEnabled(true); }, 1},
        {"inner without interaction", [&] { inner->setUserInteractionEnabled(false); },
         [&] { inner->setUserInteractionEnabled(true); }, 2},
    };
    for (auto& c : cases) {
        c.apply();
        auto hit = window->hitTest({60, 60}, nullptr);
        ASSERT_NE(hit, nullptr) << c.what;
        EXPECT_EQ(hit->tag(), c.expectedTag) << c.what;
        c.undo();
    }
    // A subview outside its parent's bounds is not reached through the parent.
    auto outside = tagged(4, {250, 250, 20, 20});
    front->addSubview(outside);
    // (255, 255) lies outside front's 200 × 200 bounds, so the hit falls to back, tag 1.
    EXPECT_EQ(window->hitTest({255, 255}, nullptr)->tag(), 1);
    // Labels and image views take no touches by default.
    auto label = Label::create({0, 300, 100, 40});
    window->addSubview(label);
    EXPECT_EQ(window->hitTest({10, 310}, nullptr)->tag(), 1);
}

TEST_F(HitTest, ViewsInAnAnimationTakeNoTouchesUnlessAllowed) {
    auto window = Window::create();
    window->makeKeyAndVisible();
    auto v = tagged(5, {0, 0, 100, 100});
    window->addSubview(v);
    ViewAnimation::animate(0.3, [&] { v->setAlpha(0.5f); });
    // While the alpha animation runs, v is not returned. Once ui.advance passes the 0.3 s, it is
    // hit again.
    EXPECT_NE(window->hitTest({10, 10}, nullptr), v);
    ui.advance(0.3);
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), v);
    ViewAnimation::animate(0.3, 0, animation::AllowUserInteraction, [&] { v->setAlpha(1); });
    // With AllowUserInteraction, v stays hittable in the middle of the animation.
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), v);
}

#if !defined(NDEBUG) || defined(TUKA_ASSERT_MAIN)
// A view changed from a worker thread stops the program, naming the mutator.
TEST(ViewDeathTest, MutatorOffTheMainThreadStops) {
    // The threadsafe style runs the death statement in a freshly started copy of the program, so
    // the thread made inside it exists only there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RunLoop::main().adoptCurrentThread();
            auto view = View::create({0, 0, 10, 10});
            std::thread([&] { view->setFrame({0, 0, 20, 20}); }).join();
        },
        "setFrame.*off the main thread");
    // Outside the death statement, on the main thread, the same mutator is allowed.
    auto view = View::create({0, 0, 10, 10});
    view->setFrame({0, 0, 20, 20});  // on the main thread: allowed
    EXPECT_EQ(view->frame().width(), 20);
}
#endif

/*
 * Checks view animations against the driven clock. Block changes apply at once, completions fire
 * at delay plus duration in time order, and records hold the property, curve and start of each
 * change. Also covered are chained completions, the begin/commit form with its delegate, layer
 * animation groups that keep their final value, and image-view frame playback. The fixture logs
 * each event as "name@elapsed seconds".
 */
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiTest;

class Animations : public UiTest {
protected:
    double elapsed() const { return Clock::monotonic() - start; }
    // start is set when the fixture is built. Timing tests set it again right before acting, so
    // elapsed counts from their own first step.
    double start = Clock::monotonic();
    std::vector<std::string> log;
    void note(const std::string& what) {
        char buf[64];
        // Two decimals make the logged times match the expected strings exactly.
        std::snprintf(buf, sizeof buf, "%s@%.2f", what.c_str(), elapsed());
        log.push_back(buf);
    }
};

TEST_F(Animations, BlockChangesApplyAtOnceAndCompletionsFireInTimeOrder) {
    start = Clock::monotonic();
    auto v = View::create({0, 0, 10, 10});
    ViewAnimation::animate(0.5, [&] { v->setAlpha(0); }, [&](bool finished) { note(finished ? "fade" : "fade!"); });
    EXPECT_EQ(v->alpha(), 0);
    // "move" ends at 0.1 delay + 0.2 duration = 0.30, the same moment as the two empty blocks.
    // Completions due at the same time fire in call order, and the fade ends later at 0.5.
    ViewAnimation::animate(0.2, 0.1, animation::CurveEaseOut, [&] { v->setCenter({50, 50}); },
                           [&](bool) { note("move"); });
    ViewAnimation::animate(0.3, [&] {}, [&](bool) { note("empty"); });
    ViewAnimation::animate(0.3, [&] {}, [&](bool) { note("empty2"); });
    tuka::test::UiDriver::advance(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"move@0.30", "empty@0.30", "empty2@0.30", "fade@0.50"}));
    // Only two records exist, because the empty blocks changed nothing.
    auto recs = ViewAnimation::recordsFor(v.get());
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].property, "alpha");
    EXPECT_DOUBLE_EQ(recs[0].duration, 0.5);
    EXPECT_EQ(recs[1].property, "center");
    EXPECT_EQ(recs[1].curve, AnimationCurve::EaseOut);
    // The record's start includes the 0.1 s delay.
    EXPECT_NEAR(recs[1].start - start, 0.1, 1e-6);
}

// A record held its view's storage (allocated with its counts) long after the view went: pages
// that closed stayed in memory, thousands of records deep.
TEST_F(Animations, RecordsOfViewsThatWentAreDropped) {
    // The weak pointer shows whether anything still holds the closed page after its block has run.
    std::weak_ptr<View> gone;
    {
        auto page = View::create({0, 0, 320, 568});
        ViewAnimation::animate(0.3, [&] { page->setAlpha(0); });
        gone = page;
    }
    tuka::test::UiDriver::advance(0.5);
    ASSERT_TRUE(gone.expired());
    auto kept = View::create({0, 0, 10, 10});
    ViewAnimation::animate(0.3, [&] { kept->setAlpha(0.5); });
    const auto records = ViewAnimation::records();
    EXPECT_FALSE(records.empty());
    // Once a later animation has been made, no record whose view has expired is left, and the kept
    // view has exactly one record.
    for (const auto& r : records) EXPECT_FALSE(r.view.expired()) << r.property;
    EXPECT_EQ(ViewAnimation::recordsFor(kept.get()).size(), 1u);
}

TEST_F(Animations, ChainedCompletionsRunOnTheClock) {
    start = Clock::monotonic();
    auto v = View::create({0, 0, 10, 10});
    // A bubble pop: 0.1 s to 1.1, then 0.2 s to 0.9, then 0.1 s to 1.0.
    v->setTransform(AffineTransform::scale(0.5f, 0.5f));
    // Each completion starts the next stage, so completions fire at 0.1, 0.1 + 0.2 = 0.3 and 0.3 +
    // 0.1 = 0.4. Only the first has fired by 0.25.
    ViewAnimation::animate(0.1, 0, animation::CurveEaseIn, [&] { v->setTransform(AffineTransform::scale(1.1f, 1.1f)); },
                           [&](bool) {
        note("1");
        ViewAnimation::animate(0.2, 0, animation::CurveEaseIn, [&] { v->setTransform(AffineTransform::scale(0.9f, 0.9f)); },
                               [&](bool) {
            note("2");
            ViewAnimation::animate(0.1, 0, animation::CurveEaseIn, [&] { v->setTransform(AffineTransform::identity()); },
                                   [&](bool) { note("3"); });
        });
    });
    tuka::test::UiDriver::advance(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"1@0.10"}));
    tuka::test::UiDriver::advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"1@0.10", "2@0.30", "3@0.40"}));
    EXPECT_TRUE(v->transform().isIdentity());
}

TEST_F(Animations, BeginCommitFormCallsDidStopWithItsId) {
    start = Clock::monotonic();
    auto v = View::create({0, 0, 10, 10});
    // Only the lifetime of this object matters: while it lives, did-stop calls are delivered.
    auto delegate = std::make_shared<int>(0);
    auto step = [&](const std::string& id, double duration) {
        ViewAnimation::beginAnimations(id);
        ViewAnimation::setAnimationDuration(duration);
        ViewAnimation::setAnimationCurve(AnimationCurve::EaseOut);
        ViewAnimation::setAnimationDelegate(delegate);
        ViewAnimation::setAnimationDidStop([&](const std::string& stopped, bool finished) {
            note(stopped + (finished ? "" : "!"));
            // Starting shake2 inside shake1's did-stop adds its 0.2 s to the 0.2 s already passed,
            // so it stops at 0.40.
            if (stopped == "shake1") {
                ViewAnimation::beginAnimations("shake2");
                ViewAnimation::setAnimationDuration(0.2);
                ViewAnimation::setAnimationDidStop([&](const std::string& s, bool) { note(s); });
                v->setCenter({0, -5});
                ViewAnimation::commitAnimations();
            }
        });
        v->setCenter({0, 5});
        ViewAnimation::commitAnimations();
    };
    step("shake1", 0.2);
    tuka::test::UiDriver::advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"shake1@0.20", "shake2@0.40"}));
    // Without a live delegate the did-stop call is dropped.
    step("late", 0.1);
    // The delegate goes before "late" stops, so nothing is logged and the log keeps its two
    // entries.
    delegate.reset();
    tuka::test::UiDriver::advance(1);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Animations, LayerAnimationsHoldTheirFinalValueWhenFillingForwards) {
    auto v = View::create({0, 0, 55, 55});
    auto group = AnimationGroup::create();
    auto position = KeyframeAnimation::withKeyPath("position");
    position->values = {Point{100, 200}};
    position->keyTimes = {0.3f};
    auto scale = BasicAnimation::withKeyPath("transform");
    scale->toValue = AffineTransform::scale(3, 3);
    auto fade = BasicAnimation::withKeyPath("opacity");
    fade->toValue = 0.0f;
    group->animations = {position, scale, fade};
    group->duration = 0.3;
    group->fillMode = FillMode::Forwards;
    group->removedOnCompletion = false;
    bool stopped = false;
    group->onStop = [&](bool finished) { stopped = finished; };
    v->layer().addAnimation(group, "blowup");
    // The layer's presentation value shows opacity 0 while the view's own alpha stays 1.
    EXPECT_EQ(std::get<float>(*v->layer().presentationValue("opacity")), 0.0f);
    EXPECT_EQ(v->alpha(), 1);  // the model value stays
    tuka::test::UiDriver::advance(0.3);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(std::get<Point>(*v->layer().presentationValue("position")), (Point{100, 200}));
    // Because removedOnCompletion is false, the group stays under its key after it finishes.
    EXPECT_EQ(v->layer().animationKeys(), (std::vector<std::string>{"blowup"}));
    // Removed on completion: the model value shows again.
    auto plain = BasicAnimation::withKeyPath("opacity");
    plain->toValue = 0.5f;
    plain->duration = 0.2;
    v->layer().addAnimation(plain, "plain");
    tuka::test::UiDriver::advance(0.2);
    // A plain animation is removed once its 0.2 s end.
    EXPECT_EQ(v->layer().animationForKey("plain"), nullptr);
    v->layer().removeAllAnimations();
    // With every animation removed, the layer has no presentation value for opacity.
    EXPECT_FALSE(v->layer().presentationValue("opacity").has_value());
}

TEST_F(Animations, ImageViewPlaysItsFramesAndStops) {
    auto iv = ImageView::create({0, 0, 60, 60});
    iv->setImage(Image::placeholder("Section_9_0_5", {60, 60}, 2));
    std::vector<ImagePtr> frames;
    // Five frames over 1.0 s give 0.2 s each. At 0.41 the third frame (index 2) shows. After 1.01
    // s playback has stopped on frame 5, which is also the image set before playback.
    for (int i = 1; i <= 5; ++i) frames.push_back(Image::placeholder("Section_9_0_" + std::to_string(i), {60, 60}, 2));
    iv->setAnimationImages(frames);
    iv->setAnimationDuration(1.0);
    iv->setAnimationRepeatCount(1);
    iv->startAnimating();
    EXPECT_EQ(iv->displayedImage()->name(), "Section_9_0_1");
    tuka::test::UiDriver::advance(0.41);
    EXPECT_EQ(iv->displayedImage()->name(), "Section_9_0_3");
    tuka::test::UiDriver::advance(0.6);
    EXPECT_FALSE(iv->isAnimating());
    EXPECT_EQ(iv->displayedImage()->name(), "Section_9_0_5");
}

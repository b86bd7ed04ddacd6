/*
 * Checks AnimationSequencer, which runs its steps one after another, can loop, and stops on cancel
 * or when its owner is gone; it also checks ImageContext, which turns drawing into pixels at a
 * given scale. Time moves only through advance and runUntilIdle.
 */
#include "platform/ui/AnimationSequencer.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/render/ImageContext.h"
#include "platform/ui/View.h"
#include "support/PlatformTest.h"

using namespace plat;

namespace {

class SequencerTest : public tuka::test::PlatformTest {};

TEST_F(SequencerTest, StepsRunOneAfterAnotherAndRepeatUntilCancelledOrTheOwnerIsGone) {
    auto view = View::create({0, 0, 10, 10});
    std::vector<std::string> log;
    auto step = [&](double duration, double delay, float alpha) {
        return AnimationStep{duration, delay, AnimationCurve::EaseOut, [&log, view, alpha] {
                                 view->setAlpha(alpha);
                                 log.push_back(std::to_string(alpha).substr(0, 3));
                             }};
    };
    int finished = 0;
    {
        // The first block runs at once. The second runs at 0.5, and its 0.3 delay shifts its
        // record to start at 0.8. The sequence finishes at 0.5 + 0.3 + 0.2 = 1.0, which falls
        // inside the 1.01 advanced.
        auto seq = AnimationSequencer::create({step(0.5, 0, 0.1f), step(0.2, 0.3, 0.2f)});
        seq->setOnFinish([&] { ++finished; });
        seq->run();
    }  // runs on without an owner
    EXPECT_EQ(log, std::vector<std::string>{"0.1"});
    advance(0.49);
    EXPECT_EQ(log.size(), 1u);
    advance(0.02);
    EXPECT_EQ(log.size(), 2u);  // the second block runs at once; its delay counts in its record
    advance(0.5);
    EXPECT_EQ(finished, 1);
    auto records = ViewAnimation::recordsFor(view.get());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].curve, AnimationCurve::EaseOut);
    EXPECT_NEAR(records[1].start - records[0].start, 0.8, 1e-6);

    log.clear();
    auto owner = std::make_shared<int>(0);
    // A round lasts 1.0 s, so blocks run at 0, 0.5, 1.0, 1.5 and 2.0, giving five by 2.2. Once the
    // owner is gone, the block at 3.0 still runs, and then the loop stops.
    auto loop = AnimationSequencer::create({step(0.5, 0, 0.3f), step(0.5, 0, 0.4f)}, true);
    loop->setOwner(owner);
    loop->run();
    advance(2.2);
    EXPECT_EQ(log.size(), 5u);
    owner.reset();
    advance(2);
    EXPECT_EQ(log.size(), 6u);  // ends at the start of the next round
    EXPECT_FALSE(loop->isRunning());

    log.clear();
    // With a 0.5 s round, blocks run at 0, 0.5 and 1.0 by 1.1. After cancel, nothing more runs and
    // nothing remains queued.
    loop = AnimationSequencer::create({step(0.5, 0, 0.5f)}, true);
    loop->run();
    advance(1.1);
    loop->cancel();
    advance(5);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);

    // A round of no time does not repeat.
    log.clear();
    AnimationSequencer::create({step(0, 0, 0.6f)}, true)->run();
    runUntilIdle();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(SequencerTest, ImageContextGivesWhatWasDrawn) {
    EXPECT_EQ(ImageContext::create({0, 10}), nullptr);
    EXPECT_EQ(ImageContext::create({1e9f, 10}), nullptr);
    // 4 by 3 points at scale 2 gives 8 by 6 pixels. The red fill covers the first 4 pixels of each
    // row, so pixel 7, the last of the first row, stays transparent.
    auto canvas = ImageContext::create({4, 3}, false, 2);
    ASSERT_TRUE(canvas);
    canvas->context().fillRect({0, 0, 2, 3}, Color::rgb(255, 0, 0));
    auto image = canvas->image();
    EXPECT_EQ(image->size(), (Size{4, 3}));
    EXPECT_EQ(image->scale(), 2);
    auto px = image->pixels();
    EXPECT_EQ(px->width, 8);
    EXPECT_EQ(px->argb[0], 0xffff0000u);
    EXPECT_EQ(px->argb[7], 0u);  // transparent where nothing was drawn
    auto opaque = ImageContext::create({1, 1}, true, 1)->image();
    EXPECT_EQ(opaque->pixels()->argb[0], 0xffffffffu);
}

}  // namespace

// The run loop under an outer wait (the desktop window's): runDue answers when to look again,
// and the wake handler hears everything that must end the outer wait.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "support/PlatformTest.h"

namespace {

class RunLoopOuterWait : public tuka::test::PlatformTest {
protected:
    void TearDown() override {
        plat::RunLoop::main().setWakeHandler(nullptr);
        PlatformTest::TearDown();
    }
};

TEST_F(RunLoopOuterWait, RunDueRunsWhatIsDueAndAnswersTheNextDueTime) {
    auto& loop = plat::RunLoop::main();
    EXPECT_FALSE(loop.runDue());  // nothing scheduled: wait for events only

    int ticks = 0, posted = 0;
    auto tick = loop.schedule(1.0, true, [&] { ++ticks; });
    loop.performAfter(0.25, [] {});
    loop.post([&] { ++posted; });
    auto next = loop.runDue();
    EXPECT_EQ(posted, 1);
    ASSERT_TRUE(next);
    EXPECT_NEAR(*next, 0.25, 1e-9);

    advance(0.25);
    next = loop.runDue();
    ASSERT_TRUE(next);
    EXPECT_NEAR(*next, 0.75, 1e-9);
    plat::Clock::advance(0.75);  // the outer wait ends on time
    next = loop.runDue();
    EXPECT_EQ(ticks, 1);
    ASSERT_TRUE(next);
    EXPECT_NEAR(*next, 1.0, 1e-9);
    tick->invalidate();
    EXPECT_FALSE(loop.runDue());
}

TEST_F(RunLoopOuterWait, TheWakeHandlerHearsPostsTimersWakeUpsAndStop) {
    auto& loop = plat::RunLoop::main();
    std::atomic<int> wakes{0};
    loop.setWakeHandler([&] { ++wakes; });

    std::thread([&] { loop.post([] {}); }).join();
    EXPECT_EQ(wakes, 1);
    loop.schedule(5, false, [] {});
    loop.performAfter(1, [] {});
    loop.wakeUp();
    EXPECT_EQ(wakes, 4);

    EXPECT_FALSE(loop.stopRequested());
    loop.stop();
    EXPECT_EQ(wakes, 5);
    EXPECT_TRUE(loop.stopRequested());
    EXPECT_FALSE(loop.stopRequested());  // answered once
}

}  // namespace

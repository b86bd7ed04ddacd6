#include "orvan-framework/Library/GCD.h"

#include <atomic>
#include <thread>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "support/PlatformTest.h"

namespace {

class GCDTest : public tuka::test::PlatformTest {};

TEST_F(GCDTest, DelayedBlocksOnTheMainThreadRunOnTheClock) {
    std::vector<std::string> order;
    performBlockOnMainThread([&] { order.push_back("main 2s"); }, 2.0);
    performAfter(1.0, [&] { order.push_back("after 1s"); });
    performBlock([&] { order.push_back("block 3s"); }, 3.0);
    advance(0.9);
    EXPECT_TRUE(order.empty());
    advance(2.2);
    EXPECT_EQ(order, (std::vector<std::string>{"after 1s", "main 2s", "block 3s"}));
}

TEST_F(GCDTest, PerformOnMainThread) {
    // From the main thread, waiting runs the block at once instead of waiting for itself.
    bool ran = false;
    performOnMainThread([&] { ran = true; }, true);
    EXPECT_TRUE(ran);

    // From background work the block is handed to the main thread.
    std::atomic<bool> onMain{false};
    std::atomic<bool> done{false};
    performAsynchronous([&] {
        performOnMainThread([&] { onMain = plat::RunLoop::main().isMainThread(); }, true);
        done = true;
    });
    EXPECT_TRUE(plat::RunLoop::main().runUntil([&] { return done.load(); }, 5.0));
    EXPECT_TRUE(onMain);
    plat::waitForBackgroundIdle();
}

}  // namespace

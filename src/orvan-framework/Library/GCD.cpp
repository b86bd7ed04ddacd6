/*
 * Thin wrappers that send blocks to the main run loop or the background queue, immediately or
 * after a delay.
 */
#include "orvan-framework/Library/GCD.h"

#include <utility>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"

void performOnMainThread(std::function<void()> block, bool wait) {
    plat::performOnMain(std::move(block), wait);
}

void performAsynchronous(std::function<void()> block) { plat::runInBackground(std::move(block)); }

// Forwards to performBlock() with the arguments in the other order.
void performAfter(double seconds, std::function<void()> block) {
    performBlock(std::move(block), seconds);
}

void performBlockInBackground(std::function<void()> block, double delay) {
    plat::runInBackgroundAfter(delay, std::move(block));
}

// When called off the main thread, the timer is armed only once the main thread runs the forwarded
// block, so the delay counts from then.
void performBlockOnMainThread(std::function<void()> block, double delay) {
    if (plat::RunLoop::main().isMainThread()) {
        plat::RunLoop::main().performAfter(delay, std::move(block));
        return;
    }
    // Timers belong to the main thread; schedule from there.
    plat::performOnMain([block = std::move(block), delay]() mutable {
        plat::RunLoop::main().performAfter(delay, std::move(block));
    });
}

// The calling thread decides where the block runs: on the main run loop from the main thread,
// otherwise on the background queue.
void performBlock(std::function<void()> block, double delay) {
    if (plat::RunLoop::main().isMainThread()) {
        plat::RunLoop::main().performAfter(delay, std::move(block));
    } else {
        plat::runInBackgroundAfter(delay, std::move(block));
    }
}

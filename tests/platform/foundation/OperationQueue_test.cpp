/*
 * Exercises OperationQueue and the background helpers. Gate holds operations until released, so a
 * test can see how many run at once. Delays follow the test's virtual run-loop clock, moved by
 * advance(), not real time. Destroying a queue waits for the operation that is running and drops
 * the waiting ones. Idle workers end after a lifetime that can be set for all queues, and new work
 * starts them again.
 */
#include "platform/foundation/OperationQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "support/PlatformTest.h"

using plat::OperationQueue;
using plat::RunLoop;

namespace {

// Holds operations until opened.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    // Once released, the gate stays open, so a wait() that starts after release() returns at once.
    // The predicate also covers spurious wakeups.
    bool open = false;
    void wait() {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return open; });
    }
    void release() {
        {
            // Setting the flag under the lock keeps a waiter from missing it between its check and
            // its sleep.
            std::lock_guard lk(m);
            open = true;
        }
        cv.notify_all();
    }
};

using OperationQueueTest = tuka::test::PlatformTest;

}  // namespace

TEST_F(OperationQueueTest, WidthIsNeverExceeded) {
    OperationQueue q("http", 3);
    EXPECT_EQ(q.width(), 3);
    EXPECT_EQ(q.name(), "http");
    Gate gate;
    std::atomic<int> running{0}, peak{0}, done{0};
    for (int i = 0; i < 30; ++i) {
        q.add([&] {
            int now = ++running;
            int p = peak;
            // On failure, compare_exchange_weak reloads p. The loop ends once the stored peak is
            // at least `now`. For example, with now=3 and p=2 it stores 3.
            while (now > p && !peak.compare_exchange_weak(p, now)) {
            }
            gate.wait();
            --running;
            ++done;
        });
    }
    while (running < 3) std::this_thread::yield();
    // The count includes the operations still running: 3 blocked on the gate plus 27 waiting makes
    // 30.
    EXPECT_EQ(q.operationCount(), 30u);
    gate.release();
    q.waitUntilIdle();
    EXPECT_EQ(done, 30);
    // A peak of exactly 3 shows that the width was reached and never passed.
    EXPECT_EQ(peak, 3);
    EXPECT_EQ(q.operationCount(), 0u);
}

TEST_F(OperationQueueTest, SerialQueueKeepsOrder) {
    // Given only a name, the queue runs one operation at a time in the order they were added,
    // which the unlocked push_back relies on.
    OperationQueue q("record_queue");
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) q.add([&order, i] { order.push_back(i); });
    q.waitUntilIdle();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(OperationQueueTest, DelaysFollowTheRunLoopClock) {
    OperationQueue q("delayed");
    std::atomic<int> ran{0};
    q.addAfter(2.0, [&] { ++ran; });
    q.addAfter(1.0, [&] { ran += 10; });
    // 1.9 virtual seconds passes the 1.0 delay but not the 2.0 one, so only the +10 runs.
    advance(1.9);
    q.waitUntilIdle();
    EXPECT_EQ(ran, 10);
    advance(0.1);
    q.waitUntilIdle();
    EXPECT_EQ(ran, 11);

    // cancelAll also drops delayed work that has not reached the queue yet.
    q.addAfter(1.0, [&] { ran += 100; });
    q.cancelAll();
    advance(2);
    q.waitUntilIdle();
    EXPECT_EQ(ran, 11);
    // The delayed entry is gone from the main run loop, not merely skipped when it comes due.
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

TEST_F(OperationQueueTest, DestructionWaitsForRunningAndDropsTheRest) {
    auto q = std::make_unique<OperationQueue>("q");
    Gate started, gate;
    bool finished = false;
    // The second operation holds the only other copy of the sentinel, so `watch` expires exactly
    // when the queue destroys that operation without running it.
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watch = sentinel;
    bool secondRan = false;
    q->add([&] {
        started.release();
        gate.wait();
        finished = true;
    });
    q->add([&secondRan, sentinel] { secondRan = true; });
    sentinel.reset();
    started.wait();
    // The destructor blocks until the running operation ends. It runs on its own thread because
    // the gate it waits on is released from this thread.
    std::thread destroyer([&] { q.reset(); });
    while (!watch.expired()) std::this_thread::yield();  // the waiting operation was dropped
    gate.release();
    destroyer.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(secondRan);
}

TEST_F(OperationQueueTest, BackgroundResultsReachTheMainThread) {
    auto& loop = RunLoop::main();
    bool timedOut = false;
    loop.performAfter(5.0, [&] { timedOut = true; });
    std::thread::id worker, delivered;
    bool got = false;
    plat::runInBackground([&] {
        worker = std::this_thread::get_id();
        // Slow work: the virtual clock must not run ahead to the 5-s time-out meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop.post([&] {
            delivered = std::this_thread::get_id();
            got = true;
        });
    });
    EXPECT_TRUE(loop.runUntil([&] { return got; }, 10));
    EXPECT_FALSE(timedOut);
    EXPECT_NE(worker, std::this_thread::get_id());
    // The result posted to the loop runs on the thread that drives runUntil, not on the worker.
    EXPECT_EQ(delivered, std::this_thread::get_id());

    std::atomic<bool> later{false};
    plat::runInBackgroundAfter(3.0, [&] { later = true; });
    advance(2.9);
    // Work that has come due is allowed to finish before the flag is checked.
    plat::waitForBackgroundIdle();
    EXPECT_FALSE(later);
    advance(0.1);
    plat::waitForBackgroundIdle();
    EXPECT_TRUE(later);
}

namespace {

// The idle workers' lifetime for one test, set back after it.
struct WorkerLifetime {
    // The old lifetime is captured when the member is initialized, before the constructor sets the
    // new one. The destructor restores it even if an assertion ends the test early.
    double was = OperationQueue::idleWorkerLifetime();
    explicit WorkerLifetime(double seconds) { OperationQueue::setIdleWorkerLifetime(seconds); }
    ~WorkerLifetime() { OperationQueue::setIdleWorkerLifetime(was); }
};

bool workersEnd(const OperationQueue& q) {
    // Polls for up to 30 real seconds. On timeout it returns false, so the ASSERT fails instead of
    // the test hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (q.workerCount() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return q.workerCount() == 0;
}

}  // namespace

// Idle workers end; work added after that starts workers again and runs, the width still holds,
// and the queue's idle wait and its destruction are right with workers gone or going.
TEST_F(OperationQueueTest, IdleWorkersEndAndTheQueueStartsThemAgain) {
    WorkerLifetime lifetime(0.01);
    auto q = std::make_unique<OperationQueue>("ending", 3);
    std::atomic<int> running{0}, peak{0}, done{0};
    const auto batch = [&](int count) {
        Gate gate;
        for (int i = 0; i < count; ++i)
            q->add([&] {
                const int now = ++running;
                int p = peak;
                while (now > p && !peak.compare_exchange_weak(p, now)) {
                }
                gate.wait();
                --running;
                ++done;
            });
        while (running < std::min(count, 3)) std::this_thread::yield();
        // Exactly as many workers start as there are blocked operations, up to the width: 1 for a
        // batch of 1 and 3 for a batch of 9.
        EXPECT_EQ(q->workerCount(), std::size_t(std::min(count, 3)));
        gate.release();
        q->waitUntilIdle();
    };
    for (int round = 0; round < 3; ++round) {
        // The rounds add 9, 1 and 9 operations, which is the 19 checked below.
        batch(round == 1 ? 1 : 9);
        ASSERT_TRUE(workersEnd(*q));
        EXPECT_EQ(q->operationCount(), 0u);
        EXPECT_TRUE(plat::allQueuesIdle());
    }
    EXPECT_EQ(done, 19);
    EXPECT_EQ(peak, 3);

    // No lifetime at all: a worker ends whenever it finds the queue empty, racing the adds.
    OperationQueue::setIdleWorkerLifetime(0);
    std::atomic<int> quick{0};
    for (int i = 0; i < 200; ++i) {
        q->add([&] { ++quick; });
        // Waiting after every seventh add means adds land both on a queue whose workers have ended
        // and on one whose workers are still running.
        if (i % 7 == 0) q->waitUntilIdle();
    }
    q->waitUntilIdle();
    EXPECT_EQ(quick, 200);

    // Destroyed with its workers ended.
    ASSERT_TRUE(workersEnd(*q));
    q.reset();
}

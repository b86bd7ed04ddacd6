#include "platform/foundation/RunLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "support/PlatformTest.h"

using plat::Clock;
using plat::RunLoop;
using plat::RunLoopMode;

namespace {

class RunLoopTest : public tuka::test::PlatformTest {
protected:
    RunLoop& loop = RunLoop::main();
    std::vector<std::string> log;
    std::function<void()> note(std::string what) {
        return [this, what] { log.push_back(what); };
    }
};

// Watches a pipe from the loop's waits, as the network transfers watch their sockets.
class PipeSource final : public plat::WaitSource {
public:
    PipeSource() {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
        RunLoop::main().addWaitSource(this);
    }
    ~PipeSource() override {
        RunLoop::main().removeWaitSource(this);
        close(fds_[0]);
        close(fds_[1]);
    }
    void send() { (void)!write(fds_[1], "x", 1); }

    std::optional<double> limit;  // the longest a wait may last for it
    bool inFlight = false;
    int bytes = 0, waits = 0;
    std::function<void()> onWait;

    std::optional<double> prepareWait(std::vector<pollfd>& fds) override {
        fds.push_back(pollfd{fds_[0], POLLIN, 0});
        return limit;
    }
    void afterWait(std::span<const pollfd> ready) override {
        ++waits;
        char c;
        if (ready.size() == 1 && (ready[0].revents & POLLIN))
            while (read(fds_[0], &c, 1) == 1) ++bytes;
        if (onWait) onWait();
    }
    bool busy() const override { return inFlight; }

private:
    int fds_[2];
};

}  // namespace

TEST_F(RunLoopTest, FiresInDueOrderThenSchedulingOrder) {
    const double start = Clock::monotonic();
    loop.schedule(1.0, false, note("timer@1"));
    loop.performAfter(1.0, note("call@1"));
    loop.performAfter(1.0, note("cancelled"), this, "k");
    loop.schedule(0.5, false, [this, start] {
        log.push_back("timer@0.5");
        // Scheduled during advance and due within its window: fires in the same advance.
        loop.performAfter(0.25, [this, start] {
            log.push_back("call@0.75");
            EXPECT_NEAR(Clock::monotonic() - start, 0.75, 1e-9);
        });
        loop.performAfter(0.5, note("call@1 (later)"));
    });
    loop.post(note("posted"));
    loop.cancelPerform(this, "k");
    EXPECT_EQ(loop.pendingCount(), 3u);

    loop.advance(0.999);
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "timer@0.5", "call@0.75"}));
    loop.advance(0.001);
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "timer@0.5", "call@0.75", "timer@1",
                                             "call@1", "call@1 (later)"}));
    EXPECT_NEAR(Clock::monotonic() - start, 1.0, 1e-9);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(RunLoopTest, CancelByOwnerAndKey) {
    int a = 0, b = 0;
    loop.performAfter(1, note("a1"), &a, "one");
    loop.performAfter(1, note("a2"), &a, "two");
    loop.performAfter(1, note("b1"), &b, "one");
    loop.performAfter(1, note("b2"), &b, "two");
    loop.performAfter(1, note("anon"));
    loop.cancelPerform(&b, "one");
    loop.cancelPerform(&b, "missing");
    loop.cancelAll(&a);
    loop.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b2", "anon"}));

    // The "cancel previous perform" pattern: only the latest request survives.
    for (int i = 0; i < 3; ++i) {
        loop.cancelPerform(this, "refresh");
        loop.performAfter(0.5, note("refresh" + std::to_string(i)), this, "refresh");
        loop.advance(0.2);
    }
    loop.advance(1);
    EXPECT_EQ(log.back(), "refresh2");
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(RunLoopTest, TimersRepeatOnSchedule) {
    const double start = Clock::monotonic();
    std::vector<double> fires;
    auto tick = loop.schedule(0.1, true, [&] { fires.push_back(Clock::monotonic() - start); });
    int once = 0;
    auto single = loop.schedule(0.3, false, [&] { ++once; });
    EXPECT_TRUE(single->isValid());

    loop.advance(1.0);
    ASSERT_EQ(fires.size(), 10u);
    for (std::size_t i = 0; i < fires.size(); ++i) EXPECT_NEAR(fires[i], 0.1 * double(i + 1), 1e-9);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(single->isValid());
    EXPECT_EQ(loop.pendingCount(), 1u);

    tick->invalidate();
    loop.advance(1.0);
    EXPECT_EQ(fires.size(), 10u);
    EXPECT_EQ(loop.pendingCount(), 0u);

    // A timer that invalidates itself from its own callback stops at once.
    int n = 0;
    plat::TimerPtr self;
    self = loop.schedule(1, true, [&] {
        if (++n == 2) self->invalidate();
    });
    loop.advance(5);
    EXPECT_EQ(n, 2);
    self.reset();

    // The loop keeps a timer alive after its handle is dropped; reset() drops it.
    loop.schedule(1, true, [&] { ++n; });
    loop.advance(2);
    EXPECT_EQ(n, 4);
    loop.reset();
    loop.advance(2);
    EXPECT_EQ(n, 4);
}

TEST_F(RunLoopTest, APausedTimerNeitherFiresNorWakesTheLoop) {
    const double start = Clock::monotonic();
    std::vector<double> fires;
    auto tick = loop.schedule(0.2, true, [&] { fires.push_back(Clock::monotonic() - start); });
    tick->setPaused(true);
    EXPECT_TRUE(tick->isValid());
    EXPECT_TRUE(tick->isPaused());
    EXPECT_EQ(loop.pendingCount(), 0u);  // nothing left to wake the loop for
    loop.advance(1.0);
    EXPECT_TRUE(fires.empty());

    tick->setPaused(false);
    tick->setPaused(false);  // a second resume changes nothing
    loop.advance(0.5);
    ASSERT_EQ(fires.size(), 2u);
    EXPECT_NEAR(fires[0], 1.2, 1e-9);
    EXPECT_NEAR(fires[1], 1.4, 1e-9);
    tick->setPaused(true);

    // Paused from its own callback: the firing already planned is taken back.
    int n = 0;
    plat::TimerPtr self;
    self = loop.schedule(1, true, [&] {
        if (++n == 1) self->setPaused(true);
    });
    loop.advance(3);
    EXPECT_EQ(n, 1);

    // Invalidated while paused: resuming cannot bring it back.
    tick->invalidate();
    tick->setPaused(false);
    loop.advance(1);
    EXPECT_EQ(fires.size(), 2u);
    EXPECT_FALSE(tick->isValid());
    self->invalidate();
}

TEST_F(RunLoopTest, DefaultModeTimersWaitWhileTracking) {
    int common = 0, deflt = 0, calls = 0;
    loop.schedule(1, true, [&] { ++common; }, RunLoopMode::Common);
    loop.schedule(1, true, [&] { ++deflt; }, RunLoopMode::Default);
    loop.performAfter(1.5, [&] { ++calls; });

    loop.setTracking(true);
    EXPECT_TRUE(loop.isTracking());
    loop.advance(3.5);
    EXPECT_EQ(common, 3);
    EXPECT_EQ(deflt, 0);
    EXPECT_EQ(calls, 1);

    // Overdue when tracking ends: fires once, missed firings are skipped, rhythm kept.
    loop.setTracking(false);
    loop.runUntilIdle();
    EXPECT_EQ(deflt, 1);
    loop.advance(0.5);
    EXPECT_EQ(deflt, 2);
    EXPECT_EQ(common, 4);
}

TEST_F(RunLoopTest, PerformOnMainFromAnyThread) {
    bool inline_ran = false;
    plat::performOnMain([&] { inline_ran = true; }, true);  // on main: runs at once
    EXPECT_TRUE(inline_ran);

    std::atomic<bool> workerDone{false};
    std::thread::id ranOn;
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) loop.post([&order, i] { order.push_back(i); });
        plat::performOnMain([&] { ranOn = std::this_thread::get_id(); }, true);
        workerDone = true;
        loop.wakeUp();
    });
    EXPECT_TRUE(loop.runUntil([&] { return workerDone.load(); }, 10));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);

    // A waiter is released when its work is dropped instead of run.
    std::atomic<bool> released{false};
    std::thread dropped([&] {
        plat::performOnMain([] { ADD_FAILURE() << "dropped work ran"; }, true);
        released = true;
    });
    while (!released) {
        loop.reset();
        std::this_thread::yield();
    }
    dropped.join();
}

TEST_F(RunLoopTest, ThrowingCallbackLeavesLoopUsable) {
    int ticks = 0;
    loop.schedule(1, true, [&] {
        if (++ticks == 1) throw std::runtime_error("boom");
    });
    loop.performAfter(1, note("after"));
    EXPECT_THROW(loop.advance(1), std::runtime_error);
    loop.advance(0);
    EXPECT_EQ(log, std::vector<std::string>{"after"});
    loop.advance(1);
    EXPECT_EQ(ticks, 2);
}

TEST_F(RunLoopTest, RunAndStopOnTheRealClock) {
    Clock::useReal();
    int n = 0;
    loop.schedule(0, false, [&] { ++n; });
    std::thread other([&] { loop.post([&] { loop.stop(); }); });
    loop.run();
    other.join();
    loop.runUntilIdle();
    EXPECT_EQ(n, 1);
}

// Waiting on the real clock looks at the condition when something happened, not on a beat:
// a timer, posted work, or a wake-up from another thread.
TEST_F(RunLoopTest, RunUntilOnTheRealClockWakesOnlyForWork) {
    Clock::useReal();
    int looks = 0;
    bool fired = false;
    loop.performAfter(0.3, [&] { fired = true; });
    EXPECT_TRUE(loop.runUntil([&] { ++looks; return fired; }, 10));
    EXPECT_LE(looks, 10);  // a 10 ms beat would look some thirty times

    std::atomic<bool> flag{false};
    std::thread other([&] {
        flag = true;
        loop.wakeUp();
    });
    EXPECT_TRUE(loop.runUntil([&] { return flag.load(); }, 10));
    other.join();
}

// Whether the thread sleeps in the kernel now (state S in its stat line).
bool asleep(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// At rest (no descriptor to watch) the loop sleeps until its next timer; whatever another
// thread does that concerns it ends that sleep at once, not when the far timer comes.
TEST_F(RunLoopTest, AnotherThreadWakesALoopAsleepWithNothingToWatch) {
    Clock::useReal();
    const pid_t mainTid = gettid();
    struct Case {
        const char* name;
        std::function<void(RunLoop&)> act;  // from the other thread, once the loop sleeps
    };
    const Case cases[] = {
        {"post", [](RunLoop& l) { l.post([&l] { l.stop(); }); }},
        {"stop", [](RunLoop& l) { l.stop(); }},
        {"timer", [](RunLoop& l) { l.schedule(0, false, [&l] { l.stop(); }); }},
        {"delayed call", [](RunLoop& l) { l.performAfter(0, [&l] { l.stop(); }); }},
    };
    for (const auto& c : cases) {
        bool byStandBy = false;
        loop.performAfter(30, [&] {
            byStandBy = true;
            loop.stop();
        }, this, "stand-by");
        std::thread other([&] {
            // The loop's thread runs a little, then sleeps in its wait.
            for (int i = 0; i < 200000 && !asleep(mainTid); ++i) std::this_thread::yield();
            c.act(loop);
        });
        const auto start = std::chrono::steady_clock::now();
        loop.run();
        other.join();
        EXPECT_FALSE(byStandBy) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
        loop.cancelPerform(this, "stand-by");
        loop.runUntilIdle();
    }
}

// A wait ends when a source's descriptor is ready or its time is up, and the source acts on it
// in the loop; a stand-by timer would stop the loop only if neither happened.
TEST_F(RunLoopTest, WaitSourcesEndTheWaitAndActInTheLoop) {
    Clock::useReal();
    bool byStandBy = false;
    loop.performAfter(20, [&] {
        byStandBy = true;
        loop.stop();
    });
    {
        PipeSource source;
        source.onWait = [&] {
            if (source.bytes == 1) loop.stop();
        };
        std::thread other([&] { source.send(); });
        loop.run();
        other.join();
        EXPECT_FALSE(byStandBy);
        EXPECT_EQ(source.bytes, 1);
        EXPECT_TRUE(loop.isMainThread());
    }
    {
        PipeSource source;
        source.limit = 0.01;
        source.onWait = [&] {
            if (source.waits == 3) loop.stop();
        };
        loop.run();
        EXPECT_FALSE(byStandBy);
        EXPECT_EQ(source.bytes, 0);
    }
}

// Under the virtual clock a source in flight still acts while time jumps; an idle one is
// left alone.
TEST_F(RunLoopTest, BusySourcesActWhileTheVirtualClockMoves) {
    PipeSource source;
    source.send();
    loop.advance(60);
    EXPECT_EQ(source.waits, 0);
    source.inFlight = true;
    loop.advance(60);
    EXPECT_EQ(source.bytes, 1);
    bool fired = false;
    loop.performAfter(30, [&] { fired = true; });
    source.send();
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, 60));
    EXPECT_EQ(source.bytes, 2);
}

// An outer loop's wait watches its own descriptor too, and does not start when something
// happened since runDue began.
TEST_F(RunLoopTest, WaitAfterRunDueWatchesTheOuterDescriptor) {
    Clock::useReal();
    int outer[2];
    ASSERT_EQ(pipe2(outer, O_CLOEXEC), 0);
    loop.runDue();
    std::thread other([&] { (void)!write(outer[1], "x", 1); });
    pollfd fd{outer[0], POLLIN, 0};
    loop.waitAfterRunDue({&fd, 1}, std::nullopt);
    other.join();
    EXPECT_TRUE(fd.revents & POLLIN);

    bool ran = false;
    loop.runDue();
    std::thread poster([&] { loop.post([&] { ran = true; }); });
    poster.join();
    fd = {outer[0], 0, 0};
    loop.waitAfterRunDue({&fd, 1}, std::nullopt);
    loop.runDue();
    EXPECT_TRUE(ran);
    close(outer[0]);
    close(outer[1]);
}

#pragma once
// The main run loop: timers, delayed calls, work posted from other threads. Everything the
// user sees runs here. Under the virtual clock, advance() fires what is due in time order
// (ties in the order they were scheduled).
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct pollfd;

namespace plat {

enum class RunLoopMode {
    Default,  // does not fire while a scroll view is being dragged (tracking)
    Common,   // fires in every mode
};

// A timer belongs to the main thread: invalidate and fire it there.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
    virtual double interval() const = 0;
    virtual void fire() = 0;  // runs the callback now; a one-shot timer is then invalid
    // A paused timer stays valid but never fires (nor wakes the loop), and only its handles
    // keep it; resumed, it fires next one interval from then.
    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;
};
using TimerPtr = std::shared_ptr<Timer>;

// Work of the main thread that waits on file descriptors (network transfers): the loop's waits
// watch its descriptors too, so it needs no thread of its own and no hand-over of results.
class WaitSource {
public:
    virtual ~WaitSource() = default;
    // Before a wait: adds the descriptors to watch and answers the longest the wait may last in
    // real seconds (nullopt: no limit of its own).
    virtual std::optional<double> prepareWait(std::vector<pollfd>& fds) = 0;
    // After the wait: the descriptors it added, with what became ready.
    virtual void afterWait(std::span<const pollfd> fds) = 0;
    // Work in flight: loops that move the virtual clock without waiting still let it act.
    virtual bool busy() const = 0;
};

class RunLoop {
public:
    static RunLoop& main();

    // Marks the calling thread as the main thread. Called once by the program or test fixture;
    // until then the first thread to call main() counts as the main thread.
    void adoptCurrentThread();
    bool isMainThread() const;

    // Timers. The loop keeps a scheduled timer alive until it is invalidated (a one-shot after
    // firing); the returned handle may be dropped.
    TimerPtr schedule(double interval, bool repeats, std::function<void()> fn,
                      RunLoopMode mode = RunLoopMode::Common);

    // Delayed calls, cancellable by owner and key ("cancel previous perform") or all for an owner.
    void performAfter(double delay, std::function<void()> fn, const void* owner = nullptr,
                      const std::string& key = {});
    void cancelPerform(const void* owner, const std::string& key);
    void cancelAll(const void* owner);

    // Work from any thread, run on the main thread in posting order.
    void post(std::function<void()> fn);

    // Tracking mode (a drag in progress): timers of the default mode wait until it ends.
    void setTracking(bool tracking);
    bool isTracking() const;

    // Runs the loop on the real clock until stop().
    void run();
    void stop();

    // Tests (virtual clock): run posted work and everything due now, repeatedly, until nothing
    // is left that is due; advance moves the clock in steps to each due time up to now+seconds.
    void runUntilIdle();
    void advance(double seconds);
    // Runs (advancing virtual time, or waiting on the real clock) until cond() holds or the
    // timeout passes; answers cond(). On the real clock it sleeps until the next timer, posted
    // work, the end of background work or wakeUp(), and looks at cond() after each; a thread
    // that changes what cond() looks at without any of these is noticed within a wait that
    // doubles while nothing happens (up to a few seconds).
    bool runUntil(const std::function<bool()>& cond, double timeoutSeconds = 10.0);
    // Any thread: something a waiting runUntil() looks at has changed.
    void wakeUp();

    // For an outer loop that waits on something else (a window system's events) in place of
    // run(): runDue runs posted work and what is due now and answers the seconds until the
    // next due item (none: nothing scheduled); the wake handler is called, on any thread,
    // whenever work is posted, a timer or delayed call is added, wakeUp() or stop() is
    // called, so the outer wait can end. stopRequested answers (and clears) a pending stop().
    std::optional<double> runDue();
    void setWakeHandler(std::function<void()> handler);
    bool stopRequested();
    // For such an outer loop that can wait on a descriptor of its own (the window system's
    // connection): after runDue, waits up to `seconds` of real time (nullopt: until something
    // happens) unless something happened since runDue began, watching `extra` too (their
    // revents are set), and lets the wait sources act.
    void waitAfterRunDue(std::span<pollfd> extra, std::optional<double> seconds);

    // Sources are called on the main thread only; add one from any thread, remove it on main.
    void addWaitSource(WaitSource* source);
    void removeWaitSource(WaitSource* source);
    bool waitSourcesBusy();

    // Work in flight on other threads whose results will be posted here (queues count theirs).
    // Under the virtual clock runUntil() gives such work real time before moving the clock on.
    void backgroundWorkStarted();
    void backgroundWorkFinished();

    // Number of pending timers and delayed calls (tests).
    std::size_t pendingCount() const;

    // Drops everything pending (test teardown).
    void reset();

private:
    RunLoop();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend struct RunLoopAccess;
};

// Runs fn on the main thread: inline when already there; otherwise posted, and with wait the
// caller blocks until it has run.
void performOnMain(std::function<void()> fn, bool wait = false);

}  // namespace plat

#include "platform/foundation/RunLoop.h"

#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"

namespace plat {

namespace {

using Nanos = std::int64_t;
using Key = std::pair<Nanos, std::uint64_t>;  // due time, then scheduling order

constexpr Nanos kMinRepeatNs = 100'000;           // a repeating timer fires at most every 0.1 ms
constexpr Nanos kBackgroundSliceNs = 2'000'000;   // real wait per step while work is in flight
constexpr Nanos kIdleSliceNs = 10'000'000;        // virtual clock: real wait per step when nothing is due
// Real clock: a condition may turn on a thread that neither posts nor wakes the loop. It is
// looked at again after a wait that starts short and doubles while nothing happens, so an idle
// wait costs a few wake-ups a minute and a quick change is still seen at once.
constexpr Nanos kFirstLookNs = 10'000'000;
constexpr Nanos kLongestLookNs = 4'000'000'000;

Nanos toNanos(double seconds) {
    if (!(seconds > 0)) return 0;
    if (seconds > 1e9) return Nanos(1e18);
    return std::llround(seconds * 1e9);
}

}  // namespace

struct RunLoop::Impl {
    struct TimerImpl;

    struct Entry {
        std::shared_ptr<TimerImpl> timer;  // null for a delayed call
        std::function<void()> fn;          // delayed call only
        const void* owner = nullptr;
        std::string key;
        RunLoopMode mode = RunLoopMode::Common;
    };

    struct TimerImpl final : Timer, std::enable_shared_from_this<TimerImpl> {
        Impl* loop = nullptr;
        double intervalSeconds = 0;
        Nanos intervalNs = 0;
        bool repeats = false;
        RunLoopMode mode = RunLoopMode::Common;
        std::function<void()> fn;
        std::atomic<bool> valid{true};
        int firing = 0;           // nested callbacks in progress (main thread)
        bool scheduled = false;   // under loop->m
        bool paused = false;      // under loop->m
        Key key{};                // under loop->m

        void invalidate() override {
            std::optional<std::map<Key, Entry>::node_type> node;  // destroyed after unlock
            {
                std::lock_guard lk(loop->m);
                valid = false;
                if (scheduled) {
                    node = loop->entries.extract(key);
                    scheduled = false;
                }
            }
            releaseIfIdle();
        }
        bool isValid() const override { return valid; }
        double interval() const override { return intervalSeconds; }
        void setPaused(bool pause) override {
            std::optional<std::map<Key, Entry>::node_type> node;  // destroyed after unlock
            {
                std::lock_guard lk(loop->m);
                if (!valid || paused == pause) return;
                paused = pause;
                if (pause && scheduled) {
                    node = loop->entries.extract(key);
                    scheduled = false;
                } else if (!pause && !scheduled) {
                    loop->insert(Clock::monotonicNanos() + intervalNs, Entry{shared_from_this(), nullptr, nullptr, {}, mode});
                    ++loop->wakes;
                }
            }
            if (!pause) {
                loop->notify();
                loop->callWakeHandler();
            }
        }
        bool isPaused() const override {
            std::lock_guard lk(loop->m);
            return paused;
        }
        void fire() override {
            if (valid) call();
        }

        // Runs the callback; a one-shot timer is invalid afterwards, even when it throws.
        void call() {
            auto self = shared_from_this();
            struct Guard {
                TimerImpl* t;
                ~Guard() {
                    --t->firing;
                    if (!t->repeats) t->invalidate();
                    t->releaseIfIdle();
                }
            } guard{this};
            ++firing;
            if (fn) fn();
        }

        // An invalid timer lets go of its callback (and what it captured), but not mid-call.
        void releaseIfIdle() {
            if (!valid && firing == 0) {
                auto drop = std::move(fn);
                fn = nullptr;
            }
        }
    };

    mutable std::mutex m;
    std::deque<std::function<void()>> posted;
    std::map<Key, Entry> entries;
    std::uint64_t seq = 0;
    bool tracking = false;
    bool stopRequested = false;
    std::uint64_t wakes = 0;  // under m: bumped by whatever may end a wait (new entries, ends of work)
    std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
    std::atomic<int> background{0};
    std::mutex wakeHandlerM;
    std::function<void()> wakeHandler;
    // A wait with descriptors to watch sleeps in ppoll on this counter and them; a wait with
    // none (at rest: no transfer, no window) sleeps on the futex word alone, which costs the
    // kernel no descriptor set-up and tear-down a wake. Wakers signal only while a wait sleeps
    // (checked after they changed the state under m), the way that wait listens.
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    enum Sleep : int { Awake, InPoll, OnWord };
    std::atomic<int> sleeping{Awake};
    std::atomic<std::uint32_t> wakeWord{0};
    std::mutex sourcesM;
    std::vector<WaitSource*> sources;
    std::uint64_t seenAtRunDue = 0;  // main thread
    // A wait's buffers, kept between waits (a nested wait, from a source's callback, makes its own).
    std::vector<WaitSource*> spareSources;
    std::vector<pollfd> spareFds;
    std::vector<std::size_t> spareEnds;

    void notify() {
        const int how = sleeping.load();
        if (how == InPoll) {
            const std::uint64_t one = 1;
            while (write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
        } else if (how == OnWord) {
            wakeWord.fetch_add(1);
            syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakeWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        }
    }

    // Sleeps up to `limit` (negative: no limit) unless the word moved from `expected`.
    void sleepOnWord(Nanos limit, std::uint32_t expected) {
        timespec ts{};
        if (limit >= 0) {
            ts.tv_sec = static_cast<time_t>(limit / 1'000'000'000);
            ts.tv_nsec = static_cast<long>(limit % 1'000'000'000);
        }
        static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakeWord), FUTEX_WAIT_PRIVATE, expected,
                limit < 0 ? nullptr : &ts, nullptr, 0);
    }

    std::uint64_t wakeCount() {
        std::lock_guard lk(m);
        return wakes;
    }

    void currentSources(std::vector<WaitSource*>& out) {
        std::lock_guard lk(sourcesM);
        out.assign(sources.begin(), sources.end());
    }

    bool sourcesBusy() {
        std::vector<WaitSource*> srcs;
        currentSources(srcs);
        for (auto* s : srcs)
            if (s->busy()) return true;
        return false;
    }

    // Main thread. Waits up to `slice` of real time (negative: no limit) unless work is posted or
    // the loop was woken since `seen`, watching the sources' descriptors and `extra`; then lets
    // the sources act. Answers whether the wait ended before its time.
    bool waitIo(Nanos slice, std::uint64_t seen, std::span<pollfd> extra = {}) {
        // Taken, not shared: a source's callback may wait again inside this one.
        auto srcs = std::exchange(spareSources, {});
        auto fds = std::exchange(spareFds, {});
        auto ends = std::exchange(spareEnds, {});
        currentSources(srcs);
        fds.clear();
        ends.clear();
        fds.push_back(pollfd{wakeFd, POLLIN, 0});
        Nanos limit = slice;
        for (auto* s : srcs) {
            if (const auto most = s->prepareWait(fds)) {
                const Nanos n = toNanos(*most);
                limit = limit < 0 ? n : std::min(limit, n);
            }
            ends.push_back(fds.size());
        }
        const std::size_t firstExtra = fds.size();
        fds.insert(fds.end(), extra.begin(), extra.end());
        for (std::size_t i = 1; i < fds.size(); ++i) fds[i].revents = 0;
        if (wakeFd < 0) limit = limit < 0 ? kFirstLookNs : std::min(limit, kFirstLookNs);
        const bool onWord = fds.size() == 1 && wakeFd >= 0;
        std::uint32_t word = 0;
        {
            std::lock_guard lk(m);
            if (!posted.empty() || wakes != seen || stopRequested) limit = 0;
            if (limit != 0) {
                word = wakeWord.load();
                sleeping = onWord ? OnWord : InPoll;
            }
        }
        int ready = 0;
        if (onWord) {
            if (limit != 0) sleepOnWord(limit, word);
        } else {
            timespec ts{};
            if (limit >= 0) {
                ts.tv_sec = static_cast<time_t>(limit / 1'000'000'000);
                ts.tv_nsec = static_cast<long>(limit % 1'000'000'000);
            }
            ready = ppoll(fds.data(), fds.size(), limit < 0 ? nullptr : &ts, nullptr);
        }
        sleeping = Awake;
        if (ready > 0 && fds[0].revents) {
            std::uint64_t count = 0;
            (void)!read(wakeFd, &count, sizeof count);
        }
        for (std::size_t i = 0; i < extra.size(); ++i) extra[i].revents = fds[firstExtra + i].revents;
        std::size_t begin = 1;
        for (std::size_t i = 0; i < srcs.size(); ++i) {
            srcs[i]->afterWait(std::span<const pollfd>(fds).subspan(begin, ends[i] - begin));
            begin = ends[i];
        }
        spareSources = std::move(srcs);
        spareFds = std::move(fds);
        spareEnds = std::move(ends);
        std::lock_guard lk(m);
        return ready > 0 || !posted.empty() || wakes != seen;
    }

    // Lets busy sources act on what is ready now, without waiting.
    void pollSources() {
        if (sourcesBusy()) waitIo(0, wakeCount());
    }

    void callWakeHandler() {
        std::function<void()> h;
        {
            std::lock_guard lk(wakeHandlerM);
            h = wakeHandler;
        }
        if (h) h();
    }

    bool eligible(const Entry& e) const { return e.mode == RunLoopMode::Common || !tracking; }

    // Under m.
    std::map<Key, Entry>::iterator firstEligible() {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (eligible(it->second)) return it;
        return entries.end();
    }

    std::optional<Nanos> nextDue() {
        std::lock_guard lk(m);
        auto it = firstEligible();
        if (it == entries.end()) return std::nullopt;
        return it->first.first;
    }

    void insert(Nanos due, Entry e) {
        Key k{due, seq++};
        if (e.timer) {
            e.timer->key = k;
            e.timer->scheduled = true;
        }
        entries.emplace(k, std::move(e));
    }

    bool runPosted() {
        std::function<void()> fn;
        {
            std::lock_guard lk(m);
            if (posted.empty()) return false;
            fn = std::move(posted.front());
            posted.pop_front();
        }
        fn();
        return true;
    }

    // Fires the earliest eligible item due at or before `limit`.
    bool fireDue(Nanos limit) {
        std::shared_ptr<TimerImpl> timer;
        std::function<void()> fn;
        {
            std::lock_guard lk(m);
            auto it = firstEligible();
            if (it == entries.end() || it->first.first > limit) return false;
            auto node = entries.extract(it);
            Entry& e = node.mapped();
            if (e.timer) {
                timer = std::move(e.timer);
                timer->scheduled = false;
                if (timer->repeats) {
                    // Next firing counts from the due time; missed firings are skipped.
                    const Nanos now = Clock::monotonicNanos();
                    Nanos next = node.key().first + timer->intervalNs;
                    if (next <= now)
                        next += ((now - next) / timer->intervalNs + 1) * timer->intervalNs;
                    insert(next, Entry{timer, nullptr, nullptr, {}, timer->mode});
                }
            } else {
                fn = std::move(e.fn);
            }
        }
        if (timer) {
            timer->call();
        } else if (fn) {
            fn();
        }
        return true;
    }

    // Runs posted work and due items until none is left; checks cond after each when given.
    bool drain(Nanos limit, const std::function<bool()>* cond) {
        for (;;) {
            const bool virt = Clock::isVirtual();
            const Nanos l = virt ? std::max(limit, Clock::monotonicNanos()) : limit;
            if (!runPosted() && !fireDue(l)) return false;
            if (cond && (*cond)()) return true;
        }
    }

    void wake() {
        {
            std::lock_guard lk(m);
            ++wakes;
        }
        notify();
        callWakeHandler();
    }

    template <class Pred>
    std::vector<Entry> extractIf(Pred pred) {
        std::vector<Entry> out;
        std::lock_guard lk(m);
        for (auto it = entries.begin(); it != entries.end();) {
            if (pred(it->second)) {
                out.push_back(std::move(it->second));
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }
};

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}

RunLoop& RunLoop::main() {
    // Never destroyed: timers and posts may still reach it while statics are torn down.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

void RunLoop::adoptCurrentThread() { impl_->mainThread = std::this_thread::get_id(); }

bool RunLoop::isMainThread() const { return impl_->mainThread.load() == std::this_thread::get_id(); }

TimerPtr RunLoop::schedule(double interval, bool repeats, std::function<void()> fn,
                           RunLoopMode mode) {
    auto t = std::make_shared<Impl::TimerImpl>();
    t->loop = impl_.get();
    t->intervalSeconds = interval;
    t->intervalNs = toNanos(interval);
    if (repeats) t->intervalNs = std::max(t->intervalNs, kMinRepeatNs);
    t->repeats = repeats;
    t->mode = mode;
    t->fn = std::move(fn);
    {
        std::lock_guard lk(impl_->m);
        impl_->insert(Clock::monotonicNanos() + t->intervalNs, Impl::Entry{t, nullptr, nullptr, {}, mode});
        ++impl_->wakes;
    }
    impl_->notify();
    impl_->callWakeHandler();
    return t;
}

void RunLoop::performAfter(double delay, std::function<void()> fn, const void* owner,
                           const std::string& key) {
    {
        std::lock_guard lk(impl_->m);
        impl_->insert(Clock::monotonicNanos() + toNanos(delay),
                      Impl::Entry{nullptr, std::move(fn), owner, key, RunLoopMode::Common});
        ++impl_->wakes;
    }
    impl_->notify();
    impl_->callWakeHandler();
}

void RunLoop::cancelPerform(const void* owner, const std::string& key) {
    auto dropped = impl_->extractIf(
        [&](const Impl::Entry& e) { return !e.timer && e.owner == owner && e.key == key; });
}

void RunLoop::cancelAll(const void* owner) {
    auto dropped = impl_->extractIf([&](const Impl::Entry& e) { return !e.timer && e.owner == owner; });
}

void RunLoop::post(std::function<void()> fn) {
    {
        std::lock_guard lk(impl_->m);
        impl_->posted.push_back(std::move(fn));
    }
    impl_->notify();
    impl_->callWakeHandler();
}

void RunLoop::setTracking(bool tracking) {
    {
        std::lock_guard lk(impl_->m);
        impl_->tracking = tracking;
        ++impl_->wakes;
    }
    impl_->notify();
}

bool RunLoop::isTracking() const {
    std::lock_guard lk(impl_->m);
    return impl_->tracking;
}

void RunLoop::run() {
    auto& d = *impl_;
    for (;;) {
        const std::uint64_t seen = d.wakeCount();  // what happens from here on ends the wait
        d.drain(Clock::monotonicNanos(), nullptr);
        Nanos wait = -1;
        {
            std::lock_guard lk(d.m);
            if (d.stopRequested) {
                d.stopRequested = false;
                return;
            }
            if (!d.posted.empty()) continue;
            auto it = d.firstEligible();
            const Nanos now = Clock::monotonicNanos();
            if (it != d.entries.end() && it->first.first <= now) continue;
            // Under the virtual clock nothing moves time here but another thread: look again now and then.
            if (it != d.entries.end()) wait = Clock::isVirtual() ? kIdleSliceNs : it->first.first - now;
        }
        d.waitIo(wait, seen);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lk(impl_->m);
        impl_->stopRequested = true;
        ++impl_->wakes;
    }
    impl_->notify();
    impl_->callWakeHandler();
}

void RunLoop::runUntilIdle() {
    impl_->pollSources();
    // On the real clock only what is due at the start, so a fast repeating timer cannot hold it.
    impl_->drain(Clock::monotonicNanos(), nullptr);
}

void RunLoop::advance(double seconds) {
    if (!Clock::isVirtual()) {
        runUntil([] { return false; }, seconds);
        return;
    }
    auto& d = *impl_;
    const Nanos target = Clock::monotonicNanos() + toNanos(seconds);
    for (;;) {
        d.pollSources();
        if (d.runPosted()) continue;
        const Nanos now = Clock::monotonicNanos();
        if (d.fireDue(now)) continue;
        auto due = d.nextDue();
        if (due && *due <= target) {
            Clock::advanceNanos(*due - now);
            continue;
        }
        if (now < target) {
            Clock::advanceNanos(target - now);
            continue;
        }
        return;
    }
}

bool RunLoop::runUntil(const std::function<bool()>& cond, double timeoutSeconds) {
    if (cond()) return true;
    auto& d = *impl_;
    const auto realDeadline =
        std::chrono::steady_clock::now() + std::chrono::nanoseconds(toNanos(timeoutSeconds));
    const Nanos virtualDeadline = Clock::monotonicNanos() + toNanos(timeoutSeconds);
    Nanos look = kFirstLookNs;
    for (;;) {
        const std::uint64_t seen = d.wakeCount();
        if (d.drain(Clock::monotonicNanos(), &cond)) return true;
        if (cond()) return true;
        const auto realNow = std::chrono::steady_clock::now();
        if (realNow >= realDeadline) return cond();
        const Nanos now = Clock::monotonicNanos();
        const auto due = d.nextDue();

        if (!Clock::isVirtual()) {
            // Sleeps until the next timer, posted work or another wake-up, as run() does.
            Nanos wait = std::chrono::duration_cast<std::chrono::nanoseconds>(realDeadline - realNow).count();
            if (due) wait = std::min(wait, std::max<Nanos>(*due - now, 0));
            const bool woken = d.waitIo(std::min(wait, look), seen);
            look = woken ? kFirstLookNs : std::min(look * 2, kLongestLookNs);
            continue;
        }

        if (now >= virtualDeadline) return cond();
        if (d.background.load() > 0) {
            // Results are on their way from another thread: let real time pass for them, and
            // move the virtual clock no faster than that.
            if (d.waitIo(kBackgroundSliceNs, seen)) continue;
            Nanos step = std::min(kBackgroundSliceNs, virtualDeadline - now);
            if (due) step = std::min(step, std::max<Nanos>(*due - now, 0));
            Clock::advanceNanos(step);
            continue;
        }
        if (due && *due <= virtualDeadline) {
            // Transfers move on in real time while the virtual clock jumps.
            d.pollSources();
            Clock::advanceNanos(*due - now);
            continue;
        }
        // Nothing due: wait a little real time for posts from threads the loop does not know of.
        if (d.waitIo(kIdleSliceNs, seen)) continue;
        Clock::advanceNanos(std::min(kIdleSliceNs, virtualDeadline - now));
    }
}

void RunLoop::wakeUp() { impl_->wake(); }

std::optional<double> RunLoop::runDue() {
    auto& d = *impl_;
    d.seenAtRunDue = d.wakeCount();
    d.drain(Clock::monotonicNanos(), nullptr);
    std::lock_guard lk(d.m);
    if (!d.posted.empty()) return 0.0;
    auto it = d.firstEligible();
    if (it == d.entries.end()) return std::nullopt;
    return std::max<double>(0.0, double(it->first.first - Clock::monotonicNanos()) / 1e9);
}

void RunLoop::waitAfterRunDue(std::span<pollfd> extra, std::optional<double> seconds) {
    impl_->waitIo(seconds ? toNanos(*seconds) : -1, impl_->seenAtRunDue, extra);
}

void RunLoop::addWaitSource(WaitSource* source) {
    {
        std::lock_guard lk(impl_->sourcesM);
        impl_->sources.push_back(source);
    }
    impl_->wake();
}

void RunLoop::removeWaitSource(WaitSource* source) {
    std::lock_guard lk(impl_->sourcesM);
    std::erase(impl_->sources, source);
}

bool RunLoop::waitSourcesBusy() { return impl_->sourcesBusy(); }

void RunLoop::setWakeHandler(std::function<void()> handler) {
    std::lock_guard lk(impl_->wakeHandlerM);
    impl_->wakeHandler = std::move(handler);
}

bool RunLoop::stopRequested() {
    std::lock_guard lk(impl_->m);
    return std::exchange(impl_->stopRequested, false);
}

void RunLoop::backgroundWorkStarted() { ++impl_->background; }

void RunLoop::backgroundWorkFinished() {
    --impl_->background;
    impl_->wake();
}

std::size_t RunLoop::pendingCount() const {
    std::lock_guard lk(impl_->m);
    return impl_->entries.size();
}

void RunLoop::reset() {
    std::map<Key, Impl::Entry> entries;
    std::deque<std::function<void()>> posted;
    {
        std::lock_guard lk(impl_->m);
        entries.swap(impl_->entries);
        posted.swap(impl_->posted);
        impl_->tracking = false;
        impl_->stopRequested = false;
        for (auto& [k, e] : entries) {
            if (e.timer) {
                e.timer->valid = false;
                e.timer->scheduled = false;
            }
        }
    }
    for (auto& [k, e] : entries)
        if (e.timer) e.timer->releaseIfIdle();
}

void performOnMain(std::function<void()> fn, bool wait) {
    auto& loop = RunLoop::main();
    if (loop.isMainThread()) {
        fn();
        return;
    }
    if (!wait) {
        loop.post(std::move(fn));
        return;
    }
    struct Sync {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto sync = std::make_shared<Sync>();
    // Signals when the posted work is gone: after it ran, threw, or was dropped by reset().
    std::shared_ptr<void> doneSignal(nullptr, [sync](void*) {
        {
            std::lock_guard lk(sync->m);
            sync->done = true;
        }
        sync->cv.notify_all();
    });
    loop.post([fn = std::move(fn), doneSignal = std::move(doneSignal)]() mutable {
        auto signal = std::move(doneSignal);
        fn();
    });
    std::unique_lock lk(sync->m);
    sync->cv.wait(lk, [&] { return sync->done; });
}

}  // namespace plat

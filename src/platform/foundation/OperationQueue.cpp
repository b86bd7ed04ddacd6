#include "platform/foundation/OperationQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace plat {

namespace {

// Every live queue's state, so that tests and program exit can wait for all of them.
struct Registry {
    std::mutex m;
    std::vector<std::weak_ptr<void>> states;
    std::vector<std::function<bool()>> idleTests;
};

Registry& registry() {
    // Never destroyed: workers may still ask while the process exits.
    static Registry* r = new Registry();
    return *r;
}

// A worker with nothing to do ends after this long: the allocator keeps a thread's freed small
// blocks for that thread alone until it ends, so workers kept for good hold memory for good.
std::atomic<double> workerLifetime{3.0};

}  // namespace

struct OperationQueue::Impl {
    // Shared with the workers and with delayed adds waiting on the run loop.
    struct State : std::enable_shared_from_this<State> {
        std::string name;
        int width = 1;
        std::mutex m;
        std::condition_variable workCv;
        std::condition_variable idleCv;
        std::deque<std::function<void()>> queue;
        std::vector<std::thread> threads;
        int running = 0;
        int idle = 0;
        bool stopping = false;
        std::uint64_t generation = 0;  // bumped by cancelAll: delayed adds of before are dropped

        void enqueue(std::function<void()> op, const std::uint64_t* onlyInGeneration) {
            {
                std::lock_guard lk(m);
                if (stopping || (onlyInGeneration && *onlyInGeneration != generation)) return;
                queue.push_back(std::move(op));
                RunLoop::main().backgroundWorkStarted();
                if (queue.size() > std::size_t(idle) && threads.size() < std::size_t(width)) {
                    threads.emplace_back([self = shared_from_this()] { self->work(); });
                }
            }
            workCv.notify_one();
        }

        void work() {
            std::unique_lock lk(m);
            for (;;) {
                ++idle;
                const bool woken = workCv.wait_for(lk, std::chrono::duration<double>(workerLifetime.load()),
                                                   [&] { return stopping || !queue.empty(); });
                --idle;
                if (stopping) return;
                if (!woken) {
                    leave();
                    return;
                }
                auto op = std::move(queue.front());
                queue.pop_front();
                ++running;
                lk.unlock();
                op();
                op = nullptr;  // what it captured goes before the queue counts as idle
                lk.lock();
                --running;
                RunLoop::main().backgroundWorkFinished();
                idleCv.notify_all();
            }
        }

        // An idle worker ends: it takes itself out of `threads` (the next add starts another) and
        // is not joined, so nothing waits for it. Called with the lock held.
        void leave() {
            const auto me = std::this_thread::get_id();
            for (auto it = threads.begin(); it != threads.end(); ++it)
                if (it->get_id() == me) {
                    it->detach();
                    threads.erase(it);
                    break;
                }
        }

        // Drops what has not started (destroyed outside the lock).
        void dropQueued() {
            std::deque<std::function<void()>> dropped;
            {
                std::lock_guard lk(m);
                dropped.swap(queue);
                ++generation;
                for (std::size_t i = 0; i < dropped.size(); ++i) RunLoop::main().backgroundWorkFinished();
            }
            RunLoop::main().cancelAll(this);
            idleCv.notify_all();
        }
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};

OperationQueue::OperationQueue(std::string name, int width) : impl_(std::make_unique<Impl>()) {
    impl_->state->name = std::move(name);
    impl_->state->width = width < 1 ? 1 : width;
    Registry& r = registry();
    std::lock_guard lk(r.m);
    // Forget queues that are gone.
    for (size_t i = r.states.size(); i-- > 0;) {
        if (r.states[i].expired()) {
            r.states.erase(r.states.begin() + static_cast<std::ptrdiff_t>(i));
            r.idleTests.erase(r.idleTests.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    std::weak_ptr<Impl::State> weak = impl_->state;
    r.states.push_back(weak);
    r.idleTests.push_back([weak] {
        auto s = weak.lock();
        if (!s) return true;
        std::lock_guard lk(s->m);
        return s->queue.empty() && s->running == 0;
    });
}

OperationQueue::~OperationQueue() {
    auto& s = *impl_->state;
    s.dropQueued();
    std::vector<std::thread> threads;
    {
        std::lock_guard lk(s.m);
        s.stopping = true;
        threads.swap(s.threads);
    }
    s.workCv.notify_all();
    for (auto& t : threads) {
        // The last owner may let go of the queue from inside one of its own operations.
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else {
            t.join();
        }
    }
}

void OperationQueue::add(std::function<void()> op) { impl_->state->enqueue(std::move(op), nullptr); }

void OperationQueue::addAfter(double delaySeconds, std::function<void()> op) {
    std::uint64_t generation;
    {
        std::lock_guard lk(impl_->state->m);
        generation = impl_->state->generation;
    }
    std::weak_ptr<Impl::State> weak = impl_->state;
    // The wait runs on the main loop's clock, so it follows virtual time in tests.
    RunLoop::main().performAfter(
        delaySeconds,
        [weak, generation, op = std::move(op)]() mutable {
            if (auto s = weak.lock()) s->enqueue(std::move(op), &generation);
        },
        impl_->state.get());
}

void OperationQueue::cancelAll() { impl_->state->dropQueued(); }

void OperationQueue::waitUntilIdle() {
    auto& s = *impl_->state;
    std::unique_lock lk(s.m);
    s.idleCv.wait(lk, [&] { return s.queue.empty() && s.running == 0; });
}

bool OperationQueue::waitUntilIdleFor(double seconds) {
    auto& s = *impl_->state;
    std::unique_lock lk(s.m);
    return s.idleCv.wait_for(lk, std::chrono::duration<double>(seconds), [&] { return s.queue.empty() && s.running == 0; });
}

std::size_t OperationQueue::workerCount() const {
    auto& s = *impl_->state;
    std::lock_guard lk(s.m);
    return s.threads.size();
}

void OperationQueue::setIdleWorkerLifetime(double seconds) { workerLifetime = seconds < 0 ? 0 : seconds; }

double OperationQueue::idleWorkerLifetime() { return workerLifetime.load(); }

std::size_t OperationQueue::operationCount() const {
    auto& s = *impl_->state;
    std::lock_guard lk(s.m);
    return s.queue.size() + std::size_t(s.running);
}

const std::string& OperationQueue::name() const { return impl_->state->name; }

int OperationQueue::width() const { return impl_->state->width; }

namespace {

OperationQueue& backgroundPool() {
    // Never destroyed: jobs may still be running while the process exits.
    static OperationQueue* pool = new OperationQueue("background", 4);
    return *pool;
}

}  // namespace

void runInBackground(std::function<void()> fn) { backgroundPool().add(std::move(fn)); }

void runInBackgroundAfter(double delaySeconds, std::function<void()> fn) {
    backgroundPool().addAfter(delaySeconds, std::move(fn));
}

OperationQueue& pictureQueue() {
    static OperationQueue* queue = new OperationQueue("pictures", 1);  // never destroyed, as the pool
    return *queue;
}

OperationQueue& rowPictureQueue() {
    static OperationQueue* queue = new OperationQueue("row pictures", 1);  // never destroyed, as the pool
    return *queue;
}

void waitForBackgroundIdle() {
    // A job may start a decode, and a decode's caller may post a job: the pool, then the
    // pictures, then the pool again.
    backgroundPool().waitUntilIdle();
    pictureQueue().waitUntilIdle();
    rowPictureQueue().waitUntilIdle();
    backgroundPool().waitUntilIdle();
}

bool allQueuesIdle() {
    std::vector<std::function<bool()>> tests;
    {
        Registry& r = registry();
        std::lock_guard lk(r.m);
        tests = r.idleTests;
    }
    for (const auto& idle : tests)
        if (!idle()) return false;
    return true;
}

}  // namespace plat

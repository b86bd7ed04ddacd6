#pragma once
// The process-wide objects, all of one shape:
// - a service with one instance is a plat::Singleton<T>: its sharedInstance() (or shared())
//   asks Singleton<T>::instance(make), which makes it on first use; it is never destroyed at
//   exit, since queue workers and handlers at exit may still use it;
// - a hook a lower layer leaves open is a plat::Hook<F>: empty until installServices() sets it
//   at start, never set by a static initialiser or on first use.
// Services::reset() drops every instance (the newest first) and empties every hook, so that
// the next test starts from fresh services; the program itself never calls it.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace plat {

class Services {
public:
    // Tests only, on the main thread, with no work under way: empties every hook and drops
    // every instance; an object still held elsewhere lives on, detached.
    static void reset();
    // A step of the reset (the Singleton and Hook templates register theirs).
    static void onReset(std::function<void()> step);
};

template <typename T>
class Singleton {
public:
    // The instance, made by make() on first use; then finish(instance) completes its set-up.
    // A call made during finish() on the same thread gets the instance being set up; other
    // threads wait until it is finished.
    template <typename Make, typename Finish>
    static std::shared_ptr<T> instance(Make&& make, Finish&& finish) {
        Slot& s = slot();
        if (s.ready.load(std::memory_order_acquire)) {
            if (auto made = s.made.load()) return made;
        }
        std::lock_guard guard(s.lock);
        if (auto made = s.made.load()) return made;
        std::shared_ptr<T> made = make();
        s.made.store(made);
        finish(made);
        s.ready.store(true, std::memory_order_release);
        return made;
    }
    template <typename Make>
    static std::shared_ptr<T> instance(Make&& make) {
        return instance(std::forward<Make>(make), [](const std::shared_ptr<T>&) {});
    }
    // Puts another instance in its place (a value such as the settings).
    static void replace(std::shared_ptr<T> made) {
        Slot& s = slot();
        std::lock_guard guard(s.lock);
        s.ready.store(made != nullptr, std::memory_order_release);
        made = s.made.exchange(std::move(made));
    }
    // The instance when one was made, else null (nothing is made).
    static std::shared_ptr<T> existing() { return slot().made.load(); }

private:
    struct Slot {
        std::recursive_mutex lock;
        std::atomic<std::shared_ptr<T>> made;
        std::atomic<bool> ready{false};
    };
    static Slot& slot() {
        // Never destroyed: see the top of this file.
        static Slot* const s = [] {
            auto* made = new Slot();
            Services::onReset([made] {
                std::shared_ptr<T> dropped;
                {
                    std::lock_guard guard(made->lock);
                    made->ready.store(false, std::memory_order_release);
                    dropped = made->made.exchange(nullptr);
                }
                // Destroyed outside the lock: its destructor may ask other services.
            });
            return made;
        }();
        return *s;
    }
};

// A hook: a function a lower layer calls and an upper one provides. Any thread. Each hook is
// one never-destroyed object: `static auto& hook = plat::Hook<void()>::make();`.
template <typename F>
class Hook {
public:
    static Hook& make() {
        auto* made = new Hook();
        Services::onReset([made] { made->set({}); });
        return *made;
    }
    void set(std::function<F> fn) {
        std::function<F> old;
        std::lock_guard guard(lock_);
        std::swap(old, fn_);
        fn_ = std::move(fn);
    }
    // The function set, empty when none is.
    std::function<F> get() const {
        std::lock_guard guard(lock_);
        return fn_;
    }

private:
    Hook() = default;
    mutable std::mutex lock_;
    std::function<F> fn_;
};

}  // namespace plat

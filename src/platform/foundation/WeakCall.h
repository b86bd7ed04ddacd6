#pragma once
// A callback that reaches an object only while it lives: weakCall(weak, fn) answers a callable
// that locks the weak reference and, when the object is still there, calls fn(object, args...);
// otherwise it does nothing. For the timers, replies and notifications that may outlive the
// object that asked for them.
#include <memory>
#include <utility>

namespace plat {

template <typename T, typename Fn>
auto weakCall(std::weak_ptr<T> weak, Fn fn) {
    return [weak = std::move(weak), fn = std::move(fn)](auto&&... args) {
        if (auto self = weak.lock()) fn(*self, std::forward<decltype(args)>(args)...);
    };
}

template <typename T, typename Fn>
auto weakCall(const std::shared_ptr<T>& strong, Fn fn) {
    return weakCall(std::weak_ptr<T>(strong), std::move(fn));
}

}  // namespace plat

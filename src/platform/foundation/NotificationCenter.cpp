#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace plat {

namespace {

struct Observer {
    std::uint64_t id = 0;
    std::function<void(const Notification&)> fn;
    std::atomic<bool> active{true};
};

}  // namespace

struct NotificationCenter::Impl {
    mutable std::mutex m;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Observer>>> byName;
    std::uint64_t nextId = 1;

    void remove(const std::string& name, std::uint64_t id) {
        std::shared_ptr<Observer> gone;  // its callback is released outside the lock
        std::lock_guard lk(m);
        auto it = byName.find(name);
        if (it == byName.end()) return;
        auto& list = it->second;
        for (auto o = list.begin(); o != list.end(); ++o) {
            if ((*o)->id == id) {
                (*o)->active = false;
                gone = std::move(*o);
                list.erase(o);
                break;
            }
        }
        if (list.empty()) byName.erase(it);
    }

    // Held by the observer's owner; dropping it ends the observation.
    struct Registration {
        std::weak_ptr<Impl> center;
        std::string name;
        std::uint64_t id = 0;
        ~Registration() {
            if (auto c = center.lock()) c->remove(name, id);
        }
    };
};

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: tokens held by statics may outlive the others.
    static NotificationCenter* center = [] {
        auto* c = new NotificationCenter();
        c->impl_ = std::make_shared<Impl>();
        return c;
    }();
    return *center;
}

std::shared_ptr<NotificationCenter::Impl> NotificationCenter::impl() {
    return impl_;
}

ObserverToken NotificationCenter::addObserver(const std::string& name,
                                              std::function<void(const Notification&)> fn) {
    auto center = impl();
    auto obs = std::make_shared<Observer>();
    obs->fn = std::move(fn);
    {
        std::lock_guard lk(center->m);
        obs->id = center->nextId++;
        center->byName[name].push_back(obs);
    }
    auto reg = std::make_shared<Impl::Registration>();
    reg->center = center;
    reg->name = name;
    reg->id = obs->id;
    return reg;
}

void NotificationCenter::post(const std::string& name, const Value& object, const Value& userInfo) {
    // The center lives as long as the process; no reference is taken for a post.
    Impl& center = *impl_;
    // Most names have one or two observers: their snapshot stays on the stack.
    constexpr std::size_t kFew = 4;
    std::shared_ptr<Observer> few[kFew];
    std::vector<std::shared_ptr<Observer>> many;
    std::size_t count = 0;
    {
        std::lock_guard lk(center.m);
        auto it = center.byName.find(name);
        if (it == center.byName.end()) return;
        count = it->second.size();
        if (count <= kFew) std::copy(it->second.begin(), it->second.end(), few);
        else many = it->second;
    }
    const Notification n{name, object, userInfo};
    // Observers added during delivery wait for the next post; removed ones are skipped.
    const std::shared_ptr<Observer>* list = count <= kFew ? few : many.data();
    for (std::size_t i = 0; i < count; ++i)
        if (list[i]->active) list[i]->fn(n);
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    if (!impl_) return 0;
    std::lock_guard lk(impl_->m);
    auto it = impl_->byName.find(name);
    return it == impl_->byName.end() ? 0 : it->second.size();
}

}  // namespace plat

#pragma once
// Process-wide named notifications, delivered synchronously on the posting thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

namespace plat {

struct Notification {
    std::string name;
    Value object;    // null when none
    Value userInfo;  // null or a dictionary
};

// Observation stays active while its token is alive.
using ObserverToken = std::shared_ptr<void>;

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    [[nodiscard]] ObserverToken addObserver(const std::string& name,
                                            std::function<void(const Notification&)> fn);
    void post(const std::string& name, const Value& object = nullptr,
              const Value& userInfo = nullptr);
    std::size_t observerCount(const std::string& name) const;

private:
    NotificationCenter() = default;
    struct Impl;
    std::shared_ptr<Impl> impl_ = nullptr;
    std::shared_ptr<Impl> impl();
};

}  // namespace plat

#include "platform/foundation/Services.h"

#include <vector>

namespace plat {

namespace {

std::mutex& stepsLock() {
    static auto* const lock = new std::mutex;
    return *lock;
}

std::vector<std::function<void()>>& steps() {
    static auto* const list = new std::vector<std::function<void()>>;
    return *list;
}

}  // namespace

void Services::onReset(std::function<void()> step) {
    std::lock_guard guard(stepsLock());
    steps().push_back(std::move(step));
}

void Services::reset() {
    std::vector<std::function<void()>> all;
    {
        std::lock_guard guard(stepsLock());
        all = steps();
    }
    // The newest first: a service made later may use one made earlier while it goes.
    for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)();
}

}  // namespace plat

#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"

#include <mutex>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

namespace {

std::mutex& eventsLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& events() {
    static std::vector<std::string> list;
    return list;
}

}  // namespace

void TukAnalytics::didEvent(const std::optional<std::string>& name) {
    if (!TKGlobal::isValidString(name)) return;
    std::lock_guard<std::mutex> guard(eventsLock());
    events().push_back(*name);
}

std::vector<std::string> TukAnalytics::reportedEvents() {
    std::lock_guard<std::mutex> guard(eventsLock());
    return events();
}

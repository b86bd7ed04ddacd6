/*
 * Keeps, under a mutex, the last non-empty API key a start was given and how many starts were
 * accepted; reset clears both.
 */
#include "platform/sdk/CrashReporter.h"

#include "platform/foundation/Services.h"

namespace plat {

CrashReporter& CrashReporter::shared() {
    return *Singleton<CrashReporter>::instance([] { return std::shared_ptr<CrashReporter>(new CrashReporter()); });
}

bool CrashReporter::startWithApiKey(const std::string& apiKey) {
    // An empty key is refused before locking and is not counted.
    if (apiKey.empty()) return false;
    std::lock_guard guard(mutex_);
    apiKey_ = apiKey;
    ++starts_;
    return true;
}

std::optional<std::string> CrashReporter::apiKey() const {
    std::lock_guard guard(mutex_);
    return apiKey_;
}

int CrashReporter::startCount() const {
    std::lock_guard guard(mutex_);
    return starts_;
}

void CrashReporter::reset() {
    std::lock_guard guard(mutex_);
    apiKey_.reset();
    starts_ = 0;
}

}  // namespace plat

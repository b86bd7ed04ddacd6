#pragma once
// The crash-reporting service. Nothing is sent anywhere: the stand-in keeps the key it was
// started with. Safe from any thread.
#include <mutex>
#include <optional>
#include <string>

namespace plat {

class CrashReporter {
public:
    static CrashReporter& shared();

    // Answers false for an empty key; a second start replaces the key.
    bool startWithApiKey(const std::string& apiKey);
    std::optional<std::string> apiKey() const;
    int startCount() const;
    void reset();

private:
    CrashReporter() = default;

    mutable std::mutex mutex_;
    std::optional<std::string> apiKey_;
    int starts_ = 0;
};

}  // namespace plat

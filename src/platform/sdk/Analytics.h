#pragma once
// The usage-analytics service. Nothing here reaches a real collector: the stand-in keeps what it
// was asked, in order, so that tests and the simulator can read it back. Safe from any thread.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"

namespace plat {

class Analytics {
public:
    enum class CallKind { CrashReport, Start, Log, Event, PageBegin, PageEnd };

    // One request as the service received it.
    struct Call {
        CallKind kind = CallKind::Event;
        std::string name;                    // event or page; empty for the switches and start
        std::optional<std::string> channel;  // Start only
        bool enabled = false;                // CrashReport and Log only
        Date date;

        bool operator==(const Call&) const = default;
    };

    static Analytics& shared();

    // Signals that end the process are reported at the next start.
    void setCrashReportEnabled(bool enabled);
    // Opens a session for the application key and its distribution channel.
    void startWithAppKey(const std::string& appKey, const std::optional<std::string>& channel);
    void setLogEnabled(bool enabled);
    void event(const std::string& name);
    // Timing of a named page.
    void beginLogPageView(const std::string& page);
    void endLogPageView(const std::string& page);

    // What was asked so far.
    std::vector<Call> calls() const;
    std::vector<std::string> events() const;
    std::optional<std::string> appKey() const;  // of the last start
    bool crashReportEnabled() const;
    bool logEnabled() const;
    void reset();

private:
    Analytics() = default;
    void record(Call call);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::optional<std::string> appKey_;
    bool crashReportEnabled_ = false;
    bool logEnabled_ = false;
};

}  // namespace plat

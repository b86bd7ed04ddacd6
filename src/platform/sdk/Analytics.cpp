/*
 * Stamps each analytics request with the current date and appends it, under one mutex, to an
 * ordered list that the accessors copy out. Every public request method builds its Call with
 * makeCall and passes it through record, so the lock and the append happen in one place.
 * CrashReport and Log calls also set the matching switch, and a start first stores its app key.
 */
#include "platform/sdk/Analytics.h"

#include "platform/foundation/Services.h"
#include "platform/foundation/RecordLog.h"

namespace plat {

namespace {

Analytics::Call makeCall(Analytics::CallKind kind, std::string name = {}, bool enabled = false) {
    Analytics::Call call;
    call.kind = kind;
    call.name = std::move(name);
    call.enabled = enabled;
    return call;
}

}  // namespace

Analytics& Analytics::shared() {
    return *Singleton<Analytics>::instance([] { return std::shared_ptr<Analytics>(new Analytics()); });
}

void Analytics::record(Call call) {
    // The date is taken before the lock, so a call that waits for the mutex keeps the time it was
    // made.
    call.date = Date::now();
    std::lock_guard guard(mutex_);
    // Only the two switches change state here; Start, Event and page calls are only appended.
    switch (call.kind) {
    case CallKind::CrashReport:
        crashReportEnabled_ = call.enabled;
        break;
    case CallKind::Log:
        logEnabled_ = call.enabled;
        break;
    default:
        break;
    }
    appendRecord(calls_, std::move(call));
}

void Analytics::setCrashReportEnabled(bool enabled) {
    record(makeCall(CallKind::CrashReport, {}, enabled));
}

void Analytics::startWithAppKey(const std::string& appKey, const std::optional<std::string>& channel) {
    {
        std::lock_guard guard(mutex_);
        appKey_ = appKey;
    }
    Call call = makeCall(CallKind::Start);
    call.channel = channel;
    record(std::move(call));
}

void Analytics::setLogEnabled(bool enabled) {
    record(makeCall(CallKind::Log, {}, enabled));
}

void Analytics::event(const std::string& name) {
    record(makeCall(CallKind::Event, name));
}

void Analytics::beginLogPageView(const std::string& page) {
    record(makeCall(CallKind::PageBegin, page));
}

void Analytics::endLogPageView(const std::string& page) {
    record(makeCall(CallKind::PageEnd, page));
}

// Returns a copy, so the caller can read it while other threads keep recording.
std::vector<Analytics::Call> Analytics::calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

std::vector<std::string> Analytics::events() const {
    std::lock_guard guard(mutex_);
    std::vector<std::string> names;
    for (const Call& call : calls_) {
        if (call.kind == CallKind::Event) names.push_back(call.name);
    }
    return names;
}

std::optional<std::string> Analytics::appKey() const {
    std::lock_guard guard(mutex_);
    return appKey_;
}

bool Analytics::crashReportEnabled() const {
    std::lock_guard guard(mutex_);
    return crashReportEnabled_;
}

bool Analytics::logEnabled() const {
    std::lock_guard guard(mutex_);
    return logEnabled_;
}

// Only what was recorded is cleared; the shared instance itself stays.
void Analytics::reset() {
    std::lock_guard guard(mutex_);
    calls_.clear();
    appKey_.reset();
    crashReportEnabled_ = false;
    logEnabled_ = false;
}

}  // namespace plat

/*
 * Connects the screens to the analytics service and the own trace log. didEvent reports to both,
 * while the page calls go only to the service. startSend queues a trace-log upload on the shared
 * state. The key comes from the settings, else from the built-in constant. The last queued upload
 * is kept in a process-wide singleton guarded by its own lock.
 */
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "Classes/TuKaKit/CoreKit/TukAnalyticsInstance.h"
#include "Classes/TuKaKit/CoreKit/TukZipTraceLogAndUploadOperation.h"
#include "platform/foundation/Services.h"
#include "platform/sdk/Analytics.h"
#include "platform/foundation/Settings.h"

namespace {

// 32 upper-case hexadecimal digits, as the analytics service issues them.
constexpr std::string_view kAnalyticsKey = "5F3A9C1E7B2D4086A1C3E5F7092B4D6E";

std::mutex& sendLock() {
    static std::mutex lock;
    return lock;
}

struct LastSend {
    std::shared_ptr<TukZipTraceLogAndUploadOperation> operation;
};
std::shared_ptr<TukZipTraceLogAndUploadOperation>& lastSendOperation() {
    return plat::Singleton<LastSend>::instance([] { return std::make_shared<LastSend>(); })->operation;
}

}  // namespace

std::string TukAnalytics::analyticsKey() {
    const std::string& value = plat::Settings::current()->analyticsKey;
    // An empty setting counts as unset.
    return !value.empty() ? value : std::string(kAnalyticsKey);
}

void TukAnalytics::startAnalytics() {
    auto& analytics = plat::Analytics::shared();
    analytics.setCrashReportEnabled(true);
    // The channel is read from the current shared state at each start, so a later start picks up a
    // changed channel.
    analytics.startWithAppKey(analyticsKey(), TKSharedState::current()->channel());
    analytics.setLogEnabled(false);
}

void TukAnalytics::didEvent(const std::optional<std::string>& name) {
    if (!TKGlobal::isValidString(name)) return;
    plat::Analytics::shared().event(*name);
    TukAnalyticsInstance::sharedInstance()->didEvent(*name);
}

void TukAnalytics::event(const std::optional<std::string>&) {
    // Only the switch is read; these call sites stay without effect.
    [[maybe_unused]] const bool enabled = TKSharedState::current()->analyticsSwitchOn();
}

void TukAnalytics::beginEvent(const std::optional<std::string>& page) {
    trackPageBegin(page);
}

void TukAnalytics::endEvent(const std::optional<std::string>& page) {
    trackPageEnd(page);
}

void TukAnalytics::trackPageBegin(const std::optional<std::string>& page) {
    if (page) plat::Analytics::shared().beginLogPageView(*page);
}

void TukAnalytics::trackPageEnd(const std::optional<std::string>& page) {
    if (page) plat::Analytics::shared().endLogPageView(*page);
}

void TukAnalytics::startSend() {
    auto operation = std::make_shared<TukZipTraceLogAndUploadOperation>();
    {
        std::lock_guard guard(sendLock());
        // Replacing the stored operation only drops this reference; the queued lambda below still
        // holds the operation until it has run.
        lastSendOperation() = operation;
    }
    TKSharedState::current()->addOperation([operation] { operation->main(); });
}

std::vector<std::string> TukAnalytics::reportedEvents() {
    return plat::Analytics::shared().events();
}

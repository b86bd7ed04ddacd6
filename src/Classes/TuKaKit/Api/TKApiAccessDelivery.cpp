// How a started request reports: callbacks, the new order's request delegate, cancellation
// by type and the network-error hook.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/net/HttpClient.h"

TKApiAccess::TKApiAccess() = default;

TKApiAccess::TKApiAccess(std::weak_ptr<TKApiAccessDelegate> delegate) : delegate_(std::move(delegate)) {}

TKApiAccess::~TKApiAccess() {
    delegate_.reset();
}

TKApiAccess::ClientRef TKApiAccess::selfRef() {
    ClientRef ref;
    ref.strong = weak_from_this().lock();
    ref.alive = alive_;
    ref.raw = this;
    return ref;
}

const plat::Value& TKApiAccess::decodedReply(const plat::HttpRequest& request) {
    // Parsed once, by the network-error hook when it ran; an unreadable reply
    // (not JSON, nested too deep) is null.
    return request.responseJson();
}

void TKApiAccess::startRequest(const plat::HttpRequestPtr& request, std::optional<int> failureType,
                               ReplyHandler onReply) {
    const ClientRef ref = selfRef();
    request->setCompletionBlock([ref, onReply = std::move(onReply)](const plat::HttpRequestPtr& r) {
        TKApiAccess* self = ref.get();
        if (self) onReply(*self, decodedReply(*r));
    });
    request->setFailedBlock([ref, failureType](const plat::HttpRequestPtr& r) {
        TKApiAccess* self = ref.get();
        if (!self || !failureType) return;
        if (auto delegate = self->delegate_.lock())
            delegate->tkApiAccessFailWithErrorWithType(*self, r->error(), *failureType);
    });
    startTracked(request);
}

void TKApiAccess::startTracked(const plat::HttpRequestPtr& request) {
    std::erase_if(started_, [](const auto& r) { return r.expired(); });
    started_.push_back(request);
    request->startAsynchronous();
}

void TKApiAccess::cancelRequests() {
    auto started = std::move(started_);
    started_.clear();
    for (const auto& weak : started)
        if (auto request = weak.lock()) request->cancel();
}

void TKApiAccess::requestFinished(const plat::HttpRequestPtr& request) {
    if (requestTypeOf(request->userInfo()) != TKApiRequestType::kNewOrder) return;
    auto model = TKOrderModel::parseDataFromJson(decodedReply(*request));
    if (auto delegate = delegate_.lock()) delegate->tkApiAccessNewOrderModel(*this, model);
}

void TKApiAccess::requestFailed(const plat::HttpRequestPtr& request) {
    if (auto delegate = delegate_.lock())
        delegate->tkApiAccessFailWithErrorWithType(*this, request->error(), requestTypeOf(request->userInfo()));
}

int TKApiAccess::requestTypeOf(const plat::Value& userInfo) {
    if (!userInfo.is_object()) return 0;
    const auto it = userInfo.find(kApiRequestType);
    if (it == userInfo.end()) return 0;
    if (it->is_number_integer() || it->is_number_unsigned()) return it->get<int>();
    if (it->is_number_float()) return static_cast<int>(it->get<double>());
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_string()) return std::atoi(it->get<std::string>().c_str());  // "3", as the new order tags
    return 0;
}

void TKApiAccess::cancelRequestForType(int type) {
    plat::HttpClient::shared().cancelWhere(
        [type](const plat::HttpRequest& request) { return requestTypeOf(request.userInfo()) == type; });
}

void TKApiAccess::cancelPoiViewRequest() {
    cancelRequestForType(TKApiRequestType::kPlaceSuggestion);
    cancelRequestForType(TKApiRequestType::kPlaceSearch);
    cancelRequestForType(TKApiRequestType::kRecommend);
}

namespace {

// The last failure the exception log holds, and how often it came since. A client retrying an
// unusable reply every second must not write an entry each time.
struct RepeatedFailure {
    std::mutex lock;
    std::string logPath;  // the log the entry went to; a new or removed log starts afresh
    std::string kind;
    std::uint64_t count = 0;
    std::uint64_t countWritten = 1;
};

// Held by the caller for the whole write: a test may drop it meanwhile.
std::shared_ptr<RepeatedFailure> lastFailure() {
    return plat::Singleton<RepeatedFailure>::instance([] { return std::make_shared<RepeatedFailure>(); });
}

bool isPowerOfTen(std::uint64_t n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}

// Writes the entry unless it repeats the kind of the last one; a repeat is counted, and the
// count written at 10, 100, 1000... times and when another kind of failure comes.
void writeFailure(const std::string& kind, const std::function<std::string()>& entry) {
    const std::shared_ptr<RepeatedFailure> held = lastFailure();
    RepeatedFailure& last = *held;
    std::lock_guard<std::mutex> guard(last.lock);
    const std::optional<std::string> log = TKFileUtil::crashLogPath();
    const bool sameLog = log && *log == last.logPath;
    auto writeCount = [&] {
        TKFileUtil::writeMaskedException("#####the same failure " + std::to_string(last.count) +
                                         " times in all: " + last.kind);
        last.countWritten = last.count;
    };
    if (sameLog && kind == last.kind) {
        ++last.count;
        if (isPowerOfTen(last.count)) writeCount();
        return;
    }
    if (sameLog && last.count > last.countWritten) writeCount();
    TKFileUtil::writeMaskedException(entry());
    last.logPath = TKFileUtil::crashLogPath().value_or("");
    last.kind = kind;
    last.count = last.countWritten = 1;
}

// The address without its query, which changes from try to try (time, position, signature).
std::string placeOf(const std::string& url) { return OVLoger::maskSecrets(url.substr(0, url.find('?'))); }

}  // namespace

namespace {

// Whether the last request that reached an outcome found no server (read from any thread).
std::atomic<bool> gServerUnreachable{false};
// Whether a 404 of one of the operator's operations was said.
std::atomic<bool> gNotFoundSaid{false};

std::string serverOf(const std::string& url) {
    const auto scheme = url.find("://");
    const auto end = scheme == std::string::npos ? std::string::npos : url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

// Where the program wants the reach lines besides the console.
std::mutex gReachSinkMutex;
std::function<void(const std::string&)> gReachSink;

void sayReach(const std::string& line) {
    OVConsoleLog("{}", line);
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(gReachSinkMutex);
        sink = gReachSink;
    }
    if (sink) sink(line);
}

// A 404 from the API or payment base means the base names no such server's API (a wrong path):
// every operation will fail alike, so the setting to fix is said once.
void noteNotFound(const plat::HttpRequest& request) {
    const std::string url = request.url().substr(0, request.url().find('?'));
    const std::pair<const char*, std::string> bases[] = {{"TUKA_API_BASE", TKApiSettings::apiBase()},
                                                         {"TUKA_PAY_BASE", TKApiSettings::payBase()}};
    for (const auto& [setting, base] : bases) {
        if (base.empty() || url.size() <= base.size() + 1 || url.compare(0, base.size(), base) != 0 ||
            url[base.size()] != '/')
            continue;
        if (gNotFoundSaid.exchange(true)) return;
        sayReach("The server at " + OVLoger::maskSecrets(base) + " has no " +
                 OVLoger::maskSecrets(url.substr(base.size() + 1, 80)) + " (404 Not Found): check " + setting + ".");
        return;
    }
}

}  // namespace

void TKApiAccess::resetServerReach() {
    gServerUnreachable = false;
    gNotFoundSaid = false;
}

void TKApiAccess::setServerReachSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(gReachSinkMutex);
    gReachSink = std::move(sink);
}

void TKApiAccess::noteServerReach(const plat::HttpRequest& request) {
    // One console line when the server stops answering and one when it answers again,
    // however many retries come between; the exception log keeps each failure.
    const plat::HttpError error = request.error();
    const bool unreachable = error.kind == plat::HttpErrorKind::Timeout ||
                             (error.kind == plat::HttpErrorKind::ConnectionFailed && !error.replyTooLarge &&
                              request.responseStatusCode() <= 0);
    const bool reached = !error;
    if (!unreachable && !reached) return;
    if (gServerUnreachable.exchange(unreachable) == unreachable) return;
    const std::string server = serverOf(request.url());
    const std::string line = unreachable ? "The server at " + server + " cannot be reached; retrying quietly."
                                         : "The server at " + server + " answers again.";
    sayReach(line);
}

void TKApiAccess::networkErrorHook(const plat::HttpRequest& request) {
    noteServerReach(request);
    const int status = request.responseStatusCode();
    if (status == 404) noteNotFound(request);
    const plat::HttpError error = request.error();
    // Every 2xx is a success; only a status from 300 on, or a time-out, is a network error.
    if (status >= 300 || error.kind == plat::HttpErrorKind::Timeout) {
        plat::NotificationCenter::defaultCenter().post(kNetErrorNotifier, plat::Value(status), request.userInfo());
        // Only what came from outside is masked, so the status stays readable.
        writeFailure("code " + std::to_string(status) + "/" + std::to_string(error.code()) + " " +
                         placeOf(request.url()),
                     [&] {
                         return "#####request failed res code:" + std::to_string(status) +
                                "  res msg:" + OVLoger::maskSecrets(request.responseStatusMessage()) +
                                "  timeOutCode::" + std::to_string(error.code()) +
                                " timeOutDesc::" + OVLoger::maskSecrets(plat::describe(error.userInfo())) +
                                "-->>" + OVLoger::maskSecrets(request.url());
                     });
    } else if (error.replyTooLarge) {
        writeFailure("too large " + placeOf(request.url()), [&] {
            return "#####" + OVLoger::maskSecrets(request.url()) + "----->response too large::::" + error.message;
        });
    } else if (!request.responseIsJson()) {
        writeFailure("not json " + placeOf(request.url()), [&] {
            // The entry keeps only its first bytes; cutting first spares masking the whole body.
            const std::string body =
                TKFileUtil::cutText(request.responseString(), 2 * TKFileUtil::kExceptionEntryLimit);
            return "#####" + OVLoger::maskSecrets(request.url()) + "----->response not json::::" +
                   OVLoger::maskSecrets(body);
        });
    }
}

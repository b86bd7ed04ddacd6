// The push token, activation, log uploads and feedback.
#include <cstdint>
#include <cstdio>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessParams.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/UserDefaults.h"

// Logs through the shared logger with the caller's file, function and line; type and save are
// passed through unchanged.
#define TK_LOG_RECORD(text, type, save) \
    OVLoger::GetInstance()->addLog((text), __FILE__, __func__, __LINE__, (type), (save))

namespace {

// A crash log shorter than this holds no entry worth sending.
constexpr std::uint64_t kMinCrashLogSize = 21;


}  // namespace

// The pushToken argument is not used; the saved token is sent instead. The request bypasses
// startRequest: it is not kept in started_, so cancelRequests leaves it running, and neither
// outcome reaches the delegate, only the log.
void TKApiAccess::collectDeviceToken(const Text& /*pushToken: the saved one is sent*/, const Text& phone) {
    plat::Value params = plat::Value::object();
    params["apptype"] = "101";
    safeSetValue(params, tkapi::pushTokenIfComplete(), "device_token");
    safeSetValue(params, phone, "phone");
    tkapi::setPosition(params, true);

    // The push token is a secret: the saved record shows it masked.
    plat::Value shown = params;
    if (shown.contains("device_token"))
        shown["device_token"] = OVLoger::maskSecret(shown["device_token"].get<std::string>());
    TK_LOG_RECORD(plat::describe(shown), 0, true);

    plat::HttpRequestPtr request = postDataWithGet(params, "device_token_collect", true);
    const ClientRef ref = selfRef();
    // Once ref no longer yields the client, the outcome is not logged.
    request->setCompletionBlock([ref](const plat::HttpRequestPtr& r) {
        if (!ref.get()) return;
        TK_LOG_RECORD(TKRequestModel::parseDataFromJson(decodedReply(*r))->description(), 0, true);
    });
    // A failure is logged by its message only; no failure type goes to the delegate.
    request->setFailedBlock([ref](const plat::HttpRequestPtr& r) {
        if (!ref.get()) return;
        TK_LOG_RECORD(r->error().message, 0, true);
    });
    request->startAsynchronous();
}

// Sends the device identifiers with the stored passenger token and phone; the reply goes to
// tkApiAccessActiveModel whatever its code, and failures come as kActive.
void TKApiAccess::avtiveWithMac(const Text& mac, const Text& idfa, const Text& idfv) {
    auto setting = TKSharedState::current();
    plat::Value params = plat::Value::object();
    safeSetValue(params, mac, "mac");
    safeSetValue(params, idfa, "idfa");
    safeSetValue(params, idfv, "idfv");
    params["apptype"] = "101";
    safeSetValue(params, setting->getPassengerToken(), "token");
    tkapi::setPosition(params, true);
    safeSetValue(params, setting->phoneNumber(), "phone");
    startRequest(postDataWithGet(params, "p_activate", false), TKApiRequestType::kActive,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKRequestModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessActiveModel(self, model);
                 });
}

void TKApiAccess::uploadTraceLog(const Text& zipPath, const std::vector<std::string>& filesAtPaths, int userType) {
    auto setting = TKSharedState::current();
    plat::Value params = plat::Value::object();
    // The user type goes as its decimal text, so 2 becomes "2".
    params["usertype"] = std::to_string(userType);
    params["ostype"] = "1";
    safeSetValue(params, setting->getPassengerToken(), "token");
    safeSetValue(params, setting->phoneNumber(), "phone");
    tkapi::setPosition(params, true);
    TK_LOG_RECORD(plat::describe(params), 1, false);

    plat::HttpRequestPtr request = postDataWithPost(params, "p_gettracelog");
    // Without a valid zip path, the upload carries only the parameters.
    if (TKGlobal::isValidString(zipPath)) {
        // The bytes are taken now: the zip may be replaced or deleted before the request runs.
        // An unreadable zip stays a file part, so that the request fails instead of going
        // up without it.
        const std::string name = plat::file::lastComponent(*zipPath);
        if (std::optional<plat::Data> bytes = plat::file::read(*zipPath)) {
            request->addData("__x_log", std::move(*bytes), name, "application/zip");
        } else {
            request->addFile("__x_log", *zipPath, name, "application/zip");
        }
    }
    std::optional<std::vector<std::string>> files;
    // An empty list leaves files absent and the user info unset, so the delegate gets nullopt
    // rather than an empty vector.
    if (!filesAtPaths.empty()) {
        plat::Value userInfo = plat::Value::object();
        userInfo["filesAtPaths"] = filesAtPaths;
        // This user info has no kApiRequestType, so requestTypeOf reads it as 0 and
        // cancelRequestForType(kTraceLog) does not select the upload.
        request->setUserInfo(userInfo);
        files = filesAtPaths;
    }
    // files is captured by value, so the delegate gets the paths as they were when the upload
    // began.
    startRequest(request, TKApiRequestType::kTraceLog, [files](TKApiAccess& self, const plat::Value& reply) {
        auto model = TKRequestModel::parseDataFromJson(reply);
        if (auto delegate = self.delegate().lock())
            delegate->tkApiAccessGetTraceLogModelFilesAtPaths(self, model, files);
    });
}

void TKApiAccess::sendCrashLog() {
    std::optional<plat::Data> bytes = TKFileUtil::readCrashLog();
    // Nothing is sent when there is no log or it is shorter than kMinCrashLogSize: a 20-byte log
    // stays, and a 21-byte one goes.
    if (!bytes || bytes->size() < kMinCrashLogSize) return;

    const std::optional<std::string> phone = TKSharedState::current()->phoneNumber();
    plat::Value params = plat::Value::object();
    safeSetValue(params, phone, "tel");
    safeSetValue(params, phone, "phone");
    safeSetValue(params, phone, "log");
    plat::HttpRequestPtr request = postDataWithPost(params, "uploadlog");
    // The server's file-part table names the part's file "file", of type octet-stream.
    request->addData("log", *bytes, "file", "application/octet-stream");
    // No failure type is given, so a failed upload is not reported to the delegate; the log simply
    // stays for the next call.
    startRequest(request, std::nullopt, [sent = std::move(*bytes)](TKApiAccess&, const plat::Value& reply) {
        auto model = TKRequestModel::parseDataFromJson(reply);
        // Any reply without a model, or with a nonzero code, keeps the log.
        if (!model || model->errorCode() != 0) return;
        // Entries written while the upload was under way have not been sent: the log then
        // stays whole and goes up again next time.
        if (TKFileUtil::readCrashLog() == sent) TKFileUtil::removeCrashLog();
    });
}

// Sends the passenger user token with the text and area; the reply goes to tkApiAccessFeekBack
// whatever its code, and failures come as kFeedBack.
void TKApiAccess::feedBackWithContent(const Text& content, const Text& area) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, TKSharedState::current()->getPassengerUserToken(), "token");
    safeSetValue(params, content, "feedback");
    safeSetValue(params, area, "area");
    startRequest(postDataWithPost(params, "p_feedback"), TKApiRequestType::kFeedBack,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKRequestModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessFeekBack(self, model);
                 });
}

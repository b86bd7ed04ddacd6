/*
 * Reads the errno/errmsg envelope that starts every reply into a TKRequestModel, and reacts when
 * the reply reports errno 101. parseDataFromJson builds a fresh model and hands it to
 * initDataFromJson, which subclasses also call before reading their own keys. envelopeCode screens
 * the errno value, so a non-numeric one reads as -1 instead of being converted. For errno 101 in
 * any class whose className is not TKPassengerUserModel, the method logs, records an analytics
 * event, clears the saved passenger token and posts two notifications. description and
 * requestFakeData read and reset the same errorCode_ and errorMsg_ pair.
 */
#include "Classes/Model/Base/TKRequestModel.h"

#include <cstdio>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

// Fallback message, used only when the code is nonzero and errmsg gives nothing usable.
const char* const kBusyMessage = "系统忙碌中";

// "errno" as a number or a numeric text; anything else (a word, an empty text, an object) is
// -1, so that a garbled envelope never reads as success.
std::int32_t envelopeCode(const plat::Value& json) {
    const auto it = json.find("errno");
    if (it == json.end()) return -1;
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        // Skips leading whitespace and one sign, then requires a digit. For example, " -3" passes
        // on to intValueForKey, while "abc" or "" returns -1 here.
        std::size_t at = text.find_first_not_of(" \t\n\r");
        if (at != std::string::npos && (text[at] == '-' || text[at] == '+')) ++at;
        if (at >= text.size() || text[at] < '0' || text[at] > '9') return -1;
    }
    // Numbers, and texts that passed the digit check, are converted by intValueForKey with -1 as
    // the default.
    return intValueForKey(json, "errno", -1);
}

}  // namespace

std::shared_ptr<TKRequestModel> TKRequestModel::parseDataFromJson(const plat::Value& json) {
    auto model = std::make_shared<TKRequestModel>();
    model->initDataFromJson(json);
    return model;
}

TKRequestModel& TKRequestModel::initDataFromJson(const plat::Value& json) {
    // A non-object reply sets only the code; errorMsg_ keeps its old value and none of the errno
    // 101 effects run.
    if (!json.is_object()) {
        errorCode_ = -1;
        return *this;
    }
    errorCode_ = envelopeCode(json);
    errorMsg_ = stringValueForKey(json, "errmsg", std::nullopt, 2);
    // For example, errno 5 with no errmsg gets kBusyMessage, while code 0 keeps an absent message.
    if (errorCode_ != 0 && !TKGlobal::isValidString(errorMsg_)) errorMsg_ = kBusyMessage;

    // The login reply answers 101 itself; every other reply means the token is no longer accepted.
    if (errorCode_ == 101 && className() != "TKPassengerUserModel") {
        OVLoger::GetInstance()->addLog(className() + ",errorCode=101", __FILE__, __func__, __LINE__, 2,
                                       true);
        TukAnalytics::didEvent(std::string("errno_101"));
        // The token is cleared before either notification is posted.
        TKSharedState::current()->savePassengerToken(std::nullopt);
        auto& center = plat::NotificationCenter::defaultCenter();
        center.post("TK_kUnfinishTip", plat::Value(false));
        center.post("InvalidTokenNotification");
    }
    return *this;
}

std::string TKRequestModel::description() const {
    char address[32];
    // "%p" writes into a 32-byte buffer, and snprintf truncates anything longer.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string text = "<" + className() + ": " + address + ">,errorCode=" + std::to_string(errorCode_);
    // errmsg appears only for a failure code; an absent message is written "(null)".
    if (errorCode_ != 0) text += ",errmsg=" + (errorMsg_ ? *errorMsg_ : std::string("(null)"));
    return text;
}

bool TKRequestModel::requestFakeData() {
    // Resets the envelope so that isValid() reports true.
    errorCode_ = 0;
    errorMsg_.reset();
    return true;
}

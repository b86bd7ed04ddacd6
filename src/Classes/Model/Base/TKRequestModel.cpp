#include "Classes/Model/Base/TKRequestModel.h"

#include <cstdio>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

const char* const kBusyMessage = "系统忙碌中";

}  // namespace

std::shared_ptr<TKRequestModel> TKRequestModel::parseDataFromJson(const plat::Value& json) {
    auto model = std::make_shared<TKRequestModel>();
    model->initDataFromJson(json);
    return model;
}

TKRequestModel& TKRequestModel::initDataFromJson(const plat::Value& json) {
    if (!json.is_object()) {
        errorCode_ = -1;
        return *this;
    }
    errorCode_ = intValueForKey(json, "errno", -1);
    errorMsg_ = stringValueForKey(json, "errmsg", std::nullopt, 2);
    if (errorCode_ != 0 && !TKGlobal::isValidString(errorMsg_)) errorMsg_ = kBusyMessage;

    // The login reply answers 101 itself; every other reply means the token is no longer accepted.
    if (errorCode_ == 101 && className() != "TKPassengerUserModel") {
        OVLoger::GetInstance()->addLog(className() + ",errorCode=101", __FILE__, __func__, __LINE__, 2,
                                       true);
        TukAnalytics::didEvent(std::string("errno_101"));
        TKSharedState::current()->savePassengerToken(std::nullopt);
        auto& center = plat::NotificationCenter::defaultCenter();
        center.post("TK_kUnfinishTip", plat::Value(false));
        center.post("InvalidTokenNotification");
    }
    return *this;
}

std::string TKRequestModel::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string text = "<" + className() + ": " + address + ">,errorCode=" + std::to_string(errorCode_);
    if (errorCode_ != 0) text += ",errmsg=" + (errorMsg_ ? *errorMsg_ : std::string("(null)"));
    return text;
}

bool TKRequestModel::requestFakeData() {
    errorCode_ = 0;
    errorMsg_.reset();
    return true;
}

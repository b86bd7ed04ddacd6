// Account and configuration operations.
#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKGetNewCodeModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessParams.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLoger.h"

// The reply is read as a TKRequestModel, and a code below 0 is turned into nullptr before the
// delegate sees it, so the delegate gets either nullptr or a model with a code of 0 or more;
// failures go to tkApiAccessFailWithErrorWithType with type kSmsCode.
void TKApiAccess::getSmsCodeByPhone(const std::optional<std::string>& phone) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, phone, "phone");
    startRequest(postDataWithGet(params, "p_getsmscode", true), TKApiRequestType::kSmsCode,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     std::shared_ptr<TKRequestModel> model = TKRequestModel::parseDataFromJson(reply);
                     if (model->errorCode() < 0) model = nullptr;
                     // The delegate is held weakly and locked when the reply comes, so a reply
                     // that arrives after the delegate is gone is dropped without a call.
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessGetSmsCodeModel(self, model);
                 });
}

void TKApiAccess::loginByPhone(const std::optional<std::string>& phone, const std::optional<std::string>& code) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, phone, "phone");
    safeSetValue(params, code, "code");
    safeSetValue(params, tkapi::pushTokenIfComplete(), "tokenstr");
    params["platform"] = "2";
    tkapi::setPosition(params);

    plat::HttpRequestPtr request = postDataWithPost(params, "p_login");
    plat::Value userInfo = plat::Value::object();
    // The tag puts kLogin in the user info, where requestTypeOf reads it, so
    // cancelRequestForType(kLogin) and requestFailed can find and name this request; untagged
    // requests read as type 0 there.
    userInfo[kApiRequestType] = TKApiRequestType::kLogin;
    request->setUserInfo(userInfo);
    startRequest(request, TKApiRequestType::kLogin, [](TKApiAccess& self, const plat::Value& reply) {
        auto model = TKPassengerUserModel::parseDataFromJson(reply);
        if (auto delegate = self.delegate().lock()) delegate->tkApiAccessLoginModel(self, model);
    });
}

// Unlike the SMS code, the model is passed on whatever its code, so the delegate must test the
// code itself.
void TKApiAccess::registerByPhone(const Text& phone, const Text& code) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, phone, "phone");
    safeSetValue(params, code, "code");
    startRequest(postDataWithPost(params, "p_register"), TKApiRequestType::kRegister,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKPassengerUserModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessRegisterModel(self, model);
                 });
}

// The text and number for logging in by sending an SMS instead of receiving one.
void TKApiAccess::getNewCode() {
    // An empty parameter object is sent; the reply goes to tkApiAccessNewCodeModel whatever its
    // code, and a failure is reported with type kNewCode.
    startRequest(postDataWithGet(plat::Value::object(), "p_getnewcode", false), TKApiRequestType::kNewCode,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKGetNewCodeModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessNewCodeModel(self, model);
                 });
}

void TKApiAccess::getConfigByAppTypeByVersion(const std::optional<std::string>& configVersion) {
    plat::Value params = plat::Value::object();
    params["apptype"] = "101";
    safeSetValue(params, configVersion, "configversion");
    startRequest(postDataWithGet(params, "p_getconfig", true), TKApiRequestType::kConfig,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     // It would be kept in the defaults and read at every start: refused whole.
                     if (auto why = TKConfigModel::boundsExceeded(reply)) {
                         // The refusal is logged with its reason and the delegate is still
                         // answered, with nullptr, just as for a reply that gives no model;
                         // parseDataFromJson is never reached.
                         OVLoger::GetInstance()->addLog("configuration refused: " + *why, __FILE__, __func__,
                                                        __LINE__, 3, true);
                         if (auto delegate = self.delegate().lock()) delegate->tkApiAccessGetConfigModel(self, nullptr);
                         return;
                     }
                     auto model = TKConfigModel::parseDataFromJson(reply);
                     auto delegate = self.delegate().lock();
                     // Without a live delegate nothing is saved, since the save needs the
                     // delegate's yes.
                     if (!delegate) return;
                     const std::optional<bool> replace = delegate->tkApiAccessGetConfigModel(self, model);
                     // Only an explicit true saves: false and an empty answer both give
                     // value_or(false) == false and return here, and a true for a null model
                     // returns too.
                     if (!replace.value_or(false) || !model) return;
                     // Asked again: the first callback may have changed the delegate.
                     if (auto current = self.delegate().lock()) current->tkApiAccessSaveConfigData(self, reply);
                 });
}

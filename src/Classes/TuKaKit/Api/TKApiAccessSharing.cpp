// Sharing texts, activities, share reports and invitations.
#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKActivityInfoModel.h"
#include "Classes/Model/RequestModel/TKLotteryShareModel.h"
#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessParams.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVExtension.h"

namespace {

// An item loses any separator it holds, so that the server splits the list as it was given.
std::string joined(const std::vector<std::string>& list, char separator) {
    // An empty list gives an empty string. Every item but the first is preceded by one separator,
    // and an item loses its own separators, so {"13:8", "", "9"} with ':' gives "138::9", where
    // the empty item stays as an empty field.
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += separator;
        for (char c : list[i])
            if (c != separator) out += c;
    }
    return out;
}

}  // namespace

void TKApiAccess::getSnsConfig() {
    auto setting = TKSharedState::current();
    plat::Value params = plat::Value::object();
    safeSetValue(params, setting->getPassengerUserToken(), "token");
    safeSetValue(params, setting->channel(), "channel");
    safeSetValue(params, setting->getOrderOid(), "oid");
    startRequest(postDataWithGet(params, "p_snsconfig", true), TKApiRequestType::kSnsConfig,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKSnsContentModel::parseDataFromJson(reply);
                     auto delegate = self.delegate().lock();
                     // When the delegate is gone or does not answer this callback, the reply is
                     // dropped and no failure is reported either.
                     if (!delegate || !delegate->answersSnsContentModel()) return;
                     // A refused reply is told like a failed request, so the page falls back to
                     // its built-in content; a body that is no object arrives as no model.
                     if (!model || model->errorCode() == 0) {
                         delegate->tkApiAccessSnsContentModel(self, model);
                     } else {
                         delegate->tkApiAccessFailWithErrorWithType(self, std::nullopt, TKApiRequestType::kSnsConfig);
                     }
                 });
}

void TKApiAccess::getActivityInfo() {
    plat::Value params = plat::Value::object();
    safeSetValue(params, TKSharedState::current()->getPassengerUserToken(), "token");
    startRequest(postDataWithGet(params, "p_activityinfo", true), TKApiRequestType::kActivity,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     // Unlike getSnsConfig, the parsed model is passed on whatever its error code,
                     // and it may be null.
                     auto model = TKActivityInfoModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessActivityInfoModel(self, model);
                 });
}

void TKApiAccess::getLotteryShareContent(const Text& grade) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, TKSharedState::current()->getPassengerUserToken(), "token");
    safeSetValue(params, grade, "grade");
    // The request type is kActivity, the same as getActivityInfo, so the type alone does not tell
    // the two requests apart.
    startRequest(postDataWithGet(params, "p_lotteryshare", true), TKApiRequestType::kActivity,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKLotteryShareModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessLotteryShareModel(self, model);
                 });
}

void TKApiAccess::shareCallbackWithActivityId(const Text& activityId, int shareType) {
    auto setting = TKSharedState::current();
    plat::Value params = plat::Value::object();
    // The report uses getPassengerToken, whereas the reads above use getPassengerUserToken.
    safeSetValue(params, setting->getPassengerToken(), "token");
    safeSetValue(params, setting->phoneNumber(), "phone");
    // sharetype is assigned directly, not through safeSetValue, so the key is written on every
    // call.
    params["sharetype"] = tkapi::intText(shareType);
    safeSetValue(params, activityId, "activityid");
    tkapi::setPosition(params);
    // A report: nobody hears of its reply or failure.
    startRequest(postDataWithGet(params, "p_sharesucc", false), std::nullopt, [](TKApiAccess&, const plat::Value&) {});
}

void TKApiAccess::smsRecommendFriendList(const std::vector<std::string>& phones,
                                         const std::vector<std::string>& names) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, TKSharedState::current()->getPassengerToken(), "token");
    // Phones and names are joined separately and are matched only by position. Nothing here checks
    // that the two lists have the same length.
    params["phonestr"] = joined(phones, ':');
    params["namestr"] = joined(names, ':');
    startRequest(postDataWithPost(params, "p_smsrecommend"), TKApiRequestType::kSmsRecommend,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKRequestModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessSmsRecommendModel(self, model);
                 });
}

void TKApiAccess::recommendByToken(const Text& token, const Text& phone) {
    plat::Value params = plat::Value::object();
    // The token and phone come from the caller, not from TKSharedState.
    safeSetValue(params, token, "token");
    safeSetValue(params, phone, "phone");
    startRequest(postDataWithPost(params, "p_recommend"), TKApiRequestType::kRecommend,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKRequestModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessRecommendModel(self, model);
                 });
}

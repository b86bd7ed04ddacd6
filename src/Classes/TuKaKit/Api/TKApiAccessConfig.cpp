// Version check, city list, guide tips and the notice page.
#include <utility>

#include "Classes/Model/RequestModel/TKAppUpdateModel.h"
#include "Classes/Model/RequestModel/TKCityListModel.h"
#include "Classes/Model/RequestModel/TKGuideTipsModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessParams.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVExtension.h"

// Each given field is sent under its server name, in the table's order; a reply of any code
// reaches tkApiAccessAppUpdateModel, and failures come with type kAppUpdate.
void TKApiAccess::appUpdateByAppType(const Text& appType, const Text& version, const Text& os, const Text& model,
                                     const Text& phone) {
    // The list ends at the first absent value, so a logged-out check sends no "phone". The
    // common parameters then put the device's own "appversion" and "os" in place of these.
    const std::pair<const char*, const Text*> fields[] = {
        {"apptype", &appType}, {"appversion", &version}, {"os", &os}, {"model", &model}, {"phone", &phone}};
    plat::Value params = plat::Value::object();
    // For example, with apptype "101", version "1.2" and os absent, the loop sends apptype and
    // appversion, then stops at os, so model and phone are not sent even when given.
    for (const auto& [name, value] : fields) {
        if (!*value) break;
        params[name] = **value;
    }
    startRequest(postDataWithGet(params, "p_appupdate", true), TKApiRequestType::kAppUpdate,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto update = TKAppUpdateModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessAppUpdateModel(self, update);
                 });
}

// Failures report type kActivity, the same number the activity and lottery-share requests use, so
// the delegate cannot tell them apart by type.
void TKApiAccess::loadCityList() {
    plat::Value params = plat::Value::object();
    tkapi::setPosition(params);
    safeSetValue(params, TKSharedState::current()->getPassengerUserToken(), "token");
    startRequest(postDataWithGet(params, "getcitylist", true), TKApiRequestType::kActivity,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKCityListModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessCityList(self, model);
                 });
}

// Sends the passenger token, where loadCityList sends the passenger user token; the reply goes to
// tkApiAccessGuideTipsArray whatever its code.
void TKApiAccess::getGuideTips() {
    plat::Value params = plat::Value::object();
    safeSetValue(params, TKSharedState::current()->getPassengerToken(), "token");
    tkapi::setPosition(params);
    startRequest(postDataWithGet(params, "op_tips", true), TKApiRequestType::kGuideTips,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKGuideTipsModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessGuideTipsArray(self, model);
                 });
}

// Only builds the URL with the fixed notice parameter; no request is started, so nothing is
// tracked, cancelled or reported to the delegate.
std::string TKApiAccess::getNoticeUrl() const {
    plat::Value params = plat::Value::object();
    params["notice"] = "notice1";
    return urlWithParameters(params, "p_getnotice");
}

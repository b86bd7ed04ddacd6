/*
 * Builds the update offer from a reply object. The title and both button texts get built-in
 * defaults when their keys are missing, and a missing or unusable link is replaced.
 */
#include "Classes/Model/RequestModel/TKAppUpdateModel.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKAppUpdateModel> TKAppUpdateModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAppUpdateModel>();
    m->initDataFromJson(json);
    m->version_ = stringValueForKey(json, "version", std::nullopt, 2);
    // A missing "is_force" reads as 0, so the update is optional.
    m->isForce_ = intValueForKey(json, "is_force", 0);
    m->updateUrl_ = stringValueForKey(json, "update_url", std::nullopt, 2);
    // When the url fails isValidString, the link from TKGlobal::getAppUpdateUrl is used instead.
    if (!TKGlobal::isValidString(m->updateUrl_)) m->updateUrl_ = TKGlobal::getAppUpdateUrl();
    m->updateTitle_ = stringValueForKey(json, "update_title", "有版本更新", 2);
    m->updateMsg_ = stringValueForKey(json, "update_msg", std::nullopt, 2);
    m->ignoreBtnText_ = stringValueForKey(json, "ignore_btn", "下次再说", 2);
    m->updateBtnText_ = stringValueForKey(json, "update_btn", "马上更新", 2);
    return m;
}

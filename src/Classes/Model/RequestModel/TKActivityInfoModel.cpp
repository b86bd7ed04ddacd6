/*
 * Fills the base request fields with initDataFromJson, then the banner's own. Code falls back to
 * 0, redirect and picture stay absent when missing, and the title gets a built-in fallback.
 */
#include "Classes/Model/RequestModel/TKActivityInfoModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKActivityInfoModel> TKActivityInfoModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKActivityInfoModel>();
    m->initDataFromJson(json);
    m->code_ = intValueForKey(json, "code", 0);
    m->redirect_ = stringValueForKey(json, "redirect", std::nullopt, 2);
    m->pic_url_ = stringValueForKey(json, "pic_url", std::nullopt, 2);
    m->activity_title_ = stringValueForKey(json, "activity_title", "途卡活动", 2);
    return m;
}

/*
 * Copies the "tips" array into an optional after the envelope is read; the inherited list stays
 * empty.
 */
#include "Classes/Model/RequestModel/TKGuideTipsModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKGuideTipsModel> TKGuideTipsModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKGuideTipsModel>();
    m->initDataFromJson(json);
    if (const plat::Value* tips = arrayValueForKey(json, "tips")) m->tips_ = *tips;
    return m;
}

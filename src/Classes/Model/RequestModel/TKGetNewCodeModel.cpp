/*
 * Builds the SMS login reply: the base envelope comes first, then "content", "phone_number" and
 * "code" as optional strings, each nullopt by default when its key is missing.
 */
#include "Classes/Model/RequestModel/TKGetNewCodeModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKGetNewCodeModel> TKGetNewCodeModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKGetNewCodeModel>();
    m->initDataFromJson(json);
    m->content_ = stringValueForKey(json, "content", std::nullopt, 2);
    m->phone_number_ = stringValueForKey(json, "phone_number", std::nullopt, 2);
    m->code_ = stringValueForKey(json, "code", std::nullopt, 2);
    return m;
}

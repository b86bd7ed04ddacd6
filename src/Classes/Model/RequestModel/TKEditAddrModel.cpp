/*
 * Builds the save-address reply: the base envelope fields come first through initDataFromJson,
 * then "address" as an optional string. tag is left unset here.
 */
#include "Classes/Model/RequestModel/TKEditAddrModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKEditAddrModel> TKEditAddrModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKEditAddrModel>();
    m->initDataFromJson(json);
    m->address_ = stringValueForKey(json, "address", std::nullopt, 2);
    return m;
}

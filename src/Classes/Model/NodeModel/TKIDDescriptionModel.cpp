/*
 * Builds an id and text pair, either from a reply object or from values given directly.
 */
#include "Classes/Model/NodeModel/TKIDDescriptionModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKIDDescriptionModel> TKIDDescriptionModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKIDDescriptionModel>();
    m->finishID_ = intValueForKey(json, "id", 0);
    m->finishDesc_ = stringValueForKey(json, "title", std::nullopt, 2);
    return m;
}

// This never returns null, and it takes whatever id and text it is given.
std::shared_ptr<TKIDDescriptionModel> TKIDDescriptionModel::parseDataWithID(std::int32_t finishID,
                                                                            std::optional<std::string> desc) {
    auto m = std::make_shared<TKIDDescriptionModel>();
    m->finishID_ = finishID;
    m->finishDesc_ = std::move(desc);
    return m;
}

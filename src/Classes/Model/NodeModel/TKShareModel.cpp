/*
 * Parses the share configuration, keeping only a "wb" object as a TKWbShareModel. addDefaultValue
 * replaces any parsed model with a fresh one holding the built-in texts.
 */
#include "Classes/Model/NodeModel/TKShareModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKShareModel> TKShareModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKShareModel>();
    if (auto wb = dictionaryValueForKey(json, "wb")) m->wbShareModel_ = TKWbShareModel::parseDataFromJson(*wb);
    return m;
}

void TKShareModel::addDefaultValue() {
    wbShareModel_ = std::make_shared<TKWbShareModel>();
    wbShareModel_->addDefaultValue();
}

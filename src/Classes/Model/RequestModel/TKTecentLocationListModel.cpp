/*
 * Turns the location service's reply object into a place name and a city. Both values sit inside
 * "details": the name comes from the first entry of "poilist", and the city comes from
 * "subnation". The result is logged once it is parsed.
 */
#include "Classes/Model/RequestModel/TKTecentLocationListModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLogTool.h"

namespace {

const char* const kUnknownPlace = "未知";

}  // namespace

std::shared_ptr<TKTecentLocationListModel> TKTecentLocationListModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKTecentLocationListModel>();
    const auto details = dictionaryValueForKey(json, "details");
    // Set before details is checked, so the name is "未知" when details is missing, when poilist is
    // empty, or when its first entry is not an object.
    m->name_ = kUnknownPlace;
    if (details) {
        const auto pois = arrayValueForKey(*details, "poilist");
        if (pois && !pois->empty() && pois->front().is_object())
            m->name_ = stringValueForKey(pois->front(), "name", kUnknownPlace, 2);
        // Without subnation the city stays absent. With subnation but no city key, it is an empty
        // string.
        if (auto subnation = dictionaryValueForKey(*details, "subnation"))
            m->city_ = stringValueForKey(*subnation, "city", std::string(), 2);
    }
    OVLogVerbose("model={}", m->description());
    return m;
}

std::string TKTecentLocationListModel::description() const {
    return "tecent=name=" + tkmodel::obj(name_) + ",city=" + tkmodel::obj(city_);
}

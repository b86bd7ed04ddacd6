/*
 * Turns a reply object into a city list. The two public parsers differ only in the array key they
 * pass to the shared parse.
 */
#include "Classes/Model/RequestModel/TKCityListModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKCityListModel> TKCityListModel::parse(const plat::Value& json, const char* key) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKCityListModel>();
    m->initDataFromJson(json);
    // A missing "city" or "citylist" array still gives a model with the envelope and an empty
    // list.
    if (auto cities = arrayValueForKey(json, key)) {
        for (const auto& element : *cities) {
            // Elements that TKCityModel rejects are skipped, and the rest keep their order.
            if (auto city = TKCityModel::parseDataFromJson(element)) m->list().push_back(city);
        }
    }
    return m;
}

std::shared_ptr<TKCityListModel> TKCityListModel::parseDataFromJson(const plat::Value& json) {
    return parse(json, "city");
}

std::shared_ptr<TKCityListModel> TKCityListModel::parseDataFromDic(const plat::Value& json) {
    return parse(json, "citylist");
}

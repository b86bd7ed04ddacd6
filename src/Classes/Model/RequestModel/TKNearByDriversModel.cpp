/*
 * Collects the parsed drivers from "drivers" into the inherited list, stopping once the list
 * passes kDriverLimit.
 */
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"

#include "orvan-framework/Library/OVExtension.h"

namespace {

// The check runs after each appended driver, so the list stops at 81.
constexpr std::size_t kDriverLimit = 80;

}  // namespace

std::shared_ptr<TKNearByDriversModel> TKNearByDriversModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKNearByDriversModel>();
    m->initDataFromJson(json);
    auto drivers = arrayValueForKey(json, "drivers");
    // A reply with no "drivers" array still gives a valid, empty model, not nullptr.
    if (!drivers) return m;
    for (const auto& element : *drivers) {
        if (auto driver = TKDriverModel::parseDataFromJson(element)) m->list().push_back(driver);
        // Skipped drivers add nothing, so the cap counts only the kept ones.
        if (m->list().size() > kDriverLimit) break;
    }
    return m;
}

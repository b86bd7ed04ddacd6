/*
 * Builds a place list from a reverse-geocoding reply and picks a default entry from it. The
 * reply's "addr" becomes the first entry and each "result" item follows. fileterUserSelect then
 * drops the default from a copy.
 */
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKReverseGeoCodingModel> TKReverseGeoCodingModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKReverseGeoCodingModel>();
    m->initDataFromJson(json);
    // The empty-string default means city is never nullopt after parsing.
    m->city_ = stringValueForKey(json, "city", std::string(), 2);
    const auto addr = stringValueForKey(json, "addr", std::nullopt, 2);
    // Putting addr first makes it the fallback default when no current model is set.
    if (TKGlobal::isValidString(addr)) {
        auto entry = std::make_shared<TKGeoCodingModel>();
        entry->setDisplayname(addr);
        m->list().push_back(entry);
    }
    if (auto results = arrayValueForKey(json, "result")) {
        for (const auto& element : *results) {
            if (auto entry = TKGeoCodingModel::parseDataFromJson(element)) m->list().push_back(entry);
        }
    }
    return m;
}

std::shared_ptr<TKGeoCodingModel> TKReverseGeoCodingModel::getDefaultGeoCodingModel() const {
    if (currentGeoModel_) return currentGeoModel_;
    return list().empty() ? nullptr : list().front();
}

bool TKReverseGeoCodingModel::shouldReplaceOnCoor(TKCoordinate coor) const {
    // With no current model, any coordinate triggers a replace; otherwise only a move of at least
    // kReplaceDistance from coor_ does.
    if (!currentGeoModel_) return true;
    return TKCoordinate::sphereDistance(coor.longitude, coor.latitude, coor_.longitude, coor_.latitude) >= kReplaceDistance;
}

std::shared_ptr<TKReverseGeoCodingModel> TKReverseGeoCodingModel::fileterUserSelect(
    const std::shared_ptr<TKReverseGeoCodingModel>& reply) {
    auto filtered = std::make_shared<TKReverseGeoCodingModel>();
    if (!reply) return filtered;
    filtered->city_ = reply->city_;
    const auto leaveOut = reply->getDefaultGeoCodingModel();
    for (const auto& entry : reply->list()) {
        // Every entry for which isEqual matches the default is removed, not just the first. For
        // example, [addr, r1, r2] with no current model gives [r1, r2].
        if (leaveOut && leaveOut->isEqual(entry)) continue;
        filtered->list().push_back(entry);
    }
    return filtered;
}

/*
 * Builds an address suggestion list in four ways: from the server's "addrlist", from a saved
 * array, from a place-suggestion result and from a place-search result. Only the last two drop
 * entries outside a given city, through passesCityFilter; filterCity applies the same test later
 * to each entry's bmkCity. Elements that fail to parse are skipped rather than failing the whole
 * list.
 */
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"

#include <algorithm>

#include "orvan-framework/Library/TKAddress.h"
#include "orvan-framework/Library/OVExtension.h"

namespace {

// The element's "city" as sent: only a text counts.
std::optional<std::string> elementCity(const plat::Value& element) {
    // A missing or non-text "city" gives no city, which fails any non-empty filter.
    auto it = element.find("city");
    if (it == element.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Non-object elements, elements outside the city and elements that build returns null for are all
// skipped, and the rest keep their order.
template <class Build>
void appendInCity(TKAddrRecommendListModel& model, const plat::Value& results,
                  const std::optional<std::string>& city, Build build) {
    for (const auto& element : results) {
        if (!element.is_object()) continue;
        if (!TKAddrRecommendListModel::passesCityFilter(city, elementCity(element))) continue;
        if (auto candidate = build(element)) model.list().push_back(candidate);
    }
}

}  // namespace

std::shared_ptr<TKAddrRecommendListModel> TKAddrRecommendListModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendListModel>();
    m->initDataFromJson(json);
    if (auto addrs = arrayValueForKey(json, "addrlist")) {
        // Server entries are taken as parsed, with no city filter.
        for (const auto& element : *addrs) {
            if (auto candidate = TKAddrRecommendModel::parseDataFromJson(element)) m->list().push_back(candidate);
        }
    }
    return m;
}

std::shared_ptr<TKAddrRecommendListModel> TKAddrRecommendListModel::parseDataFromSavedArray(const plat::Value& json) {
    if (!json.is_array()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendListModel>();
    for (const auto& element : json) {
        auto candidate = TKAddrRecommendModel::parseDataFromSavedData(element);
        // A saved entry is kept only when it parsed and has both a name and an address.
        if (candidate && candidate->name() && candidate->address()) m->list().push_back(candidate);
    }
    return m;
}

std::shared_ptr<TKAddrRecommendListModel> TKAddrRecommendListModel::parseDataFromPlaceSuggestionResult(
    const plat::Value& json, const std::optional<std::string>& city) {
    // Only a null value is rejected here, so a reply without "result" still gives an empty list.
    // The search variant below returns nullptr instead.
    if (json.is_null()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendListModel>();
    m->initDataFromJson(json);
    if (auto results = arrayValueForKey(json, "result"))
        appendInCity(*m, *results, city, TKAddrRecommendModel::parseDataFromSuggestionJson);
    return m;
}

std::shared_ptr<TKAddrRecommendListModel> TKAddrRecommendListModel::parseDataFromPlaceSearchResultList(
    const plat::Value& json, const std::optional<std::string>& city) {
    if (!json.is_object()) return nullptr;
    auto results = arrayValueForKey(json, "result");
    if (!results) return nullptr;
    auto m = std::make_shared<TKAddrRecommendListModel>();
    m->initDataFromJson(json);
    appendInCity(*m, *results, city, TKAddrRecommendModel::parseDataFromPlaceSearchInfo);
    return m;
}

// Cities match when either is a prefix of the other, so with filter "Nan" the city "Nanjing"
// passes, and so does "Nan" against filter "Nanjing". An absent or empty filter lets everything
// through.
bool TKAddrRecommendListModel::passesCityFilter(const std::optional<std::string>& filterCity,
                                                const std::optional<std::string>& candidateCity) {
    if (!filterCity || filterCity->empty()) return true;
    if (!candidateCity) return false;
    return safeHasPrefix(*filterCity, *candidateCity) || safeHasPrefix(*candidateCity, *filterCity);
}

// Returns the first entry whose tag equals tag, or nullptr for an absent tag or no match.
std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendListModel::getNameByTag(
    const std::optional<std::string>& tag) const {
    if (!tag) return nullptr;
    for (const auto& candidate : list()) {
        if (candidate->tag() == *tag) return candidate;
    }
    return nullptr;
}

std::string TKAddrRecommendListModel::description() const {
    std::string items = "(";
    for (std::size_t i = 0; i < list().size(); ++i) items += (i ? ",\n    " : "\n    ") + list()[i]->description();
    items += "\n)";
    return TKRequestModel::description() + ",list=" + items;
}

// Removes non-matching entries in place while keeping the order of the rest; an entry with no
// bmkCity is removed whenever city is non-empty.
void TKAddrRecommendListModel::filterCity(const std::optional<std::string>& city) {
    auto& items = list();
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&city](const auto& candidate) { return !passesCityFilter(city, candidate->bmkCity()); }),
                items.end());
}

#pragma once
// A list of address candidates: the server's recommendations, place suggestions or search
// results, or the saved address history.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"

class TKAddrRecommendListModel : public TKRequestListModel<TKAddrRecommendModel> {
public:
    std::string className() const override { return "TKAddrRecommendListModel"; }

    // "p_addrrecommend": the candidates of "addrlist". nullptr unless json is an object.
    static std::shared_ptr<TKAddrRecommendListModel> parseDataFromJson(const plat::Value& json);
    // The history: saved dictionaries with a name and an address; no envelope (code 0).
    // nullptr unless json is an array.
    static std::shared_ptr<TKAddrRecommendListModel> parseDataFromSavedArray(const plat::Value& json);
    // "p_placesuggestion": the dictionaries of "result" in the city. nullptr for a null reply.
    static std::shared_ptr<TKAddrRecommendListModel> parseDataFromPlaceSuggestionResult(
        const plat::Value& json, const std::optional<std::string>& city);
    // "p_placesearch": nullptr unless the reply is a dictionary whose "result" is an array.
    static std::shared_ptr<TKAddrRecommendListModel> parseDataFromPlaceSearchResultList(
        const plat::Value& json, const std::optional<std::string>& city);

    // Whether a candidate's city passes the filter city: an absent or empty filter passes all;
    // otherwise either must begin with the other, and a candidate without a city fails.
    static bool passesCityFilter(const std::optional<std::string>& filterCity,
                                 const std::optional<std::string>& candidateCity);

    // The first candidate with that tag (the candidate itself), or null.
    std::shared_ptr<TKAddrRecommendModel> getNameByTag(const std::optional<std::string>& tag) const;
    std::string description() const override;
    // Drops the candidates whose bmkCity fails the filter.
    void filterCity(const std::optional<std::string>& city);

    const std::optional<std::string>& query() const { return query_; }
    void setQuery(std::optional<std::string> v) { query_ = std::move(v); }

private:
    std::optional<std::string> query_;
};

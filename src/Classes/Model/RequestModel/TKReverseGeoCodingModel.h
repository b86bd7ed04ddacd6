#pragma once
// The reverse-geocoding reply: the city and nearby places of a position, the position it
// belongs to and the place the passenger chose.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKGeoCodingModel.h"
#include "Classes/TuKaKit/CoreKit/TKCoordinate.h"

class TKReverseGeoCodingModel : public TKRequestListModel<TKGeoCodingModel> {
public:
    // A chosen place survives moves shorter than this.
    static constexpr double kReplaceDistance = 200.0;

    std::string className() const override { return "TKReverseGeoCodingModel"; }

    // "city" (empty by default), "addr" as the first place, then the places of "result".
    // nullptr unless json is an object.
    static std::shared_ptr<TKReverseGeoCodingModel> parseDataFromJson(const plat::Value& json);
    // A new reply with the same city and every place but the default one.
    static std::shared_ptr<TKReverseGeoCodingModel> fileterUserSelect(
        const std::shared_ptr<TKReverseGeoCodingModel>& reply);

    // The chosen place, else the first, else null.
    std::shared_ptr<TKGeoCodingModel> getDefaultGeoCodingModel() const;
    void saveUserSelectModel(std::shared_ptr<TKGeoCodingModel> model) { currentGeoModel_ = std::move(model); }
    // Whether a newer reply taken at coor may replace this one.
    bool shouldReplaceOnCoor(TKCoordinate coor) const;

    const std::optional<std::string>& city() const { return city_; }
    void setCity(std::optional<std::string> v) { city_ = std::move(v); }
    TKCoordinate coor() const { return coor_; }
    void setCoor(TKCoordinate v) { coor_ = v; }
    std::shared_ptr<TKGeoCodingModel> currentGeoModel() const { return currentGeoModel_; }
    void setCurrentGeoModel(std::shared_ptr<TKGeoCodingModel> v) { currentGeoModel_ = std::move(v); }

private:
    std::optional<std::string> city_;
    TKCoordinate coor_;
    std::shared_ptr<TKGeoCodingModel> currentGeoModel_;
};

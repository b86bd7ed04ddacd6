#pragma once
// The taxis near a point: at most 81 drivers, in the server's order.
#include <memory>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKDriverModel.h"

class TKNearByDriversModel : public TKRequestListModel<TKDriverModel> {
public:
    std::string className() const override { return "TKNearByDriversModel"; }

    // nullptr unless json is an object. Drivers that are not objects or have an unusable
    // position are skipped.
    static std::shared_ptr<TKNearByDriversModel> parseDataFromJson(const plat::Value& json);

    // The point that was asked about; the caller sets it after parsing.
    float lat() const { return lat_; }
    void setLat(float v) { lat_ = v; }
    float lng() const { return lng_; }
    void setLng(float v) { lng_ = v; }

private:
    float lat_ = 0;
    float lng_ = 0;
};

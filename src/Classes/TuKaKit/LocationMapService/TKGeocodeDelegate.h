#pragma once
// What a geocoder tells its owner, naming the text it was asked for. Both methods are
// optional; the geocoder asks whether each is answered.
#include <optional>
#include <string>

#include "Classes/TuKaKit/LocationMapService/TKMapUtils.h"

class TKGeocode;

class TKGeocodeDelegate {
public:
    virtual ~TKGeocodeDelegate() = default;
    virtual bool answersGeocodeSuccess() const { return true; }
    virtual bool answersGeocodeFailed() const { return true; }
    virtual void geocodeSuccessWithSearch(TKGeocode& /*geocode*/, const std::optional<std::string>& /*key*/,
                                          TKCoordinate /*coor*/) {}
    virtual void geocodeFailedWithSearch(TKGeocode& /*geocode*/, const std::optional<std::string>& /*key*/) {}
};

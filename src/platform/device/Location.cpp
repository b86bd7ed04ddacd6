/*
 * Computes great-circle distance with the haversine formula on a spherical Earth, and converts
 * LocationError to and from a Value object.
 */
#include "platform/device/Location.h"

#include <cmath>
#include <numbers>

namespace plat {

double distanceMeters(Coordinate2D a, Coordinate2D b) {
    constexpr double kEarthRadius = 6371008.8;
    constexpr double rad = std::numbers::pi / 180.0;
    const double dLat = (b.latitude - a.latitude) * rad;
    const double dLng = (b.longitude - a.longitude) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.latitude * rad) * std::cos(b.latitude * rad) *
                         std::sin(dLng / 2) * std::sin(dLng / 2);
    // The min guards asin against rounding that pushes sqrt(h) past 1. One degree of latitude
    // along a meridian gives about 111195 m.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

Value LocationError::toValue() const {
    return Value{{"domain", domain}, {"code", code}, {"description", description}};
}

std::optional<LocationError> LocationError::fromValue(const Value& v) {
    if (!v.is_object()) return std::nullopt;
    auto domain = v.find("domain");
    auto code = v.find("code");
    if (domain == v.end() || !domain->is_string()) return std::nullopt;
    // domain and code are required and code must be an integer, so 2.0 is rejected; a missing or
    // non-string description leaves the default.
    if (code == v.end() || !code->is_number_integer()) return std::nullopt;
    LocationError e;
    e.domain = domain->get<std::string>();
    e.code = code->get<int>();
    if (auto d = v.find("description"); d != v.end() && d->is_string()) e.description = d->get<std::string>();
    return e;
}

}  // namespace plat

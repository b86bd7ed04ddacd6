/*
 * Implements the map's scale and projection on a sphere of radius 6378137 m. Region spans convert
 * between degrees and ground metres with the cosine of the centre latitude, zoom maps to metres
 * per point by powers of two, and Web Mercator converts coordinates to metres and back. Latitudes
 * are clamped and longitudes wrapped first, so NaN or out-of-range input still yields a point on
 * the map.
 */
#include "platform/map/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plat {

namespace {
constexpr double kRadius = 6378137.0;
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kMaxLatitude = 85.0511287798;
constexpr double kMetersPerDegree = kRadius * kDeg;  // along a meridian, on the sphere

// Floored at 1e-6 so that dividing by it stays finite.
double cosLatitude(double latitude) { return std::max(1e-6, std::cos(clampLatitude(latitude) * kDeg)); }
}  // namespace

CoordinateRegion regionMakeWithDistance(Coordinate2D center, double latitudinalMeters, double longitudinalMeters) {
    CoordinateRegion r;
    r.center = center;
    // Negative distances give an empty span.
    r.span.latitudeDelta = std::max(0.0, latitudinalMeters) / kMetersPerDegree;
    r.span.longitudeDelta = std::max(0.0, longitudinalMeters) / (kMetersPerDegree * cosLatitude(center.latitude));
    return r;
}

Size regionMeters(const CoordinateRegion& region) {
    return {static_cast<float>(region.span.longitudeDelta * kMetersPerDegree * cosLatitude(region.center.latitude)),
            static_cast<float>(region.span.latitudeDelta * kMetersPerDegree)};
}

// Zoom 19 is 1 m per point, zoom 18 is 2 m and zoom 3 is 65536 m.
double metersPerPoint(double zoom) { return std::exp2(19.0 - zoom); }

double zoomForMetersPerPoint(double mpp) { return 19.0 - std::log2(mpp); }

float clampZoom(double zoom) {
    // Positive infinity gives the closest zoom; negative infinity and NaN give the farthest, since
    // NaN > 0 is false.
    if (!std::isfinite(zoom)) return zoom > 0 ? kMapMaxZoom : kMapMinZoom;
    return static_cast<float>(std::clamp(zoom, double(kMapMinZoom), double(kMapMaxZoom)));
}

float zoomToFit(const CoordinateRegion& region, Size viewSize) {
    double ns = region.span.latitudeDelta * kMetersPerDegree;
    double ew = region.span.longitudeDelta * kMetersPerDegree * cosLatitude(region.center.latitude);
    double w = std::max(1.0f, viewSize.width), h = std::max(1.0f, viewSize.height);
    double mpp = std::max(ew / w, ns / h);
    // The negated test also catches NaN.
    if (!(mpp > 0)) return kMapMaxZoom;  // an empty region: as close as the map goes
    return clampZoom(zoomForMetersPerPoint(mpp));
}

double clampLatitude(double latitude) {
    if (std::isnan(latitude)) return 0;
    return std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
}

double wrapLongitude(double longitude) {
    if (!std::isfinite(longitude)) return 0;
    if (longitude >= -180 && longitude <= 180) return longitude;
    // fmod keeps the sign of its input, hence the fix-up: 190 becomes fmod(370, 360) = 10, then 10
    // - 180 = -170.
    double l = std::fmod(longitude + 180.0, 360.0);
    if (l < 0) l += 360.0;
    return l - 180.0;
}

MercatorPoint mercatorFromCoordinate(Coordinate2D c) {
    double lat = clampLatitude(c.latitude) * kDeg;
    // y = R ln tan(pi/4 + latitude/2).
    return {kRadius * wrapLongitude(c.longitude) * kDeg, kRadius * std::log(std::tan(std::numbers::pi / 4 + lat / 2))};
}

Coordinate2D coordinateFromMercator(MercatorPoint m) {
    double lat = (2 * std::atan(std::exp(m.y / kRadius)) - std::numbers::pi / 2) / kDeg;
    return {clampLatitude(lat), wrapLongitude(m.x / kRadius / kDeg)};
}

}  // namespace plat

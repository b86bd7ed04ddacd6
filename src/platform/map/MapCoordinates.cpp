/*
 * Holds the process-wide choice of coordinate system and shifts WGS-84 fixes into GCJ-02 when that
 * system is chosen and the point lies inside the covered rectangle. The choice is atomic, so any
 * thread may read or set it, and each conversion reads it afresh.
 */
#include "platform/map/MapCoordinates.h"

#include <atomic>
#include <cmath>
#include <numbers>

namespace plat {

namespace {

std::atomic<MapCoordinateSystem> gSystem{MapCoordinateSystem::GCJ02};

// The ellipsoid of the offset system.
constexpr double kSemiMajorAxis = 6378245.0;
constexpr double kEccentricitySquared = 0.00669342162296594323;
constexpr double kPi = std::numbers::pi;

// The offset polynomials, of the position relative to 105 E, 35 N.
double offsetLatitude(double x, double y) {
    // x and y are degrees east of 105 E and north of 35 N; the result is a shift in metres that
    // the caller turns into degrees.
    double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
    r += (160.0 * std::sin(y / 12.0 * kPi) + 320.0 * std::sin(y * kPi / 30.0)) * 2.0 / 3.0;
    return r;
}

double offsetLongitude(double x, double y) {
    double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    r += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
    r += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
    return r;
}

}  // namespace

MapCoordinateSystem mapCoordinateSystem() { return gSystem.load(); }

void setMapCoordinateSystem(MapCoordinateSystem system) { gSystem.store(system); }

bool isOutsideChina(Coordinate2D p) {
    // Written so that NaN counts as outside.
    return !(p.longitude >= 72.004 && p.longitude <= 137.8347 && p.latitude >= 0.8293 &&
             p.latitude <= 55.8271);
}

Coordinate2D mapCoordinateFromWGS84(Coordinate2D p) {
    // The point comes back unchanged when the offset is off or the point lies outside.
    if (mapCoordinateSystem() == MapCoordinateSystem::WGS84 || isOutsideChina(p)) return p;
    double dLat = offsetLatitude(p.longitude - 105.0, p.latitude - 35.0);
    double dLng = offsetLongitude(p.longitude - 105.0, p.latitude - 35.0);
    const double radLat = p.latitude / 180.0 * kPi;
    double magic = std::sin(radLat);
    magic = 1 - kEccentricitySquared * magic * magic;
    const double sqrtMagic = std::sqrt(magic);
    // magic is 1 - e² sin²(latitude); the meridian radius a(1 - e²) / magic^1.5 turns the north
    // shift into degrees, and a / sqrt(magic) times cos(latitude) does the same for the east
    // shift.
    dLat = (dLat * 180.0) / ((kSemiMajorAxis * (1 - kEccentricitySquared)) / (magic * sqrtMagic) * kPi);
    dLng = (dLng * 180.0) / (kSemiMajorAxis / sqrtMagic * std::cos(radLat) * kPi);
    // Coordinate2D takes latitude first.
    return Coordinate2D{p.latitude + dLat, p.longitude + dLng};
}

}  // namespace plat

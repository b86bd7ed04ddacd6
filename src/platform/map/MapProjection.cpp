/*
 * Maps between view points and Mercator metres for a centre, zoom, rotation and view size fixed at
 * construction. The constructor works out the Mercator scale and the rotation's cosine and sine
 * once; pointForMercator and mercatorForPoint undo each other, and the coordinate methods go
 * through Mercator.
 */
#include "platform/map/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plat {

namespace {
constexpr double kWorld = 2 * std::numbers::pi * 6378137.0;
}

MapProjection::MapProjection(Coordinate2D center, double zoom, double rotationDegrees, Size viewSize)
    : center_{clampLatitude(center.latitude), wrapLongitude(center.longitude)},
      zoom_(zoom),
      rotation_(rotationDegrees),
      size_(viewSize) {
    mc_ = mercatorFromCoordinate(center_);
    // Mercator stretches by 1/cos(latitude), so each point covers more Mercator metres than ground
    // metres: twice as many at 60 degrees.
    mercPerPoint_ = metersPerPoint(zoom) / std::max(1e-6, std::cos(center_.latitude * std::numbers::pi / 180));
    double theta = -rotationDegrees * std::numbers::pi / 180;
    cos_ = std::cos(theta);
    sin_ = std::sin(theta);
}

Point MapProjection::pointForMercator(MercatorPoint m) const {
    double dx = m.x - mc_.x;
    // Brings dx within half a world, so points across the antimeridian land beside the centre.
    dx -= kWorld * std::round(dx / kWorld);  // the nearest copy of the world
    double u = dx / mercPerPoint_, v = -(m.y - mc_.y) / mercPerPoint_;
    double x = u * cos_ - v * sin_, y = u * sin_ + v * cos_;
    return {static_cast<float>(size_.width / 2.0 + x), static_cast<float>(size_.height / 2.0 + y)};
}

MercatorPoint MapProjection::mercatorForPoint(Point p) const {
    double x = p.x - size_.width / 2.0, y = p.y - size_.height / 2.0;
    // The inverse rotation.
    double u = x * cos_ + y * sin_, v = -x * sin_ + y * cos_;
    // Minus because v grows downward while Mercator y grows north.
    return {mc_.x + u * mercPerPoint_, mc_.y - v * mercPerPoint_};
}

Point MapProjection::pointForCoordinate(Coordinate2D c) const { return pointForMercator(mercatorFromCoordinate(c)); }

Coordinate2D MapProjection::coordinateForPoint(Point p) const { return coordinateFromMercator(mercatorForPoint(p)); }

}  // namespace plat

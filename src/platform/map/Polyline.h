#pragma once
// A line through points of the map, in order.
#include <vector>

#include "platform/device/Location.h"
#include "platform/map/Overlay.h"

namespace plat {

class Polyline : public Overlay {
    struct Passkey {};

public:
    static std::shared_ptr<Polyline> create(std::vector<Coordinate2D> points);
    // The first count points of the array (fewer when it is shorter).
    static std::shared_ptr<Polyline> create(const Coordinate2D* points, std::size_t count);
    Polyline(Passkey, std::vector<Coordinate2D> points) : points_(std::move(points)) {}

    const std::vector<Coordinate2D>& points() const { return points_; }
    std::size_t pointCount() const { return points_.size(); }

private:
    std::vector<Coordinate2D> points_;
};

}  // namespace plat

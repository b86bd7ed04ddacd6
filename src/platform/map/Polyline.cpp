/*
 * Makes polylines through the passkey constructor, from a vector or from a raw array.
 */
#include "platform/map/Polyline.h"

namespace plat {

std::shared_ptr<Polyline> Polyline::create(std::vector<Coordinate2D> points) {
    return std::make_shared<Polyline>(Passkey{}, std::move(points));
}

std::shared_ptr<Polyline> Polyline::create(const Coordinate2D* points, std::size_t count) {
    // A null array makes an empty polyline, whatever count is.
    if (!points) count = 0;
    return create(std::vector<Coordinate2D>(points, points + count));
}

}  // namespace plat

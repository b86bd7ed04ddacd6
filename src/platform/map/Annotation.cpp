/*
 * Makes annotations and tells the map holding one when it really moves.
 */
#include "platform/map/Annotation.h"

#include "platform/map/MapView.h"

namespace plat {

std::shared_ptr<Annotation> Annotation::create(Coordinate2D coordinate) {
    return std::make_shared<Annotation>(Key{}, coordinate);
}

Annotation::Annotation(Key, Coordinate2D coordinate) : coordinate_(coordinate) {}

void Annotation::setCoordinate(Coordinate2D coordinate) {
    // An equal coordinate returns early, so the map is not told about a move that did not happen.
    if (coordinate == coordinate_) return;
    coordinate_ = coordinate;
    if (auto map = map_.lock()) map->annotationDidMove(*this);
}

}  // namespace plat

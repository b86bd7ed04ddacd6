#pragma once
// Where the map puts a coordinate in its view, and back: Web Mercator around the centre at the
// zoom's scale (ground metres per point at the centre's latitude), turned by the rotation about
// the view's middle. A plain value: the map view makes one for its current camera.
#include "platform/map/MapGeometry.h"

namespace plat {

class MapProjection {
public:
    // rotationDegrees turns the map counter-clockwise: 90 puts east at the top.
    MapProjection(Coordinate2D center, double zoom, double rotationDegrees, Size viewSize);

    Coordinate2D center() const { return center_; }
    double zoom() const { return zoom_; }
    double rotation() const { return rotation_; }
    Size viewSize() const { return size_; }
    // Mercator metres per point at the centre (more than the ground metres away from the equator).
    double mercatorPerPoint() const { return mercPerPoint_; }

    Point pointForCoordinate(Coordinate2D c) const;
    Coordinate2D coordinateForPoint(Point p) const;
    // The same for Mercator metres (the copy of the world nearest the centre is taken).
    Point pointForMercator(MercatorPoint m) const;
    MercatorPoint mercatorForPoint(Point p) const;

private:
    Coordinate2D center_;
    double zoom_, rotation_;
    Size size_;
    MercatorPoint mc_;
    double mercPerPoint_, cos_, sin_;
};

}  // namespace plat

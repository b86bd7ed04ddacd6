#pragma once
// Where the taxis drive: the local streets of the client's map backdrop, a grid 600 Mercator
// metres apart whose lines stray by a stable hash (every fourth line lies exactly on the grid).
// The same numbers as the backdrop, so that a taxi the server moves stays on a drawn street.
#include <utility>

namespace tuka::dev {

using LatLng = std::pair<double, double>;

// The way a taxi comes to a point from the north-east: down a north-south street, along the
// east-west street nearest the point, and the last metres off the street to the point itself.
class StreetRoute {
public:
    StreetRoute(LatLng to, double metres);
    double length() const { return length_; }  // ground metres
    // The position with `remaining` ground metres still to go (clamped to the route).
    LatLng at(double remaining) const;

private:
    LatLng to_;
    double mx_ = 0, my_ = 0, scale_ = 1;  // the point in Mercator metres; Mercator metres per ground metre
    double streetY_ = 0, cornerX_ = 0;
    double offStreet_ = 0, along_ = 0, down_ = 0;
    double length_ = 0;
};

// A free taxi cruising near a point: slot n drives to and fro along a street at about 30 km/h.
LatLng cruisingTaxi(LatLng around, double north, double east, int slot, double seconds);

}  // namespace tuka::dev

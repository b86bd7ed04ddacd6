#pragma once
// The map's own coordinate system and the conversion of GPS (WGS-84) positions into it.
// Inside China maps draw in the offset system GCJ-02; elsewhere the two systems coincide.
// Tests that want positions to pass unchanged switch the system to WGS-84.
#include "platform/device/Location.h"

namespace plat {

enum class MapCoordinateSystem {
    GCJ02,  // offset inside China, unchanged outside (the default)
    WGS84,  // no offset anywhere
};

MapCoordinateSystem mapCoordinateSystem();
void setMapCoordinateSystem(MapCoordinateSystem system);

// Outside the rectangle that the offset covers.
bool isOutsideChina(Coordinate2D wgs84);

// The position at which the map draws a GPS fix.
Coordinate2D mapCoordinateFromWGS84(Coordinate2D wgs84);

}  // namespace plat

#pragma once
// Values of the map kit: regions, the zoom scale and the Web Mercator projection.
// Zoom 19 shows 160 m of ground across 160 points, and every step down doubles the metres per
// point, so a view 320 points wide at zoom z shows a circle of radius 160 * 2^(19 - z) metres.
#include "platform/device/Location.h"
#include "platform/ui/Geometry.h"

namespace plat {

inline constexpr float kMapMinZoom = 3;
inline constexpr float kMapMaxZoom = 19;
inline constexpr int kMapMinOverlook = -45;
inline constexpr int kMapMaxOverlook = 0;

// 1 the standard map, 2 the standard map with the live traffic layer.
enum class MapType { Standard = 1, Traffic = 2 };

struct CoordinateSpan {
    double latitudeDelta = 0;   // degrees, north to south
    double longitudeDelta = 0;  // degrees, west to east
    bool operator==(const CoordinateSpan&) const = default;
};

struct CoordinateRegion {
    Coordinate2D center;
    CoordinateSpan span;
    bool operator==(const CoordinateRegion&) const = default;
};

// A region around the centre that is latitudinalMeters tall and longitudinalMeters wide.
CoordinateRegion regionMakeWithDistance(Coordinate2D center, double latitudinalMeters, double longitudinalMeters);
// The ground size of a region's span at its centre, in metres: width east-west, height north-south.
Size regionMeters(const CoordinateRegion& region);

// Ground metres per point at a zoom level, and back.
double metersPerPoint(double zoom);
double zoomForMetersPerPoint(double metersPerPoint);
float clampZoom(double zoom);
// The zoom at which a view of the size shows the whole region (clamped to 3..19).
float zoomToFit(const CoordinateRegion& region, Size viewSize);

// Web Mercator on the sphere of radius 6378137 m: metres east of Greenwich and north of the
// equator. Latitudes are clamped to +-85.0511 degrees, where the projection ends.
struct MercatorPoint {
    double x = 0, y = 0;
};
MercatorPoint mercatorFromCoordinate(Coordinate2D c);
Coordinate2D coordinateFromMercator(MercatorPoint m);
double clampLatitude(double latitude);
// Longitude into -180..180.
double wrapLongitude(double longitude);

}  // namespace plat

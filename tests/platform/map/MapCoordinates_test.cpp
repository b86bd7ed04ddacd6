/*
 * Checks the shift that mapCoordinateFromWGS84 applies to GPS coordinates. Known points in four
 * cities must land on their expected map coordinates. Points outside the rectangle it covers, and
 * a NaN latitude, pass through untouched. Setting the process-wide map coordinate system to WGS84
 * turns the shift off; that test changes shared state and sets GCJ02 back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/map/MapCoordinates.h"

using namespace plat;

namespace {
// A labelled point: its GPS reading and the map coordinate it must turn into.
struct Known {
    const char* where;
    Coordinate2D gps;
    Coordinate2D map;
};
}  // namespace

TEST(MapCoordinates, OffsetsKnownPointsInChina) {
    const Known cases[] = {
        {"Beijing, Tian'anmen", {39.915, 116.404}, {39.91640428150164, 116.41024449916938}},
        {"Beijing", {39.911954, 116.377817}, {39.91334545536069, 116.38404722455657}},
        {"Shanghai", {31.1774276, 121.5272106}, {31.17530398364597, 121.531541859215}},
        {"Shenzhen", {22.543847, 113.912316}, {22.540796131694766, 113.9171764808363}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const Coordinate2D got = mapCoordinateFromWGS84(c.gps);
        // A tolerance of 1e-9 degrees is far below a millimetre on the ground, so the table fixes
        // the formula's exact output.
        EXPECT_NEAR(got.latitude, c.map.latitude, 1e-9);
        EXPECT_NEAR(got.longitude, c.map.longitude, 1e-9);
    }
}

TEST(MapCoordinates, LeavesPointsOutsideChinaUnchanged) {
    const Coordinate2D outside[] = {
        {35.6812, 139.7671},   // Tokyo, east of the offset's rectangle
        {51.5007, -0.1246},    // London
        {-33.8568, 151.2153},  // Sydney
        {0, 0},
        {0.5, 116.4},          // south of the rectangle
        {56.0, 116.4},         // north of it
        {39.9, 72.0},          // just west of it
    };
    for (const auto& p : outside) {
        EXPECT_TRUE(isOutsideChina(p)) << p.latitude << "," << p.longitude;
        EXPECT_EQ(mapCoordinateFromWGS84(p), p);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN latitude counts as outside, so it is returned as it is and stays NaN.
    EXPECT_TRUE(isOutsideChina({nan, 116.4}));
    EXPECT_TRUE(std::isnan(mapCoordinateFromWGS84({nan, 116.4}).latitude));
}

TEST(MapCoordinates, Wgs84SystemPassesEveryPointUnchanged) {
    // The test relies on GCJ02 being the setting when it starts; it fails at once if another test
    // left WGS84 set.
    ASSERT_EQ(mapCoordinateSystem(), MapCoordinateSystem::GCJ02);
    const Coordinate2D beijing{39.915, 116.404};
    EXPECT_NE(mapCoordinateFromWGS84(beijing), beijing);
    setMapCoordinateSystem(MapCoordinateSystem::WGS84);
    EXPECT_EQ(mapCoordinateFromWGS84(beijing), beijing);
    setMapCoordinateSystem(MapCoordinateSystem::GCJ02);
    EXPECT_NE(mapCoordinateFromWGS84(beijing), beijing);
}

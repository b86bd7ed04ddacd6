#include "Classes/TuKaKit/LocationMapService/TKMapUtils.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

struct DistanceCase {
    double lon1, lat1, lon2, lat2;
    double metres;
    double tolerance;
};

TEST(TKMapUtilsTest, KnownDistances) {
    const DistanceCase cases[] = {
        {116.4, 39.9, 116.4, 39.9, 0.0, 0.0},            // the same point
        {116.4, 39.9, 116.4, 39.91, 1113.29, 0.01},      // north
        {116.4, 39.9, 116.41, 39.9, 854.08, 0.01},       // east
        {120, 30, 120.01, 30, 964.14, 0.01},
        {116.4, 39.9, 121.47, 31.23, 1068367, 1},        // two cities
        {0, 0, 1, 0, 111329, 1},                         // on the equator
        {-74.0, 40.7, -73.99, 40.7, 843.56, 0.5},        // west: longitudes wrap to 2π - |λ|
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon1 << "," << c.lat1 << " -> " << c.lon2 << "," << c.lat2);
        EXPECT_NEAR(TKMapUtils::disLon(c.lon1, c.lat1, c.lon2, c.lat2), c.metres, c.tolerance);
    }
}

TEST(TKMapUtilsTest, SymmetricAndNeverNaN) {
    EXPECT_DOUBLE_EQ(TKMapUtils::disLon(116.4, 39.9, 121.47, 31.23), TKMapUtils::disLon(121.47, 31.23, 116.4, 39.9));
    // Nearly opposite points: rounding must not push the cosine past -1.
    const double halfRound = TKMapUtils::disLon(0, 0, 180, 0);
    EXPECT_FALSE(std::isnan(halfRound));
    EXPECT_NEAR(halfRound, M_PI * 6378700.0, 10);
}

}  // namespace

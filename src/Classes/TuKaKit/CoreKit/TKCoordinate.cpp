#include "Classes/TuKaKit/CoreKit/TKCoordinate.h"

#include <algorithm>
#include <cmath>

namespace {

// The constants are the ones the distances were always computed with; keeping them keeps every
// threshold where it was.
constexpr double kPi = 3.1415926;
constexpr double kHalfPi = 1.5707963;
constexpr double kTwoPi = 6.2831852;
constexpr double kEarthRadius = 6378700.0;
constexpr double kTwoRadiusSquared = 81375627380000.0;

struct Point3 {
    double x, y, z;
};

Point3 onSphere(double lon, double lat) {
    const double phi = lat * kPi / 180;
    double lambda = lon * kPi / 180;
    const double theta = kHalfPi - phi;
    if (lambda < 0) lambda = kTwoPi - std::fabs(lambda);
    return {kEarthRadius * std::sin(theta) * std::cos(lambda), kEarthRadius * std::sin(theta) * std::sin(lambda),
            kEarthRadius * std::cos(theta)};
}

}  // namespace

double TKCoordinate::sphereDistance(double lon1, double lat1, double lon2, double lat2) {
    // A position at rest is compared with itself every location cycle: no trigonometry for it.
    if (lon1 == lon2 && lat1 == lat2) return 0;
    const Point3 a = onSphere(lon1, lat1);
    const Point3 b = onSphere(lon2, lat2);
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const double chord = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Rounding can push the cosine of nearly opposite points past -1; acos would give NaN.
    const double cosine = std::clamp((kTwoRadiusSquared - chord * chord) / kTwoRadiusSquared, -1.0, 1.0);
    return std::acos(cosine) * kEarthRadius;
}

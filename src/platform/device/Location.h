#pragma once
// What the location receiver reports: positions (WGS-84 degrees), compass readings and errors.
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"

namespace plat {

struct Coordinate2D {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const Coordinate2D&) const = default;
};

// Metres between two points on the mean earth sphere (haversine).
double distanceMeters(Coordinate2D a, Coordinate2D b);

struct Location {
    Coordinate2D coordinate;
    Date timestamp;  // when the receiver took the fix
};

struct Heading {
    double magneticHeading = 0;  // degrees from magnetic north
    double trueHeading = 0;      // degrees from true north
    double x = 0, y = 0, z = 0;  // raw field, microtesla
    Date timestamp;
};

inline constexpr const char* kLocationErrorDomain = "plat.location";

enum LocationErrorCode : int {
    LocationErrorUnknown = 0,  // no fix for now; the receiver keeps trying
    LocationErrorDenied = 1,   // the user refused location for this application, or turned it off
    LocationErrorNetwork = 2,
    LocationErrorHeadingFailure = 3,
};

struct LocationError {
    std::string domain = kLocationErrorDomain;
    int code = LocationErrorUnknown;
    std::string description;

    // As the object of a notification: {"domain", "code", "description"}.
    Value toValue() const;
    // Back from that form; nullopt for anything else.
    static std::optional<LocationError> fromValue(const Value& v);
};

// Desired accuracy in metres; the receiver's best is below any distance.
inline constexpr double kLocationAccuracyBest = -1.0;
// Distance and heading filters: 0 or below means every reading.
inline constexpr double kLocationFilterNone = 0.0;

}  // namespace plat

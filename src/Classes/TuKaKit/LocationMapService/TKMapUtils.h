#pragma once
// Distance on the earth, treated as a sphere.
#include "Classes/TuKaKit/CoreKit/TKCoordinate.h"

class TKMapUtils {
public:
    TKMapUtils() = delete;

    // Metres between two points, longitude before latitude for each point (see
    // TKCoordinate::sphereDistance, which the code below the map service calls).
    static double disLon(double lon1, double lat1, double lon2, double lat2) {
        return TKCoordinate::sphereDistance(lon1, lat1, lon2, lat2);
    }
    static double metresBetween(TKCoordinate a, TKCoordinate b) {
        return disLon(a.longitude, a.latitude, b.longitude, b.latitude);
    }
};

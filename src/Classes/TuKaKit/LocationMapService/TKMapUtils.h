#pragma once
// Distance on the earth, treated as a sphere, and the coordinate the client passes around
// (the map's own coordinate system, degrees).

struct TKCoordinate {
    double latitude = 0;
    double longitude = 0;
};

class TKMapUtils {
public:
    TKMapUtils() = delete;

    // Metres between two points, longitude before latitude for each point: the great circle
    // through the chord on a sphere of radius 6378700 m.
    static double disLon(double lon1, double lat1, double lon2, double lat2);
};

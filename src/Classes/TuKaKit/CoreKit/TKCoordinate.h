#pragma once
// The coordinate the client passes around (the map's own coordinate system, degrees), with the
// distance between two of them on the earth treated as a sphere.

struct TKCoordinate {
    double latitude = 0;
    double longitude = 0;

    // Metres between two points, longitude before latitude for each point: the great circle
    // through the chord on a sphere of radius 6378700 m.
    static double sphereDistance(double lon1, double lat1, double lon2, double lat2);
};

#pragma once
// What a route or geocoding search is asked and what it answers.
#include <string>
#include <vector>

#include "platform/device/Location.h"

namespace plat {

// Error codes of the searches.
enum SearchErrorCode : int {
    SearchErrorNone = 0,
    SearchErrorNotFound = 2,    // no route between the points, or no place for the text
    SearchErrorNetwork = 3,
};

// A named point; a point of 0,0 means none.
struct PlanNode {
    std::string name;
    Coordinate2D pt;
};

struct RouteStep {
    std::vector<Coordinate2D> points;  // in driving order
};

struct Route {
    std::vector<RouteStep> steps;
};

struct RoutePlan {
    std::vector<Route> routes;
};

struct DrivingRouteResult {
    PlanNode start, end;            // where the route begins and ends
    std::vector<RoutePlan> plans;   // empty on an error
};

struct DrivingRouteRequest {
    std::string startCity;
    PlanNode start;
    std::string endCity;
    PlanNode end;
};

struct DrivingRouteAnswer {
    int errorCode = SearchErrorNone;
    DrivingRouteResult result;
};

struct GeoCodeRequest {
    std::string address, city;
};

struct GeoCodeResult {
    std::string address;   // the text that was searched
    Coordinate2D location;
};

struct GeoCodeAnswer {
    int errorCode = SearchErrorNone;
    GeoCodeResult result;
};

}  // namespace plat

#pragma once
// Searches driving routes between two named points in cities, and the point of an address
// (forward geocoding). Each accepted search answers its delegate exactly once, on the main run
// loop, never inside the call that started it; a search object that is gone answers nothing.
// Tests and the simulator answer through a responder, or hold a search and answer it later;
// without a responder a route is made up of a few straight legs between the two points, and
// an address is asked of the address search at the setting TUKA_GEOCODER_URL (GET "address",
// "city"; a reply {"status": 0, "result": {"location": {"lat", "lng"}}}), or not found when
// that is not set. No route leaves the machine.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/map/RouteSearchResult.h"

namespace plat {

class RouteSearch;

class RouteSearchDelegate {
public:
    virtual ~RouteSearchDelegate() = default;
    virtual void onGetDrivingRouteResult(RouteSearch&, const DrivingRouteResult&, int /*errorCode*/) {}
    virtual void onGetGeoCodeResult(RouteSearch&, const GeoCodeResult&, int /*errorCode*/) {}
};

class RouteSearch : public std::enable_shared_from_this<RouteSearch> {
    struct Passkey {};

public:
    static std::shared_ptr<RouteSearch> create();
    explicit RouteSearch(Passkey) {}
    ~RouteSearch();

    std::weak_ptr<RouteSearchDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<RouteSearchDelegate> delegate) { delegate_ = std::move(delegate); }

    // False (and no answer) when a node has neither a name nor a point.
    bool drivingSearch(const std::string& startCity, const PlanNode& start, const std::string& endCity,
                       const PlanNode& end);
    // False (and no answer) for an empty address.
    bool geocode(const std::string& address, const std::string& city);

    // ---- tests and the simulator (main thread) ----
    // A responder answers each search; nullopt holds it until answerPending*.
    using DrivingResponder = std::function<std::optional<DrivingRouteAnswer>(const DrivingRouteRequest&)>;
    using GeocodeResponder = std::function<std::optional<GeoCodeAnswer>(const GeoCodeRequest&)>;
    static void setDrivingResponder(DrivingResponder responder);
    static void setGeocodeResponder(GeocodeResponder responder);
    // Every accepted search so far, in order.
    static std::vector<DrivingRouteRequest> drivingRequests();
    static std::vector<GeoCodeRequest> geocodeRequests();
    // Answers the oldest held search of the kind; false when none is held.
    static bool answerPendingDriving(const DrivingRouteAnswer& answer);
    static bool answerPendingGeocode(const GeoCodeAnswer& answer);
    static std::size_t pendingCount();
    static void reset();

    // The route made up without a responder: start, a turn or two along the way, end.
    static DrivingRouteAnswer plausibleRoute(const DrivingRouteRequest& request);

private:
    void deliver(const DrivingRouteAnswer& answer);
    void deliver(const GeoCodeAnswer& answer);
    void askGeocoder(const std::string& url, const GeoCodeRequest& request);

    std::weak_ptr<RouteSearchDelegate> delegate_;
};

}  // namespace plat

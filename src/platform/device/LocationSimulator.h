#pragma once
// The device's location receiver, played on Linux: the device switches (location services,
// this application's permission, the compass), the current position and heading, and a scripted
// route of WGS-84 points played on the run loop's clock. It answers every LocationManager.
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/device/Location.h"

namespace plat {

class LocationManager;

struct RoutePoint {
    double time = 0;  // seconds from the start of the route
    Coordinate2D coordinate;
};

class LocationSimulator {
public:
    static LocationSimulator& shared();

    // Location services of the whole device (on by default).
    bool servicesEnabled() const { return servicesEnabled_; }
    void setServicesEnabled(bool v) { servicesEnabled_ = v; }
    // This application's permission (granted by default). Without either, every start of
    // location updates is answered with a LocationErrorDenied error instead of a fix.
    bool authorized() const { return authorized_; }
    void setAuthorized(bool v) { authorized_ = v; }
    bool headingAvailable() const { return headingAvailable_; }
    void setHeadingAvailable(bool v) { headingAvailable_ = v; }
    // Seconds from a start of updates to the first reading; 0: the next turn of the run loop.
    double fixDelay() const { return fixDelay_; }
    void setFixDelay(double seconds) { fixDelay_ = seconds; }

    // Where the device is; none while the receiver has no fix. A new position reaches every
    // manager whose location updates run, stamped with the current time.
    const std::optional<Coordinate2D>& position() const { return position_; }
    void setPosition(std::optional<Coordinate2D> position);
    // The compass; a new reading reaches every manager whose heading updates run.
    const std::optional<Heading>& heading() const { return heading_; }
    void setHeading(std::optional<Heading> reading);

    // Exactly this reading or error (any timestamp), to every manager that runs updates.
    void deliverLocation(const Location& fix);
    void deliverHeading(const Heading& reading);
    void deliverError(const LocationError& error);

    // Plays a route from now: each point becomes the position at its time. A new route or
    // stopRoute() ends the one playing.
    void playRoute(const std::vector<RoutePoint>& route);
    void stopRoute();

    // Back to defaults: switches on, no delay, no position or heading, no route.
    void reset();

    // Every live manager, oldest first.
    std::vector<std::shared_ptr<LocationManager>> managers() const;

private:
    friend class LocationManager;
    LocationSimulator() = default;
    void add(const std::shared_ptr<LocationManager>& manager);

    bool servicesEnabled_ = true;
    bool authorized_ = true;
    bool headingAvailable_ = true;
    double fixDelay_ = 0;
    std::optional<Coordinate2D> position_;
    std::optional<Heading> heading_;

    mutable std::mutex m_;
    mutable std::vector<std::weak_ptr<LocationManager>> managers_;
};

}  // namespace plat

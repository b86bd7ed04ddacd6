#pragma once
// A client's handle on the location receiver: its settings, start and stop of position and
// heading updates, and delivery to a weak delegate on the main thread. Nothing real sits behind
// it on Linux: LocationSimulator plays the receiver (a test or the simulator scripts it).
#include <memory>
#include <optional>

#include "platform/device/Location.h"

namespace plat {

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // oldLocation: the fix delivered before this one to this manager, if any.
    virtual void didUpdateToLocation(LocationManager&, const Location& /*newLocation*/,
                                     const std::optional<Location>& /*oldLocation*/) {}
    virtual void didFailWithError(LocationManager&, const LocationError&) {}
    virtual void didUpdateHeading(LocationManager&, const Heading&) {}
};

class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // The system-wide switch of location services, and whether the device has a compass
    // (both set through LocationSimulator).
    static bool locationServicesEnabled();
    static bool headingAvailable();

    std::weak_ptr<LocationManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<LocationManagerDelegate> d) { delegate_ = std::move(d); }

    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    // A fix closer than this to the last one delivered is held back.
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }
    // A reading turned by less than this from the last one delivered is held back.
    double headingFilter() const { return headingFilter_; }
    void setHeadingFilter(double degrees) { headingFilter_ = degrees; }
    bool pausesLocationUpdatesAutomatically() const { return pausesAutomatically_; }
    void setPausesLocationUpdatesAutomatically(bool v) { pausesAutomatically_ = v; }

    // After a start the first fix (or the refusal) follows on the run loop, never inside the
    // call; a stop drops whatever has not been delivered yet.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return updatingLocation_; }
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingHeading() const { return updatingHeading_; }

    // The last fix delivered, if any.
    const std::optional<Location>& location() const { return location_; }

    // Delivery from the receiver, on the main thread: a fix or a heading reaches the delegate
    // only while that kind of update runs and the filter lets it through (the first reading
    // after a start always passes); an error reaches it while location updates run.
    void deliverLocation(const Location& fix);
    void deliverHeading(const Heading& reading);
    void deliverError(const LocationError& error);

private:
    LocationManager() = default;
    std::shared_ptr<LocationManagerDelegate> liveDelegate() const { return delegate_.lock(); }

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = kLocationAccuracyBest;
    double distanceFilter_ = kLocationFilterNone;
    double headingFilter_ = 1.0;
    bool pausesAutomatically_ = true;

    bool updatingLocation_ = false;
    bool updatingHeading_ = false;
    bool firstFixPending_ = false;
    bool firstHeadingPending_ = false;
    std::optional<Location> location_;
    std::optional<Heading> heading_;
};

}  // namespace plat

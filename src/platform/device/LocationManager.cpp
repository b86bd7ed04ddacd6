/*
 * Keeps one client's view of the shared receiver. A start schedules a first reading on the main
 * run loop after the receiver's fix delay. Readings from the receiver then have to pass the
 * running flag and the distance or heading filter before they reach the delegate. The
 * first-pending flags let the first reading after a start through any filter, and whichever
 * reading is delivered first cancels the scheduled one by its key. Each callback keeps the manager
 * alive through a strong reference.
 */
#include "platform/device/LocationManager.h"

#include <cmath>

#include "platform/device/LocationSimulator.h"
#include "platform/foundation/RunLoop.h"

namespace plat {

namespace {
const char* const kFirstFixKey = "firstFix";
const char* const kFirstHeadingKey = "firstHeading";

// Degrees between two compass readings, the short way round.
double turn(double a, double b) {
    // fmod of the absolute difference falls in [0, 360); past 180 the other way round is shorter,
    // so 350 and 10 give 340, then 20.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}
}  // namespace

std::shared_ptr<LocationManager> LocationManager::create() {
    std::shared_ptr<LocationManager> m(new LocationManager());
    LocationSimulator::shared().add(m);
    return m;
}

bool LocationManager::locationServicesEnabled() { return LocationSimulator::shared().servicesEnabled(); }

bool LocationManager::headingAvailable() { return LocationSimulator::shared().headingAvailable(); }

void LocationManager::startUpdatingLocation() {
    if (updatingLocation_) return;
    updatingLocation_ = true;
    firstFixPending_ = true;
    // Only a weak reference is captured, so a manager released during the delay is not kept alive
    // and the task does nothing.
    std::weak_ptr<LocationManager> weak = weak_from_this();
    RunLoop::main().performAfter(LocationSimulator::shared().fixDelay(), [weak] {
        auto self = weak.lock();
        if (!self || !self->updatingLocation_) return;
        auto& receiver = LocationSimulator::shared();
        // The switches are read when the task runs, so changes made during the delay count; with
        // no position and no refusal nothing is sent, and the first fix waits for the next
        // setPosition.
        if (!receiver.servicesEnabled() || !receiver.authorized()) {
            self->deliverError(LocationError{kLocationErrorDomain, LocationErrorDenied,
                                             "location use is not allowed"});
        } else if (receiver.position()) {
            self->deliverLocation(Location{*receiver.position(), Date::now()});
        }
    }, this, kFirstFixKey);
}

void LocationManager::stopUpdatingLocation() {
    updatingLocation_ = false;
    firstFixPending_ = false;
    RunLoop::main().cancelPerform(this, kFirstFixKey);
}

void LocationManager::startUpdatingHeading() {
    if (updatingHeading_) return;
    updatingHeading_ = true;
    firstHeadingPending_ = true;
    std::weak_ptr<LocationManager> weak = weak_from_this();
    RunLoop::main().performAfter(LocationSimulator::shared().fixDelay(), [weak] {
        auto self = weak.lock();
        if (!self || !self->updatingHeading_) return;
        auto& receiver = LocationSimulator::shared();
        if (!receiver.headingAvailable() || !receiver.heading()) return;
        Heading reading = *receiver.heading();
        reading.timestamp = Date::now();
        self->deliverHeading(reading);
    }, this, kFirstHeadingKey);
}

void LocationManager::stopUpdatingHeading() {
    updatingHeading_ = false;
    firstHeadingPending_ = false;
    RunLoop::main().cancelPerform(this, kFirstHeadingKey);
}

void LocationManager::deliverLocation(const Location& fix) {
    if (!updatingLocation_) return;
    // With a distance filter of 10, a fix 7 m from the last delivered one is dropped and location_
    // keeps the old one, so drift is measured from the last delivered fix.
    if (!firstFixPending_ && distanceFilter_ > 0 && location_ &&
        distanceMeters(location_->coordinate, fix.coordinate) < distanceFilter_)
        return;
    firstFixPending_ = false;
    RunLoop::main().cancelPerform(this, kFirstFixKey);
    // location_ changes before the callback, so location() called inside it already returns the
    // new fix.
    std::optional<Location> old = std::exchange(location_, fix);
    auto keep = shared_from_this();  // the delegate may drop its manager in the callback
    if (auto d = liveDelegate()) d->didUpdateToLocation(*this, fix, old);
}

void LocationManager::deliverHeading(const Heading& reading) {
    if (!updatingHeading_) return;
    if (!firstHeadingPending_ && headingFilter_ > 0 && heading_ &&
        turn(heading_->magneticHeading, reading.magneticHeading) < headingFilter_)
        return;
    firstHeadingPending_ = false;
    RunLoop::main().cancelPerform(this, kFirstHeadingKey);
    heading_ = reading;
    auto keep = shared_from_this();
    if (auto d = liveDelegate()) d->didUpdateHeading(*this, reading);
}

void LocationManager::deliverError(const LocationError& error) {
    if (!updatingLocation_ && !updatingHeading_) return;
    auto keep = shared_from_this();
    if (auto d = liveDelegate()) d->didFailWithError(*this, error);
}

}  // namespace plat

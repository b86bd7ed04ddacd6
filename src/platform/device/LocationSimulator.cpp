/*
 * Plays the device's one location receiver: it holds the switches, position and heading, keeps
 * weak references to every manager created, and fans each new position, heading or explicit
 * delivery out to the live ones, which apply their own running and filter checks. Route points are
 * tasks on the main run loop under one key, so stopRoute cancels every point still waiting.
 */
#include "platform/device/LocationSimulator.h"

#include <algorithm>

#include "platform/device/LocationManager.h"
#include "platform/foundation/RunLoop.h"

namespace plat {

namespace {
const char* const kRouteKey = "route";
}

LocationSimulator& LocationSimulator::shared() {
    // Never destroyed: managers may still ask it while the process ends.
    static LocationSimulator* const receiver = new LocationSimulator();
    return *receiver;
}

void LocationSimulator::reset() {
    stopRoute();
    servicesEnabled_ = authorized_ = headingAvailable_ = true;
    fixDelay_ = 0;
    position_.reset();
    heading_.reset();
}

void LocationSimulator::add(const std::shared_ptr<LocationManager>& manager) {
    std::lock_guard lk(m_);
    // Expired entries are pruned only here, when a manager is added.
    std::erase_if(managers_, [](const auto& w) { return w.expired(); });
    managers_.push_back(manager);
}

std::vector<std::shared_ptr<LocationManager>> LocationSimulator::managers() const {
    std::lock_guard lk(m_);
    // A copy of strong references, so delivery loops run without the lock and a manager dropped
    // inside a callback lives until the loop ends.
    std::vector<std::shared_ptr<LocationManager>> out;
    for (const auto& w : managers_)
        if (auto m = w.lock()) out.push_back(std::move(m));
    return out;
}

void LocationSimulator::setPosition(std::optional<Coordinate2D> position) {
    // Setting nullopt delivers nothing; managers keep their last fix.
    position_ = position;
    if (position_) deliverLocation(Location{*position_, Date::now()});
}

void LocationSimulator::setHeading(std::optional<Heading> reading) {
    heading_ = reading;
    if (!heading_ || !headingAvailable_) return;
    Heading stamped = *heading_;
    stamped.timestamp = Date::now();
    deliverHeading(stamped);
}

void LocationSimulator::deliverLocation(const Location& fix) {
    for (const auto& m : managers()) m->deliverLocation(fix);
}

void LocationSimulator::deliverHeading(const Heading& reading) {
    for (const auto& m : managers()) m->deliverHeading(reading);
}

void LocationSimulator::deliverError(const LocationError& error) {
    for (const auto& m : managers()) m->deliverError(error);
}

void LocationSimulator::playRoute(const std::vector<RoutePoint>& route) {
    stopRoute();
    for (const auto& point : route) {
        const Coordinate2D at = point.coordinate;
        // Negative times are clamped to now.
        RunLoop::main().performAfter(std::max(0.0, point.time), [this, at] { setPosition(at); },
                                     this, kRouteKey);
    }
}

void LocationSimulator::stopRoute() { RunLoop::main().cancelPerform(this, kRouteKey); }

}  // namespace plat

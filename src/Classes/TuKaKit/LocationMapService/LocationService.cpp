/*
 * Implements the duty cycle and fix filtering behind the shared position. init configures the
 * location manager once the singleton is owned by a shared pointer. startAllLocationChange
 * installs a repeating timer whose ticks call startLocationGPSUpdate. Each location callback turns
 * the hardware off again, then keeps a fix only if it is fresh and not 0,0. A kept fix is
 * converted to map coordinates, reusing the last conversion when neither the fix nor the map's
 * system has changed. Heading updates run on their own and are only filtered for freshness.
 */
#include "Classes/TuKaKit/LocationMapService/LocationService.h"

#include <cmath>
#include <limits>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "Classes/TuKaKit/CoreKit/UncaughtExceptionHelper.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakCall.h"
#include "platform/map/MapCoordinates.h"
#include "platform/foundation/Services.h"

namespace {

// Seconds between ticks of the repeating timer; each tick asks for one more fix.
constexpr double kLocateInterval = 3.0;

// A reading counts when its timestamp, truncated to whole seconds, lies at most 9 s from now.
// Kept in floating point so that any timestamp, however far off, is simply too old.
bool isFresh(plat::Date timestamp) {
    // Example: a reading 9.7 s old gives -9.7, truncated to -9, so it is fresh; one 10.2 s old
    // gives -10 and is dropped.
    const double age = std::trunc(timestamp.timeIntervalSince(plat::Date::now()));
    return std::fabs(age) <= 9.0;
}

// Zero once narrowed to single precision (a value beyond float's range is not narrowed).
bool isZeroAsFloat(double v) {
    // The range check comes first because converting a double outside float's range to float is
    // undefined behaviour. Example: 1e-50 narrows to 0.0f and counts as zero.
    return std::fabs(v) < std::numeric_limits<float>::max() && static_cast<float>(v) == 0.0f;
}

}  // namespace

std::shared_ptr<LocationService> LocationService::sharedInstance() {
    // init runs after construction, not inside the constructor, because weak_from_this only works
    // once a shared pointer owns the object.
    return plat::Singleton<LocationService>::instance(
        [] { return std::shared_ptr<LocationService>(new LocationService()); },
        [](const std::shared_ptr<LocationService>& made) { made->init(); });
}

void LocationService::init() {
    locationManager_ = plat::LocationManager::create();
    locationManager_->setDelegate(weak_from_this());
    locationManager_->setDesiredAccuracy(plat::kLocationAccuracyBest);
    locationManager_->setDistanceFilter(2.0);
    if (plat::Device::current().systemVersionNumber() >= 6.0)
        locationManager_->setPausesLocationUpdatesAutomatically(false);
    locationManager_->setHeadingFilter(1.0);
    // Until the first accepted fix, standardCoor reads 0,0.
    standardCoor_ = TKCoordinate{0, 0};
    CLErrorCode_ = 0;
}

LocationService::~LocationService() {
    // The timer is invalidated so that the run loop holds no live timer pointing at this service,
    // and the manager's delegate is cleared before the manager is released.
    if (locateTimer_ && locateTimer_->isValid()) locateTimer_->invalidate();
    if (locationManager_) locationManager_->setDelegate({});
    locationManager_.reset();
    lastDate_.reset();
}

bool LocationService::checkValidCoor() const { return TKGlobal::isValidCoor2D(coor_.latitude, coor_.longitude); }

void LocationService::startHeadingUpdate() {
    if (plat::LocationManager::headingAvailable()) locationManager_->startUpdatingHeading();
}

void LocationService::startLocationGPSUpdate() {
    // In the background a tick does nothing, but the timer keeps running, so updates resume on the
    // first tick after returning.
    if (TKSharedState::current()->backGroundRun()) return;
    locationManager_->startUpdatingLocation();
}

void LocationService::startLocationMiniUpdate() {}

void LocationService::stopHeadingUpdate() { locationManager_->stopUpdatingHeading(); }

void LocationService::stopLocationGPSUpdate() { locationManager_->stopUpdatingLocation(); }

// Significant-change monitoring is never started, so there is nothing to stop.
void LocationService::stopLocationMiniUpdate() {}

void LocationService::startAllLocationChange() {
    // Any earlier timer is invalidated first, so calling this again never leaves two duty cycles
    // running.
    if (locateTimer_ && locateTimer_->isValid()) locateTimer_->invalidate();
    std::weak_ptr<LocationService> weak = weak_from_this();
    // The action captures only a weak pointer, so the repeating timer does not keep the service
    // alive.
    locateTimer_ = plat::RunLoop::main().schedule(
        kLocateInterval, true, plat::weakCall(weak, [](auto& self) { self.startLocationGPSUpdate(); }),
        plat::RunLoopMode::Default);
    // Firing at once asks for a fix now rather than 3.0 s later.
    locateTimer_->fire();
}

void LocationService::stopAllLocationChange() {
    if (locateTimer_ && locateTimer_->isValid()) locateTimer_->invalidate();
    stopLocationGPSUpdate();
    stopLocationMiniUpdate();
}

bool LocationService::locationServicesEnabled() const {
    // A denial stays recorded until another location-domain error replaces it, so this stays false
    // even after services are switched back on.
    return plat::LocationManager::locationServicesEnabled() && CLErrorCode_ != plat::LocationErrorDenied;
}

void LocationService::didUpdateToLocation(plat::LocationManager&, const plat::Location& newLocation,
                                          const std::optional<plat::Location>&) {
    // One fix per timer tick.
    stopLocationGPSUpdate();
    // A stale fix is dropped, but updates are already off, so the next tick asks again.
    if (!isFresh(newLocation.timestamp)) return;
    const plat::Coordinate2D fix = newLocation.coordinate;
    // No receiver reports exactly 0,0; one zero coordinate alone is a real place.
    if (isZeroAsFloat(fix.latitude) && isZeroAsFloat(fix.longitude)) return;
    standardCoor_ = TKCoordinate{fix.latitude, fix.longitude};
    lastDate_ = plat::Date::now();
    const plat::MapCoordinateSystem system = plat::mapCoordinateSystem();
    // Example: a passenger at rest reports the same fix and map system twice, so the second call
    // reuses the stored onMap point without converting again.
    if (!lastConversion_ || lastConversion_->fix.latitude != fix.latitude ||
        lastConversion_->fix.longitude != fix.longitude || lastConversion_->system != system)
        lastConversion_ = Conversion{fix, plat::mapCoordinateFromWGS84(fix), system};
    const plat::Coordinate2D onMap = lastConversion_->onMap;
    coor_ = TKCoordinate{onMap.latitude, onMap.longitude};
    // Posted only after coor_ is set, so observers that read coor get the new point.
    plat::NotificationCenter::defaultCenter().post(kLocationSucced);
}

void LocationService::didFailWithError(plat::LocationManager&, const plat::LocationError& error) {
    stopLocationGPSUpdate();
    // Errors from other domains are still posted but leave CLErrorCode unchanged.
    if (error.domain == plat::kLocationErrorDomain) CLErrorCode_ = error.code;
    plat::NotificationCenter::defaultCenter().post(kLocationFailed, error.toValue());
}

void LocationService::didUpdateHeading(plat::LocationManager&, const plat::Heading& heading) {
    // Unlike location, heading updates are not stopped after each reading.
    if (!isFresh(heading.timestamp)) return;
    headingData_ = HeadingData{heading.magneticHeading, heading.trueHeading, heading.x, heading.y, heading.z};
    plat::NotificationCenter::defaultCenter().post(kHeadingChanged);
}

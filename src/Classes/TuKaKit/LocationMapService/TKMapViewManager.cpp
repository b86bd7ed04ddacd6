/*
 * Keeps one shared manager that makes the map view on first use, follows the passenger's position
 * through location notifications and drives the camera as a chain of steps. sharedInstance runs
 * init once on the new instance, which subscribes to the success, failure and heading
 * notifications through a weak reference, so a notification that arrives after the manager is gone
 * does nothing. Each ended region change reads animateType_, sets the next step and acts.
 * moveToUserLocationWithSuitableDistance and enter3DModel start such chains. Most methods call
 * mapView() themselves, so they create the map if none exists.
 */
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"

#include <algorithm>
#include <cmath>

#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "platform/device/Location.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Services.h"

namespace {

plat::Hook<void()>& gpsErrorHook() {
    // One hook for the whole process, made on first use; setShowGPSErrorHook replaces whatever it
    // held.
    static auto& hook = plat::Hook<void()>::make();
    return hook;
}

plat::Coordinate2D onMap(TKCoordinate c) { return {c.latitude, c.longitude}; }

// Callers take a zero latitude or longitude here to mean no fix yet.
TKCoordinate passenger() { return LocationService::sharedInstance()->coor(); }

}  // namespace

std::shared_ptr<TKMapViewManager> TKMapViewManager::sharedInstance() {
    // init needs weak_from_this, which works only once a shared_ptr owns the object, so it runs
    // after construction instead of inside the constructor.
    return plat::Singleton<TKMapViewManager>::instance(
        [] { return std::shared_ptr<TKMapViewManager>(new TKMapViewManager()); },
        [](const std::shared_ptr<TKMapViewManager>& m) { m->init(); });
}

TKMapViewManager::~TKMapViewManager() = default;

void TKMapViewManager::setShowGPSErrorHook(std::function<void()> hook) { gpsErrorHook().set(std::move(hook)); }

void TKMapViewManager::init() {
    auto& center = plat::NotificationCenter::defaultCenter();
    std::weak_ptr<TKMapViewManager> weak = weak_from_this();
    // Wraps a member function into a handler that locks the weak reference first and does nothing
    // once the manager is gone.
    auto route = [weak](void (TKMapViewManager::*method)(const plat::Notification&)) {
        return [weak, method](const plat::Notification& n) {
            if (auto self = weak.lock()) ((*self).*method)(n);
        };
    };
    // The observer tokens are held for as long as the manager lives.
    observers_.push_back(center.addObserver(kLocationSucced, route(&TKMapViewManager::locationSuccess)));
    observers_.push_back(center.addObserver(kLocationFailed, route(&TKMapViewManager::locationFailed)));
    observers_.push_back(center.addObserver(kHeadingChanged, route(&TKMapViewManager::headChanged)));
}

// ---- the map view ----

const plat::MapViewPtr& TKMapViewManager::mapView() {
    // Later calls return the same view until removeMapview clears it.
    if (mapView_) return mapView_;
    const auto& device = plat::Device::current();
    mapView_ = plat::MapView::create(plat::Rect{0, 0, static_cast<float>(device.screenWidth()),
                                                static_cast<float>(device.screenHeight())});
    mapView_->setDelegate(weak_from_this());
    // A new map starts with no camera step pending, so its first ended region change does nothing.
    animateType_ = kAnimateNone;
    mapView_->setMapType(plat::MapType::Standard);
    const TKCoordinate c = passenger();
    // The address is asked only when both coordinates are non-zero.
    if (c.latitude != 0 && c.longitude != 0) currentAddress();
    search_ = plat::RouteSearch::create();
    search_->setDelegate(weak_from_this());
    highlightIndex_ = 0;
    return mapView_;
}

void TKMapViewManager::removeMapview() {
    if (!mapView_) return;
    // The delegate is cleared before the view is released, so nothing that still holds the map
    // calls back into the manager. search_ is kept.
    mapView_->setDelegate({});
    mapView_.reset();
}

// ---- the passenger's position ----

void TKMapViewManager::locationSuccess(const plat::Notification&) {
    // The two thresholds keep separate stored points. After an 80 m move the annotation is
    // refreshed (80 is at least 70) but the address and centre are not (80 is under 100), and
    // lastUpdateCoor_ keeps its older point, so later moves add up against it.
    lastUserCoor_ = updateUserWithCoor(lastUserCoor_, 70, [this] { updateUserLocation(); });
    lastUpdateCoor_ = updateUserWithCoor(lastUpdateCoor_, 100, [this] { updateLocationView(); });
}

TKCoordinate TKMapViewManager::updateUserWithCoor(TKCoordinate stored, int distance,
                                                  const std::function<void()>& action) {
    const TKCoordinate now = passenger();
    // A stored point whose latitude or longitude is not above zero counts as nothing stored: the
    // action runs and the current position becomes the stored one.
    if (stored.latitude > 0 && stored.longitude > 0) {
        // Compared in single precision, as the thresholds always were.
        const float moved = static_cast<float>(TKMapUtils::metresBetween(stored, now));
        // Example: points 69.6 m apart with a distance of 70 keep stored and skip the action.
        if (moved < static_cast<float>(distance)) return stored;
    }
    if (action) action();
    return now;
}

void TKMapViewManager::updateUserLocation() {
    // In any other state the annotation is left as it is.
    if (commonState_ == TKMapState::Idle || commonState_ == TKMapState::WaitResponse) {
        // The new view comes out selected, so that its bubble pops.
        isSelected_ = true;
        addFreshUserAnnotation();
    } else if (commonState_ == TKMapState::WaitTaxi) {
        // Not selected here, so the new view comes without a bubble from mapViewViewForAnnotation.
        addFreshUserAnnotation();
    }
}

void TKMapViewManager::addFreshUserAnnotation() {
    const auto& map = mapView();
    if (userAnnotation_) map->removeAnnotation(userAnnotation_);
    // A new annotation rather than a moved one: the map asks the delegate for a new view, and that
    // is where a selected view pops its bubble.
    userAnnotation_ = PointAnnotation::create(PointAnnotation::kPassenger, "");
    userAnnotation_->setCoordinate(onMap(passenger()));
    map->addAnnotation(userAnnotation_);
}

void TKMapViewManager::updateLocationView() {
    currentAddress();
    // Only the idle state makes the map follow the passenger, and it does so without animation.
    if (commonState_ == TKMapState::Idle) mapView()->setCenterCoordinate(onMap(passenger()), false);
}

void TKMapViewManager::removeUserLocation() {
    // With no map, the annotation is still dropped, so the next add starts clean.
    if (!userAnnotation_) return;
    if (mapView_) mapView_->removeAnnotation(userAnnotation_);
    userAnnotation_.reset();
}

void TKMapViewManager::locationFailed(const plat::Notification& notification) {
    // The alert comes at most once; after that only setHasShowOpenGPS clears the flag.
    if (hasShowOpenGPS_) return;
    const auto error = plat::LocationError::fromValue(notification.object);
    // Only an error in the platform location domain with code 1 goes on. Any other failure, or an
    // object that is not a location error, leaves the alert still showable.
    if (!error || error->domain != plat::kLocationErrorDomain || error->code != 1) return;
    hasShowOpenGPS_ = true;
    // With no hook registered the flag is still set, so no alert follows later either.
    if (const auto hook = gpsErrorHook().get()) hook();
}

void TKMapViewManager::headChanged(const plat::Notification&) {
    if (commonState_ != TKMapState::WaitTaxi) return;
    double heading = LocationService::sharedInstance()->headingData().trueHeading;
    // The heading is folded into -180..180: 270 becomes -90. The int cast then truncates toward
    // zero, so 45.7 gives 45.
    if (heading > 180) heading -= 360;
    mapView()->setRotation(static_cast<int>(heading));
}

// ---- the camera ----

void TKMapViewManager::resumeDriverView() { moveToUserLocationWithSuitableDistance(suitableDriverDistance_); }

void TKMapViewManager::moveToUserLocationWithSuitableDistance(double radius) {
    // The annotation is replaced first, so the passenger's view is new even when the camera does
    // not move.
    addFreshUserAnnotation();
    const auto& map = mapView();
    const TKCoordinate c = passenger();
    // A radius of 0 only recentres; suitableDistance_ keeps its old value and no zoom step
    // follows.
    if (radius == 0) {
        animateType_ = kAnimateNone;
        map->setCenterCoordinate(onMap(c), true);
        return;
    }
    suitableDistance_ = radius;
    const plat::Coordinate2D centre = map->centerCoordinate();
    // When the map is already centred within isEqualCoor's tolerance, the zoom is set at once and
    // its ended change runs the kAnimateZoomed step. Otherwise centring comes first, and its ended
    // change zooms to the radius.
    if (isEqualCoor(c, TKCoordinate{centre.latitude, centre.longitude})) {
        animateType_ = kAnimateZoomed;
        changeRegionWithRadius(radius);
    } else {
        animateType_ = kAnimateCentred;
        map->setCenterCoordinate(onMap(c), true);
    }
}

bool TKMapViewManager::isEqualCoor(TKCoordinate coor1, TKCoordinate coor2) {
    // Each axis is compared on its own, about 1e-5 degrees, which is roughly a metre of latitude.
    const double epsilon = 1e-5f;
    return std::fabs(coor1.latitude - coor2.latitude) < epsilon && std::fabs(coor1.longitude - coor2.longitude) < epsilon;
}

void TKMapViewManager::changeRegionWithRadius(double radius) {
    // Not above 0 (a negative radius or not a number) would give no zoom at all.
    if (!(radius > 0)) return;
    mapView()->setZoomLevel(static_cast<float>(zoomForRadius(radius)));
}

double TKMapViewManager::zoomForRadius(double radius) {
    // Each doubling of the radius removes one zoom level: 160 m gives 19, 320 m gives 18 and 5000
    // m gives about 14.03. Below 160 m the zoom stays at 19, and from about 10,486 km it stays at
    // 3.
    return std::clamp(19 - std::log2(radius / 160), 3.0, 19.0);
}

TKCoordinate TKMapViewManager::driverPosition() {
    const auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    // With no order status or no position the answer is 0,0.
    if (!status || !status->pos()) return {};
    return {static_cast<double>(status->pos()->lat()), static_cast<double>(status->pos()->lng())};
}

void TKMapViewManager::enter3DModel(bool enter) {
    const auto& map = mapView();
    if (!enter) {
        // Leaving 3D flattens the map, stops heading updates and cancels any pending camera step.
        map->setOverlooking(0);
        LocationService::sharedInstance()->stopHeadingUpdate();
        animateType_ = kAnimateNone;
        return;
    }
    // With kAnimateOnboardBegun set, the next ended region change centres on the midpoint between
    // driver and passenger.
    animateType_ = kAnimateOnboardBegun;
    map->setOverlooking(-45);
    map->setCompassPosition({map->compassPosition().x, 30});
    isAnimateOnboard_ = true;
    const TKCoordinate driver = driverPosition(), c = passenger();
    // A plain average of the two points: a driver at 31.0,121.0 and a passenger at 31.2,121.4 give
    // 31.1,121.2.
    suitableCenter_ = {(driver.latitude + c.latitude) / 2, (driver.longitude + c.longitude) / 2};
}

void TKMapViewManager::mapViewRegionDidChangeAnimated(plat::MapView& map, bool) {
    // Each case sets the following step before it moves the camera, so the region change it causes
    // runs that step.
    switch (animateType_) {
    case kAnimateOnboardBegun: {
        animateType_ = kAnimateCentred;
        const TKCoordinate c = passenger();
        // With no valid fix the chain waits at kAnimateCentred, and the next change zooms to
        // whatever suitableDistance_ already holds.
        if (!TKGlobal::isValidCoor2D(c.latitude, c.longitude)) return;
        const double d = TKMapUtils::metresBetween(driverPosition(), c);
        // Too far for one picture: the zoom step stays pending with the last radius.
        if (!(d < 50000)) return;
        // Three halves of the distance: a driver 1000 m away gives a 1500 m radius around the
        // midpoint.
        suitableDistance_ = d * 3 * 0.5;
        map.setCenterCoordinate(onMap(suitableCenter_), true);
        return;
    }
    case kAnimateCentred:
        animateType_ = kAnimateZoomed;
        changeRegionWithRadius(suitableDistance_);
        return;
    case kAnimateZoomed:
        // The driver-arrival chain ends here, without the bubble and without flattening, so the
        // tilt stays.
        if (isAnimateOnboard_) {
            animateType_ = kAnimateNone;
            isAnimateOnboard_ = false;
            return;
        }
        // The address bubble pops once per manager; only setIsPopedLocationBubble clears the flag.
        if (!isPopedLocationBubble_ && commonState_ == TKMapState::Idle) {
            isPopedLocationBubble_ = true;
            if (userAnnotation_)
                if (auto view = map.viewForAnnotation(userAnnotation_)) {
                    view->setSelected(true);
                    showBubbleWith(BubbleParam::bubbleWithView(view, true));
                }
        }
        // kAnimateFlattened is set before the tilt changes, so that change turns the map north-up.
        // A map that is already flat ends the chain at once.
        animateType_ = kAnimateFlattened;
        if (map.overlooking() == 0) {
            animateType_ = kAnimateNone;
        } else {
            map.setOverlooking(0);
            LocationService::sharedInstance()->stopHeadingUpdate();
        }
        return;
    case kAnimateFlattened:
        map.setRotation(0);
        animateType_ = kAnimateNone;
        return;
    default:
        return;
    }
}

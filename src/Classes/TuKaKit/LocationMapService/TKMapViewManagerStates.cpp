// The map states: what the map shows for each state the order-flow pages declare.
#include <cmath>
#include <utility>

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/map/MapProjection.h"

void TKMapViewManager::setOrderTypeOrderState(TKOrderType orderType, TKMapState state) {
    setOrderType(orderType);
    setCommonState(state);
}

void TKMapViewManager::setCommonState(TKMapState state) {
    if (state == commonState_) return;
    const TKMapState previous = commonState_;
    if (commonState_ == TKMapState::WaitTaxi) removeWaitTaxiView();
    if (commonState_ == TKMapState::WaitResponse) removeWaitResponseView();
    commonState_ = state;

    const auto& map = mapView();
    // The replay tap stays with the manager; the next voice bubble attaches it again.
    if (state != TKMapState::ConfirmVoice && tapMap_) map->removeGestureRecognizer(tapMap_.get());
    if (state != TKMapState::ConfirmText) {
        if (recordTextBubble_) {
            recordTextBubble_->removeFromSuperview();
            recordTextBubble_.reset();
        }
        if (recordGestureTap_) {
            map->removeGestureRecognizer(recordGestureTap_.get());
            recordGestureTap_.reset();
        }
    }
    map->setMapType(state == TKMapState::WaitTaxi && orderType_ == TKOrderType::RealTimeVoice ? plat::MapType::Traffic : plat::MapType::Standard);

    switch (state) {
    case TKMapState::Idle:
        isSelected_ = false;
        if (recordBubble_) {
            recordBubble_->removeFromSuperview();
            recordBubble_.reset();
        }
        removeRoute();
        LocationService::sharedInstance()->stopHeadingUpdate();
        break;
    case TKMapState::ConfirmVoice:
        popUserRecordView(true);
        moveToUserLocationWithSuitableDistance(200);
        break;
    case TKMapState::ConfirmText:
        popUserRecordTextView();
        break;
    case TKMapState::WaitResponse:
        setInnerTaxiCount(0);
        if (orderType_ == TKOrderType::Reservation) {
            preWaitResponse();
        } else if (orderType_ == TKOrderType::RealTimeVoice || orderType_ == TKOrderType::RealTimeText) {
            moveToUserLocationWithSuitableDistance(suitableDriverDistance_);
            popWaitResponseBubble();
            highlightIndex_ = 0;
            showHighlightAnnotation();
        }
        break;
    case TKMapState::Resend:
        if (orderType_ == TKOrderType::RealTimeVoice) popUserRecordView(true);
        break;
    case TKMapState::WaitTaxi:
        if (orderType_ == TKOrderType::RealTimeVoice || orderType_ == TKOrderType::RealTimeText) {
            realTimeWait(previous != TKMapState::WaitResponse && previous != TKMapState::Resend);
        } else if (orderType_ == TKOrderType::Reservation) {
            waitOnBoardReser();
            reserWaitTaxiCamera();
            showRoute();
        }
        break;
    default:
        break;
    }
}

// The taxi is on its way: show it with the passenger inside the picture.
void TKMapViewManager::realTimeWait(bool restored) {
    const auto& map = mapView();
    // Only the wait it was meant for takes a restored view.
    if (!restored) restoredView_.reset();
    if (!userAnnotation_) {
        for (const auto& a : std::vector<plat::AnnotationPtr>(map->annotations())) {
            auto point = std::dynamic_pointer_cast<PointAnnotation>(a);
            if (point && point->annotationType() == PointAnnotation::kPassenger) map->removeAnnotation(a);
        }
        addFreshUserAnnotation();
    }
    waitOnBoardReal();
    const TKCoordinate c = LocationService::sharedInstance()->coor();
    const TKCoordinate driver = driverPosition();
    suitableCenter_ = {(c.latitude + driver.latitude) / 2, (c.longitude + driver.longitude) / 2};

    // Never closer than what the view shows between its middle and 80 pt below its top. A
    // restored wait measures that on the view the wait for responses left before the restart
    // (kept with the order), else on the one it would have left (the passenger at the nearby
    // taxis' distance, 5 km with none known), not on the starting view.
    const plat::Rect bounds = map->bounds();
    plat::MapProjection view = map->projection();
    if (restored) {
        const double radius = suitableDriverDistance_ > 0 ? suitableDriverDistance_ : kNoTaxisDistance;
        view = plat::MapProjection({c.latitude, c.longitude}, zoomForRadius(radius), map->rotation(), bounds.size);
        if (!restoredWaitView(view)) return;
    }
    const plat::Coordinate2D middle = view.coordinateForPoint({160, bounds.origin.y + bounds.size.height / 2});
    const plat::Coordinate2D upper = view.coordinateForPoint({160, 80});
    const double least = TKMapUtils::disLon(middle.longitude, middle.latitude, upper.longitude, upper.latitude);
    suitableDistance_ = TKMapUtils::disLon(c.longitude, c.latitude, driver.longitude, driver.latitude);
    if (least > suitableDistance_) suitableDistance_ = least;
    map->setRegion(plat::regionMakeWithDistance({driver.latitude, driver.longitude}, 2 * suitableDistance_,
                                                2 * suitableDistance_),
                   true);
}

namespace {

constexpr const char* kOrderViewKey = "TK_kOrderMapView";

}  // namespace

void TKMapViewManager::keepOrderView() {
    const auto oid = TKGlobalSetting::sharedInstance()->getOrderOid();
    if (!oid || !mapView_) return;
    const plat::Coordinate2D centre = mapView_->centerCoordinate();
    auto& defaults = plat::UserDefaults::standard();
    defaults.set(kOrderViewKey, plat::Value{{"oid", *oid},
                                            {"lat", centre.latitude},
                                            {"lng", centre.longitude},
                                            {"zoom", mapView_->zoomLevel()}});
    defaults.synchronize();
}

void TKMapViewManager::restoreOrderView(const std::optional<std::string>& oid, bool tripOver) {
    restoredView_.reset();
    const auto kept = plat::UserDefaults::standard().dictionary(kOrderViewKey);
    if (!oid || !kept) return;
    // A stored file is not trusted: the view is taken only whole and on the earth.
    const auto number = [&kept](const char* key) {
        const auto it = kept->find(key);
        return it != kept->end() && it->is_number() ? it->get<double>() : std::nan("");
    };
    const auto keptOid = kept->find("oid");
    if (keptOid == kept->end() || !keptOid->is_string() || keptOid->get<std::string>() != *oid) return;
    const double lat = number("lat"), lng = number("lng"), zoom = number("zoom");
    if (!(std::fabs(lat) <= 90) || !(std::fabs(lng) <= 180) || !(zoom >= 3 && zoom <= 19)) return;
    restoredView_ = KeptView{{lat, lng}, zoom, tripOver};
}

bool TKMapViewManager::restoredWaitView(plat::MapProjection& view) {
    const auto kept = std::exchange(restoredView_, std::nullopt);
    if (!kept) return true;
    const auto& map = mapView();
    if (kept->tripOver) {
        // The evaluation page shows what the wait showed when the passenger got in.
        map->setCenterCoordinate(kept->center, false);
        map->setZoomLevel(static_cast<float>(kept->zoom));
        return false;
    }
    view = plat::MapProjection(view.center(), kept->zoom, map->rotation(), map->bounds().size);
    return true;
}

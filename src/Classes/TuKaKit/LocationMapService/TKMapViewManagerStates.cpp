// The map states: what the map shows for each state the order-flow pages declare.
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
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
    // restored wait measures that on the view the wait for responses would have left (the
    // passenger at the nearby taxis' distance, 5 km with none known), not on the starting view.
    const plat::Rect bounds = map->bounds();
    plat::MapProjection view = map->projection();
    if (restored) {
        const double radius = suitableDriverDistance_ > 0 ? suitableDriverDistance_ : kNoTaxisDistance;
        view = plat::MapProjection({c.latitude, c.longitude}, zoomForRadius(radius), map->rotation(), bounds.size);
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

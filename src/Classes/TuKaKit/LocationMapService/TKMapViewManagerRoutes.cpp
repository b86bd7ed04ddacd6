// Routes of a reservation and the reservation camera. Only the removal stands so far; the
// route search and the cameras come with the routes.
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"

void TKMapViewManager::showRoute() {}

void TKMapViewManager::removeRoute() {
    if (!mapView_) return;
    mapView_->removeAllOverlays();
    std::vector<plat::AnnotationPtr> ends;
    for (const auto& a : mapView_->annotations()) {
        auto point = std::dynamic_pointer_cast<PointAnnotation>(a);
        if (point && (point->annotationType() == PointAnnotation::kRouteStart ||
                      point->annotationType() == PointAnnotation::kRouteEnd))
            ends.push_back(a);
    }
    if (!ends.empty()) mapView_->removeAnnotations(ends);
}

void TKMapViewManager::preWaitResponse() {}

void TKMapViewManager::reserWaitTaxiCamera() {}

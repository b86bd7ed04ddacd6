// Taxis on the map: the nearby taxis, their highlight, and the driver of the order.
// Only what the map states need stands so far; drawing the taxis comes with the taxis' views.
#include <algorithm>

#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"

void TKMapViewManager::updateDrivers(const std::vector<std::shared_ptr<TKDriverModel>>& drivers, bool) {
    driversArr_.assign(drivers.begin(), drivers.begin() + std::min<std::size_t>(drivers.size(), 80));
}

void TKMapViewManager::removeAllDriverAnn() {
    if (!mapView_) return;
    std::vector<plat::AnnotationPtr> taxis;
    for (const auto& a : mapView_->annotations()) {
        auto point = std::dynamic_pointer_cast<PointAnnotation>(a);
        if (point && point->annotationType() == PointAnnotation::kTaxi) taxis.push_back(a);
    }
    if (!taxis.empty()) mapView_->removeAnnotations(taxis);
}

void TKMapViewManager::waitOnBoardReal() {}

void TKMapViewManager::waitOnBoardReser() {}

void TKMapViewManager::showHighlightAnnotation() {}

void TKMapViewManager::offLightTheDriver() {}

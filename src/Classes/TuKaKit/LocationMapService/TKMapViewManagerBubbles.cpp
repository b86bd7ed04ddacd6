// Annotation views and the bubbles over them. So far every annotation gets a pin; the
// select-the-next-view mark is honoured, and the bubbles' own views come later.
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "platform/map/PinAnnotationView.h"

plat::AnnotationViewPtr TKMapViewManager::mapViewViewForAnnotation(plat::MapView& map,
                                                                   const plat::AnnotationPtr& annotation) {
    auto point = std::dynamic_pointer_cast<PointAnnotation>(annotation);
    if (!point) return nullptr;
    static const char* const kIdentifiers[] = {"userLocationAnnotation", "DriverAnnotation", "start_route_node",
                                               "end_route_node"};
    const std::int32_t type = point->annotationType();
    if (type < 1 || type > 4) return nullptr;
    const std::string identifier = kIdentifiers[type - 1];
    auto view = std::dynamic_pointer_cast<plat::PinAnnotationView>(map.dequeueReusableAnnotationView(identifier));
    if (!view) view = plat::PinAnnotationView::create(annotation, identifier);
    view->setAnnotation(annotation);
    view->setPinColor(type == PointAnnotation::kPassenger ? plat::PinColor::Green
                      : type == PointAnnotation::kTaxi    ? plat::PinColor::Purple
                                                          : plat::PinColor::Red);
    if ((type == PointAnnotation::kPassenger || type == PointAnnotation::kTaxi) && isSelected_) {
        view->setSelected(true);
        isSelected_ = false;
    }
    return view;
}

namespace {
void dropBubble(plat::ViewPtr& bubble) {
    if (!bubble) return;
    bubble->removeFromSuperview();
    bubble.reset();
}
}  // namespace

void TKMapViewManager::removeUserBubble() { dropBubble(userBubble_); }
void TKMapViewManager::removeWaitResponseView() { dropBubble(waitResponseView_); }
void TKMapViewManager::removeWaitTaxiView() { dropBubble(waitTaxiView_); }
void TKMapViewManager::removeRecordBubble() { dropBubble(recordBubble_); }

void TKMapViewManager::popWaitResponseBubble() { updateUserLocation(); }

void TKMapViewManager::setTaxiCount(std::int32_t count) { innerTaxiCount_ = count; }
void TKMapViewManager::setRemainsSeconds(std::int32_t seconds) { innerWaitSeconds_ = seconds; }
void TKMapViewManager::setDistance(const std::string& distance) { innerDistance_ = distance; }
void TKMapViewManager::setEstimatedMinite(const std::string& minutes) { innerEstimatedMinite_ = minutes; }

void TKMapViewManager::setAnnotationsSelected(bool, bool) {
    removeUserBubble();
    dropBubble(driverBubbleView_);
}

// The voice bubble over the passenger, with the map tap that replays the recording. The
// bubble's look and the replay come with the voice bubble; the tap stands already.
void TKMapViewManager::popUserRecordView(bool show) {
    if (!show) return;
    const auto& map = mapView();
    if (tapMap_) map->removeGestureRecognizer(tapMap_.get());
    tapMap_ = plat::TapGestureRecognizer::create();
    map->addGestureRecognizer(tapMap_);
}

void TKMapViewManager::popUserRecordTextView() {
    const auto& map = mapView();
    if (recordGestureTap_) map->removeGestureRecognizer(recordGestureTap_.get());
    recordGestureTap_ = plat::TapGestureRecognizer::create();
    map->addGestureRecognizer(recordGestureTap_);
}

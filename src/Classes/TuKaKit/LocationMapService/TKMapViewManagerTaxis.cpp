// Taxis on the map: the nearby taxis, their highlight while an order waits, and the driver of
// the order.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/map/PinAnnotationView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr std::size_t kMostTaxis = 80;
constexpr const char* kLightPoint = "kLightPoint";
constexpr const char* kHighlightStep = "showHighlightAnnotation";

PointAnnotationPtr asPoint(const plat::AnnotationPtr& a) { return std::dynamic_pointer_cast<PointAnnotation>(a); }

// The taxi's look until the annotation views dress it themselves: a pin with the taxi picture.
void dressTaxi(plat::MapView& map, const plat::AnnotationPtr& taxi) {
    auto pin = std::dynamic_pointer_cast<plat::PinAnnotationView>(map.viewForAnnotation(taxi));
    if (pin && !pin->image()) pin->setImage(plat::Image::named("mainmenu_tukataxi_point"));
}

// The leading integer of a text, as a name typed by the map reads: spaces skipped, an optional
// sign, digits; anything else reads 0. Out of range reads as the nearest end.
long long integerValue(const std::optional<std::string>& text) {
    if (!text) return 0;
    const char* p = text->data();
    const char* end = p + text->size();
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    unsigned long long magnitude = 0;
    const auto [stop, ec] = std::from_chars(p, end, magnitude);
    if (stop == p) return 0;
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (ec == std::errc::result_out_of_range || magnitude > kMax)
        return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
}

}  // namespace

void TKMapViewManager::updateDrivers(const std::vector<std::shared_ptr<TKDriverModel>>& drivers, bool isMove) {
    if (!(commonState_ == TKMapState::Idle || (commonState_ == TKMapState::WaitResponse && orderType_ == TKOrderType::Reservation))) return;
    driversArr_.clear();
    removeAllDriverAnn();
    for (const auto& driver : drivers) {
        if (driversArr_.size() == kMostTaxis) break;
        if (driver) driversArr_.push_back(driver);
    }
    const auto& map = mapView();
    for (std::size_t i = 0; i < driversArr_.size(); ++i) {
        auto taxi = PointAnnotation::create(PointAnnotation::kTaxi, std::to_string(i));
        taxi->setCoordinate({static_cast<double>(driversArr_[i]->lat()), static_cast<double>(driversArr_[i]->lng())});
        map->addAnnotation(taxi);
        dressTaxi(*map, taxi);
    }
    if (driversArr_.empty() && orderType_ != TKOrderType::Reservation) {
        suitableDriverDistance_ = kNoTaxisDistance;
        moveToUserLocationWithSuitableDistance(kNoTaxisDistance);
        return;
    }
    if (isMove) {
        isFirstUpdatedDriver_ = true;
        if (driversArr_.size() >= 2) {
            addFreshUserAnnotation();
            if (auto view = map->viewForAnnotation(userAnnotation_)) {
                view->setSelected(true);
                showBubbleWith(BubbleParam::bubbleWithView(view, true));
            }
            const TKCoordinate c = LocationService::sharedInstance()->coor();
            const auto& last = driversArr_.back();
            const double d = TKMapUtils::disLon(last->lng(), last->lat(), c.longitude, c.latitude);
            suitableDriverDistance_ = d;
            map->setRegion(plat::regionMakeWithDistance({c.latitude, c.longitude}, d, d), true);
        }
    }
    // Once per process.
    struct LoadTime {
        bool timed = false;
    };
    auto loadTime = plat::Singleton<LoadTime>::instance([] { return std::make_shared<LoadTime>(); });
    if (!loadTime->timed) {
        loadTime->timed = true;
        saveLoadTimeMaybe();
    }
}

void TKMapViewManager::saveLoadTimeMaybe() {
    if (!isFirstUpdatedDriver_) return;
    const auto address = TKGlobalSetting::sharedInstance()->getCurrentAddress();
    if (address && !address->empty()) TukAnalytics::endEvent("launch_and_load_drivers");
}

void TKMapViewManager::removeAllDriverAnn() {
    if (!mapView_) return;
    std::vector<plat::AnnotationPtr> taxis;
    for (const auto& a : mapView_->annotations()) {
        auto point = asPoint(a);
        if (point && point->annotationType() == PointAnnotation::kTaxi) taxis.push_back(a);
    }
    // Their views wait for reuse: a glow left on one would light a taxi that is not lit.
    for (const auto& a : taxis)
        if (auto view = mapView_->viewForAnnotation(a))
            for (const auto& sub : std::vector<plat::ViewPtr>(view->subviews())) sub->removeFromSuperview();
    if (!taxis.empty()) mapView_->removeAnnotations(taxis);
}

std::shared_ptr<TKDriverModel> TKMapViewManager::getDriverByDid(const std::optional<std::string>& name) const {
    const long long index = integerValue(name);
    // A negative index compares as a huge unsigned one: past the end.
    if (static_cast<unsigned long long>(index) >= driversArr_.size()) return nullptr;
    return driversArr_[static_cast<std::size_t>(index)];
}

void TKMapViewManager::clickDriverWithID(const std::string& driverId) {
    if (auto d = delegate_.lock()) d->pushDriverPage(driverId);
}

void TKMapViewManager::tkApiAccessGetDriversModel(TKApiAccess&, const std::shared_ptr<TKNearByDriversModel>& model) {
    updateDrivers(model ? model->list() : std::vector<std::shared_ptr<TKDriverModel>>{}, false);
    highlightIndex_ = 0;
    showHighlightAnnotation();
}

// ---- the driver of the order ----

namespace {
PointAnnotationPtr driverAnnotation(TKCoordinate at) {
    const auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    std::optional<std::string> name;
    if (status && status->driver()) name = status->driver()->name();
    auto taxi = PointAnnotation::create(PointAnnotation::kTaxi, name);
    taxi->setCoordinate({at.latitude, at.longitude});
    return taxi;
}
}  // namespace

void TKMapViewManager::waitOnBoardReal() {
    removeAllDriverAnn();
    auto taxi = driverAnnotation(driverPosition());
    // Set first: the view the map asks for while the taxi is added comes out selected.
    isSelected_ = true;
    const auto& map = mapView();
    map->addAnnotation(taxi);
    dressTaxi(*map, taxi);
}

void TKMapViewManager::waitOnBoardReser() {
    removeAllDriverAnn();
    auto taxi = driverAnnotation(driverPosition());
    const auto& map = mapView();
    map->addAnnotation(taxi);
    dressTaxi(*map, taxi);
    // Set after: it selects the next view the map asks for, the driver of the next status reply.
    isSelected_ = true;
}

// ---- the highlight ----

bool TKMapViewManager::isValidHilight() {
    if (commonState_ != TKMapState::WaitResponse) {
        offLightTheDriver();
        highlightIndex_ = 0;
        return false;
    }
    if (static_cast<std::size_t>(highlightIndex_) == driversArr_.size() && highlightIndex_ >= 0) return false;
    const std::size_t onMap = mapView_ ? mapView_->annotations().size() : 0;
    return highlightIndex_ >= 0 && static_cast<std::size_t>(highlightIndex_) < onMap;
}

void TKMapViewManager::showHighlightAnnotation() {
    // One chain at a time: a restart replaces the step still waiting, so a second list or a
    // resend never lights the taxis at twice the pace.
    auto& loop = plat::RunLoop::main();
    loop.cancelPerform(this, kHighlightStep);
    for (;;) {
        if (!isValidHilight()) return;
        const plat::AnnotationPtr annotation = mapView_->annotations()[static_cast<std::size_t>(highlightIndex_)];
        ++highlightIndex_;
        auto taxi = asPoint(annotation);
        if (taxi && taxi->annotationType() == PointAnnotation::kTaxi) {
            taxi->setDescribe(kLightPoint);
            break;
        }
    }
    const auto view = mapView_->viewForAnnotation(mapView_->annotations()[static_cast<std::size_t>(highlightIndex_ - 1)]);
    const double n = static_cast<double>(driversArr_.size());
    const double k = highlightIndex_;
    const double delay = k <= 0.8 * n ? 50 / (0.8 * n) : 40 / (0.2 * n);
    // A taxi without a view keeps its turn but gets no glow.
    if (view) {
        auto glow = plat::ImageView::create();
        glow->setImage(plat::Image::named("tukataxi_point_light"));
        plat::ViewAnimation::animate(
            0.1,
            [glow, view] {
                glow->setFrame({0, 0, 28, 36});
                view->addSubview(glow);
                glow->setAlpha(0);
            },
            [glow](bool) { glow->setAlpha(1); });
    }
    std::weak_ptr<TKMapViewManager> weak = weak_from_this();
    loop.performAfter(
        delay,
        [weak] {
            if (auto self = weak.lock()) self->showHighlightAnnotation();
        },
        this, kHighlightStep);
}

void TKMapViewManager::offLightTheDriver() {
    if (!mapView_) return;
    for (const auto& a : mapView_->annotations()) {
        auto point = asPoint(a);
        if (!point || point->annotationType() != PointAnnotation::kTaxi) continue;
        point->setDescribe(std::string());
        if (auto view = mapView_->viewForAnnotation(a))
            for (const auto& sub : std::vector<plat::ViewPtr>(view->subviews())) sub->removeFromSuperview();
    }
}

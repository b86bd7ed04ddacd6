// Routes of a reservation and the reservation cameras: the driving route between start and
// destination, the taxis along it while the reservation waits for responses, and where the
// camera looks before departure.
#include <charconv>
#include <cctype>
#include <cmath>

#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "platform/foundation/Clock.h"
#include "platform/map/PinAnnotationView.h"
#include "platform/map/Polyline.h"
#include "platform/map/PolylineView.h"

namespace {

// The number value of a text: leading spaces skipped, the longest number that starts there;
// anything else (and a number that is not finite) reads 0.
double numberValue(const std::optional<std::string>& text) {
    if (!text) return 0;
    const char* p = text->data();
    const char* end = p + text->size();
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p < end && *p == '+') ++p;
    double value = 0;
    // from_chars takes no leading '+', which is why one is skipped just before; it does read "inf"
    // and "nan", which the finiteness check turns into 0, and a number too large for a double also
    // reads 0. Example: " +12.5km" reads 12.5.
    const auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
    if (stop == p || ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

// Wraps the current pre-order. Each accessor gives a default-constructed coordinate when there is
// no order, and cityCentre also does so when no config is loaded.
struct Reservation {
    std::shared_ptr<TKPreOrderModel> order;
    TKCoordinate start() const {
        return order ? TKCoordinate{numberValue(order->latf()), numberValue(order->lngf())} : TKCoordinate{};
    }
    TKCoordinate destination() const {
        return order ? TKCoordinate{numberValue(order->latt()), numberValue(order->lngt())} : TKCoordinate{};
    }
    // The points as the route search and the server get them: single precision.
    static float single(double v) { return static_cast<float>(v); }
    TKCoordinate cityCentre() const {
        const auto config = TKGlobalSetting::sharedInstance()->configModel();
        if (!config || !order) return {};
        return config->cityCoordinateWithCityId(order->cityIdx());
    }
};

// Looks up the global pre-order at each call, so every method works with the order as it is at
// that moment.
Reservation reservation() { return {TKGlobalSetting::sharedInstance()->preOrder()}; }

// Valid for the cameras while waiting for responses: both at least 0.1.
bool atLeastTenth(TKCoordinate c) { return c.latitude >= 0.1 && c.longitude >= 0.1; }
bool valid(TKCoordinate c) { return TKGlobal::isValidCoor2D(c.latitude, c.longitude); }

// A plain average of the two coordinates. Example: (30, 120) and (32, 122) give (31, 121).
TKCoordinate midpoint(TKCoordinate a, TKCoordinate b) {
    return {(a.latitude + b.latitude) / 2, (a.longitude + b.longitude) / 2};
}

// Sets the image only on a pin view that has none yet. Any other kind of view, or a pin that
// already has a picture, is left as it is.
void dressRouteEnd(plat::MapView& map, const plat::AnnotationPtr& end, const char* image) {
    auto pin = std::dynamic_pointer_cast<plat::PinAnnotationView>(map.viewForAnnotation(end));
    if (pin && !pin->image()) pin->setImage(plat::Image::named(image));
}

}  // namespace

// Runs for a reservation in any state, or for any order type while waiting for responses. The
// route search and the nearby-taxi request each check the state again, so a reservation in Resend
// only asks for taxis.
void TKMapViewManager::showRoute() {
    if (!(orderType_ == TKOrderType::Reservation || commonState_ == TKMapState::WaitResponse)) return;
    const Reservation r = reservation();
    const TKCoordinate start = r.start(), destination = r.destination();
    // Both the route search and the taxi request get these narrowed values, so they use the same
    // points.
    const float startLat = Reservation::single(start.latitude), startLng = Reservation::single(start.longitude);
    const float endLat = Reservation::single(destination.latitude), endLng = Reservation::single(destination.longitude);

    if (commonState_ == TKMapState::WaitResponse || commonState_ == TKMapState::WaitTaxi) {
        // The taxis and the bubble are cleared before the search, so the route is not drawn under
        // the previous state's taxis.
        removeAllDriverAnn();
        showBubbleWith(BubbleParam::bubbleWithView(nullptr, false));
        mapView();  // the route search comes with the map
        // A missing order or place name gives an empty name; the coordinates still go with it.
        plat::PlanNode from{r.order && r.order->from() ? *r.order->from() : std::string(), {startLat, startLng}};
        plat::PlanNode to{r.order && r.order->to() ? *r.order->to() : std::string(), {endLat, endLng}};
        // Compared as the single-precision numbers they are: a start at exactly 0.1 is no point.
        const auto usable = [](float lat, float lng) { return lat > 0.1f && lng > 0.1f; };
        if (search_ && usable(startLat, startLng) && usable(endLat, endLng)) {
            const std::string city = r.order && r.order->cityName() ? *r.order->cityName() : std::string();
            // The order's single city name is used for both ends of the search.
            search_->drivingSearch(city, from, city, to);
        }
    }
    if (commonState_ == TKMapState::WaitResponse || commonState_ == TKMapState::Resend) {
        // A fresh client per request; a reply under way still arrives through the old one.
        apiAccess_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(weak_from_this()));
        // With no order, the city index sent is 0.
        apiAccess_->getDriversByLat1(startLat, startLng, endLat, endLng, r.order ? r.order->cityIdx() : 0);
    }
}

void TKMapViewManager::onGetDrivingRouteResult(plat::RouteSearch&, const plat::DrivingRouteResult& result,
                                               int errorCode) {
    // The old route is removed before the error check, so a failed search leaves no route on the
    // map.
    removeRoute();
    if (errorCode != 0) return;
    // A success without a plan has nothing to draw.
    if (result.plans.empty()) return;
    const auto& map = mapView();
    const plat::RoutePlan& plan = result.plans.front();
    auto start = PointAnnotation::create();
    start->setAnnotationType(PointAnnotation::kRouteStart);
    // The start pin is placed before the route check, so a plan without routes still shows the
    // start and nothing else.
    start->setCoordinate(result.start.pt);
    map->addAnnotation(start);
    // Dressed after it has been added, so the map has a view for the annotation to look up.
    dressRouteEnd(*map, start, "icon_nav_start");
    if (plan.routes.empty()) return;

    std::vector<plat::Coordinate2D> points;
    // Only the first route of the first plan is drawn. Its steps' points are joined in order into
    // one polyline.
    for (const auto& step : plan.routes.front().steps) points.insert(points.end(), step.points.begin(), step.points.end());
    auto end = PointAnnotation::create();
    end->setAnnotationType(PointAnnotation::kRouteEnd);
    end->setCoordinate(result.end.pt);
    map->addAnnotation(end);
    dressRouteEnd(*map, end, "icon_nav_end");
    // Drawn through mapViewViewForOverlay, which gives it the route colours.
    map->addOverlay(plat::Polyline::create(std::move(points)));
}

plat::OverlayViewPtr TKMapViewManager::mapViewViewForOverlay(plat::MapView&, const plat::OverlayPtr& overlay) {
    auto line = std::dynamic_pointer_cast<plat::Polyline>(overlay);
    // Only polylines get a view; any other overlay gets none.
    if (!line) return nullptr;
    auto view = plat::PolylineView::create(line);
    view->setFillColor(plat::Color::rgb(0, 255, 255));
    view->setStrokeColor(plat::Color::rgb(0, 173, 237));
    view->setLineWidth(4.0f);
    return view;
}

// Removes every overlay, but only the start and end pins among the annotations; taxis and the
// passenger stay. The pins are collected first and then removed in one call, so the list is not
// changed while it is being walked.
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

void TKMapViewManager::preWaitResponse() {
    const Reservation r = reservation();
    const TKCoordinate start = r.start(), destination = r.destination();
    const auto& map = mapView();
    const auto region = [&map](TKCoordinate centre, double metres) {
        map->setRegion(plat::regionMakeWithDistance({centre.latitude, centre.longitude}, metres, metres), true);
    };
    if (atLeastTenth(start) && atLeastTenth(destination)) {
        // The span equals the distance between start and destination, so each end lies half a span
        // from the middle. Example: points 6 km apart give a 6000 m region around their midpoint.
        region(midpoint(start, destination), TKMapUtils::metresBetween(start, destination));
    } else {
        animateType_ = kAnimateNone;
        // A start below 0.1 falls back to the city centre, which is a default coordinate when no
        // config is loaded.
        region(atLeastTenth(start) ? start : r.cityCentre(), 10000);
    }
    showRoute();
}

void TKMapViewManager::reserWaitTaxiCamera() {
    const Reservation r = reservation();
    const auto& map = mapView();
    const auto region = [&map](TKCoordinate centre, double metres) {
        map->setRegion(plat::regionMakeWithDistance({centre.latitude, centre.longitude}, metres, metres), true);
    };
    const TKCoordinate start = r.start();
    // A departure that does not read counts as an hour or more away.
    std::optional<plat::Date> departure;
    if (r.order && r.order->time()) departure = TKDateUtil::dateFromDateTime(*r.order->time());
    // Within the hour means departure minus one hour is at or before now. Example: departure 10:30
    // and now 9:45 gives 9:30 − 9:45 ≤ 0, so true. A departure that has already passed also
    // counts.
    const bool withinHour = departure && departure->addingSeconds(-3600).timeIntervalSince(plat::Date::now()) <= 0;
    if (withinHour) {
        const TKCoordinate driver = driverPosition();
        if (valid(driver) && valid(start)) {
            // The span is twice the distance, so the start sits about half a span from the driver
            // at the centre. Example: 2 km gives a 4000 m region.
            const double d = 2 * TKMapUtils::metresBetween(driver, start);
            region(driver, d);
        } else if (valid(start)) {
            region(start, 10000);
        } else if (valid(driver)) {
            region(driver, 10000);
        } else {
            region(r.cityCentre(), 10000);
        }
    } else {
        const TKCoordinate destination = r.destination();
        if (valid(start) && valid(destination)) {
            // The requested span is two thirds of the distance. Example: 9 km gives 6000 m, a 3 km
            // half-span, while each end is 4.5 km from the midpoint.
            region(midpoint(start, destination), 2 * TKMapUtils::metresBetween(start, destination) / 3);
        } else if (valid(start)) {
            // This branch never uses the driver, because the driver's position is read only within
            // the hour.
            region(start, 10000);
        } else {
            region(r.cityCentre(), 10000);
        }
    }
    // The route follows from the state's entry, which asks for it right after the camera.
}

/*
 * Runs driving-route and geocoding searches and hands each answer to the search's delegate on the
 * main run loop. Each accepted search is logged in a process-wide registry. It is then answered by
 * an installed responder, by a made-up route, by an HTTP geocoder, or not found. When a responder
 * returns nullopt the search is held in a queue until answerPending* releases the oldest one.
 * Every answer goes through deliver, which posts a zero-delay task tagged with this object; the
 * destructor cancels tasks by that tag.
 */
#include "platform/map/RouteSearch.h"

#include <cmath>
#include <cstdio>
#include <deque>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"

namespace plat {

namespace {

// Holds the search only weakly, so a held request does not keep its search alive, and a destroyed
// search is skipped when answers are released.
struct HeldDriving {
    std::weak_ptr<RouteSearch> search;
    DrivingRouteRequest request;
};
struct HeldGeocode {
    std::weak_ptr<RouteSearch> search;
    GeoCodeRequest request;
};

// Main thread only, like every map call.
struct Registry {
    // An empty responder means the built-in behaviour: a made-up route, or the HTTP geocoder, or
    // not found.
    RouteSearch::DrivingResponder driving;
    RouteSearch::GeocodeResponder geocoding;
    // Holds every accepted request in call order, including held ones and ones sent over HTTP;
    // rejected calls are not logged.
    std::vector<DrivingRouteRequest> drivingLog;
    std::vector<GeoCodeRequest> geocodeLog;
    // First-in, first-out queues of searches whose responder returned nullopt.
    std::deque<HeldDriving> heldDriving;
    std::deque<HeldGeocode> heldGeocode;
};

// Dropped with the other services, so that one test's script never answers the next one's.
Registry& registry() {
    return *Singleton<Registry>::instance([] { return std::make_shared<Registry>(); });
}

// The timeout is in seconds. The byte cap can only narrow the client's own reply bound.
constexpr double kGeocoderTimeout = 15.0;
constexpr std::size_t kGeocoderMaxBytes = 64 * 1024;

// Encodes every byte except ASCII letters, digits and - _ . ~; for example "a b&c" becomes
// "a%20b%26c", and each byte of a multi-byte character is encoded on its own.
std::string percentEncoded(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            // Four chars hold '%', two upper-case hex digits and the terminator.
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// {"status": 0, "result": {"location": {"lat": .., "lng": ..}}}; anything else finds nothing.
GeoCodeAnswer readGeocoderReply(const Value& body, const std::string& address) {
    // Starts as not found for the searched address, so every early return below reports NotFound
    // rather than a network error.
    GeoCodeAnswer answer{SearchErrorNotFound, {address, {}}};
    if (!body.is_object() || !body.contains("status") || !body["status"].is_number() || body["status"] != 0)
        return answer;
    const Value* result = body.contains("result") ? &body["result"] : nullptr;
    const Value* location = result && result->is_object() && result->contains("location") ? &(*result)["location"] : nullptr;
    if (!location || !location->is_object()) return answer;
    const auto lat = location->value("lat", Value()), lng = location->value("lng", Value());
    if (!lat.is_number() || !lng.is_number()) return answer;
    const double la = lat.get<double>(), ln = lng.get<double>();
    // Rejects NaN, infinities and anything beyond ±90 latitude or ±180 longitude; for example, lat
    // 91 gives NotFound.
    if (!std::isfinite(la) || !std::isfinite(ln) || std::fabs(la) > 90 || std::fabs(ln) > 180) return answer;
    answer.errorCode = SearchErrorNone;
    answer.result.location = {la, ln};
    return answer;
}

// Exactly 0,0 counts as no point, as do non-finite coordinates.
bool hasPoint(const PlanNode& n) {
    return std::isfinite(n.pt.latitude) && std::isfinite(n.pt.longitude) && !(n.pt.latitude == 0 && n.pt.longitude == 0);
}

}  // namespace

std::shared_ptr<RouteSearch> RouteSearch::create() { return std::make_shared<RouteSearch>(Passkey{}); }

RouteSearch::~RouteSearch() { RunLoop::main().cancelAll(this); }

bool RouteSearch::drivingSearch(const std::string& startCity, const PlanNode& start, const std::string& endCity,
                                const PlanNode& end) {
    // A name alone is accepted, but without a responder the made-up route then answers NotFound,
    // because it needs both points.
    if ((start.name.empty() && !hasPoint(start)) || (end.name.empty() && !hasPoint(end))) return false;
    DrivingRouteRequest request{startCity, start, endCity, end};
    auto& r = registry();
    r.drivingLog.push_back(request);
    std::optional<DrivingRouteAnswer> answer;
    if (r.driving) answer = r.driving(request);
    else answer = plausibleRoute(request);
    if (!answer) {
        // A held search still counts as accepted and returns true; it is answered later through
        // answerPendingDriving.
        r.heldDriving.push_back({weak_from_this(), request});
        return true;
    }
    deliver(*answer);
    return true;
}

bool RouteSearch::geocode(const std::string& address, const std::string& city) {
    if (address.empty()) return false;
    GeoCodeRequest request{address, city};
    auto& r = registry();
    r.geocodeLog.push_back(request);
    std::optional<GeoCodeAnswer> answer;
    if (r.geocoding) {
        answer = r.geocoding(request);
    } else if (const std::string url = Settings::current()->geocoderUrl; !url.empty()) {
        askGeocoder(url, request);
        return true;
    } else {
        // With neither a responder nor a URL, the address is reported not found, still through
        // deliver.
        answer = GeoCodeAnswer{SearchErrorNotFound, {address, {}}};
    }
    if (!answer) {
        r.heldGeocode.push_back({weak_from_this(), request});
        return true;
    }
    deliver(*answer);
    return true;
}

void RouteSearch::askGeocoder(const std::string& url, const GeoCodeRequest& request) {
    auto http = HttpRequest::create(url + (url.find('?') == std::string::npos ? "?" : "&") +
                                    "address=" + percentEncoded(request.address) + "&city=" + percentEncoded(request.city));
    http->setTimeout(kGeocoderTimeout);
    http->setMaxResponseBytes(kGeocoderMaxBytes);
    std::weak_ptr<RouteSearch> weak = weak_from_this();
    // The address is captured by value, because the request reference belongs to geocode's local,
    // which is gone by the time the reply arrives.
    const std::string address = request.address;
    http->setCompletionBlock([weak, address](const HttpRequestPtr& r) {
        auto self = weak.lock();
        // A search destroyed before the reply drops it.
        if (!self) return;
        const int status = r->responseStatusCode();
        // Any status outside 200–299 is a network error; a 2xx body without a usable location is
        // NotFound instead.
        if (status < 200 || status > 299) return self->deliver(GeoCodeAnswer{SearchErrorNetwork, {address, {}}});
        self->deliver(readGeocoderReply(r->responseJson(), address));
    });
    // Any failed transfer, such as a time-out, also reports a network error.
    http->setFailedBlock([weak, address](const HttpRequestPtr&) {
        if (auto self = weak.lock()) self->deliver(GeoCodeAnswer{SearchErrorNetwork, {address, {}}});
    });
    http->startAsynchronous();
}

void RouteSearch::deliver(const DrivingRouteAnswer& answer) {
    std::weak_ptr<RouteSearch> weak = weak_from_this();
    // Posted with zero delay and tagged with this object, so the delegate is called from the run
    // loop rather than inside the search call, and the destructor can cancel it.
    RunLoop::main().performAfter(
        0,
        [weak, answer] {
            // Captures the weak pointer rather than this, in case the task outlives the search.
            auto self = weak.lock();
            if (!self) return;
            // With no live delegate the answer is discarded.
            if (auto d = self->delegate_.lock()) d->onGetDrivingRouteResult(*self, answer.result, answer.errorCode);
        },
        this, "driving");
}

void RouteSearch::deliver(const GeoCodeAnswer& answer) {
    std::weak_ptr<RouteSearch> weak = weak_from_this();
    RunLoop::main().performAfter(
        0,
        [weak, answer] {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->delegate_.lock()) d->onGetGeoCodeResult(*self, answer.result, answer.errorCode);
        },
        this, "geocode");
}

void RouteSearch::setDrivingResponder(DrivingResponder responder) { registry().driving = std::move(responder); }

void RouteSearch::setGeocodeResponder(GeocodeResponder responder) { registry().geocoding = std::move(responder); }

std::vector<DrivingRouteRequest> RouteSearch::drivingRequests() { return registry().drivingLog; }

std::vector<GeoCodeRequest> RouteSearch::geocodeRequests() { return registry().geocodeLog; }

bool RouteSearch::answerPendingDriving(const DrivingRouteAnswer& answer) {
    auto& held = registry().heldDriving;
    // Pops dead entries until it finds a live search, which then takes the one answer.
    while (!held.empty()) {
        auto search = held.front().search.lock();
        held.pop_front();
        if (!search) continue;  // gone: nobody to answer
        search->deliver(answer);
        return true;
    }
    return false;
}

bool RouteSearch::answerPendingGeocode(const GeoCodeAnswer& answer) {
    auto& held = registry().heldGeocode;
    while (!held.empty()) {
        auto search = held.front().search.lock();
        held.pop_front();
        if (!search) continue;
        search->deliver(answer);
        return true;
    }
    return false;
}

// Also counts held entries whose search has since been destroyed.
std::size_t RouteSearch::pendingCount() { return registry().heldDriving.size() + registry().heldGeocode.size(); }

// Clears responders, logs and held searches; held searches are never answered.
void RouteSearch::reset() { registry() = Registry{}; }

DrivingRouteAnswer RouteSearch::plausibleRoute(const DrivingRouteRequest& request) {
    // errorCode defaults to None; plans stays empty on the NotFound path.
    DrivingRouteAnswer answer;
    answer.result.start = request.start;
    answer.result.end = request.end;
    // Without a point there is nothing to drive to: the names alone cannot be looked up here.
    if (!hasPoint(request.start) || !hasPoint(request.end)) {
        answer.errorCode = SearchErrorNotFound;
        return answer;
    }
    const Coordinate2D a = request.start.pt, b = request.end.pt;
    // Along one street, across on another, then the last street to the end: three legs.
    std::vector<Coordinate2D> corners{a};
    // Worked example: a=(10,20), b=(20,40) gives p1=(10,27), p2=(16,27), p3=(16,40), so the
    // corners are a, p1, p2, p3, b. Equal endpoints skip the turns, leaving [a, b].
    if (!(a == b)) {
        const Coordinate2D p1{a.latitude, a.longitude + 0.35 * (b.longitude - a.longitude)};
        const Coordinate2D p2{a.latitude + 0.6 * (b.latitude - a.latitude), p1.longitude};
        const Coordinate2D p3{p2.latitude, b.longitude};
        corners.insert(corners.end(), {p1, p2, p3});
    }
    corners.push_back(b);
    Route route;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        // Skips zero-length legs: a shared longitude makes p1 equal a, and a shared latitude makes
        // p2 equal p1 and p3 equal b. When a equals b, only two corners remain and their single
        // leg is kept.
        if (corners[i] == corners[i + 1] && corners.size() > 2) continue;
        route.steps.push_back({{corners[i], corners[i + 1]}});
    }
    // One plan holds one route whose steps are the two-point legs.
    answer.result.plans.push_back({{route}});
    return answer;
}

}  // namespace plat

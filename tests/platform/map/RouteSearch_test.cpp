/*
 * Tests for RouteSearch and MapManager, run under a UI test harness. Each test resets
 * RouteSearch's static state, creates a fresh search, and attaches a Listener that records every
 * delegate callback in the order it arrives. No search answers inside the call. A result arrives
 * only when UiDriver::runUntilIdle drains posted work, or when a held search is answered through
 * UiDriver::answerRouteSearch. Static responders script the driving and geocode answers; without
 * them a driving search gets straight legs and an address goes to the address search named in the
 * settings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DevServer.h"
#include "platform/foundation/Settings.h"
#include "platform/map/MapManager.h"
#include "platform/map/RouteSearch.h"
#include "platform/net/HttpClient.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// Implements both delegate interfaces so one object can serve the search and the map manager. Each
// callback appends its arguments, so tests assert on counts and on indices in arrival order.
class Listener : public RouteSearchDelegate, public MapGeneralDelegate {
public:
    struct Got {
        DrivingRouteResult result;
        int error;
    };
    std::vector<Got> routes;
    std::vector<std::pair<GeoCodeResult, int>> places;
    std::vector<int> starts;
    void onGetDrivingRouteResult(RouteSearch&, const DrivingRouteResult& r, int e) override { routes.push_back({r, e}); }
    void onGetGeoCodeResult(RouteSearch&, const GeoCodeResult& r, int e) override { places.push_back({r, e}); }
    void mapManagerDidStart(int e) override { starts.push_back(e); }
};

// Both nodes carry a name and a point; the straight-leg route is checked against these exact pt
// values at its two ends.
const PlanNode kFrom{"天安门", {39.9087, 116.3975}};
const PlanNode kTo{"首都机场", {40.0799, 116.6031}};

}  // namespace

class RouteSearchTest : public UiTest {
protected:
    // RouteSearch is reset before create, and again in TearDown, so drivingRequests() and
    // pendingCount() see only this test's searches. The delegate is set before any search starts.
    void SetUp() override {
        UiTest::SetUp();
        RouteSearch::reset();
        search = RouteSearch::create();
        listener = std::make_shared<Listener>();
        search->setDelegate(listener);
    }
    void TearDown() override {
        RouteSearch::reset();
        UiTest::TearDown();
    }
    // Held by shared_ptr; calling reset on it is how the tests make a search that is gone before
    // its answer.
    std::shared_ptr<RouteSearch> search;
    std::shared_ptr<Listener> listener;
};

TEST_F(RouteSearchTest, WithoutAScriptARouteOfStraightLegsJoinsTheTwoPoints) {
    // drivingSearch returns true once it has accepted the request; the answer is posted for later,
    // so routes stays empty until the loop is drained.
    ASSERT_TRUE(search->drivingSearch("北京", kFrom, "北京", kTo));
    EXPECT_TRUE(listener->routes.empty()) << "answered inside the call";
    UiDriver::runUntilIdle();
    ASSERT_EQ(listener->routes.size(), 1u);
    const auto& got = listener->routes[0];
    EXPECT_EQ(got.error, SearchErrorNone);
    EXPECT_EQ(got.result.start.name, "天安门");
    EXPECT_EQ(got.result.end.pt, kTo.pt);
    ASSERT_EQ(got.result.plans.size(), 1u);
    ASSERT_EQ(got.result.plans[0].routes.size(), 1u);
    const auto& steps = got.result.plans[0].routes[0].steps;
    ASSERT_GE(steps.size(), 2u);
    // One unbroken line from the start to the end.
    EXPECT_EQ(steps.front().points.front(), kFrom.pt);
    EXPECT_EQ(steps.back().points.back(), kTo.pt);
    // Each step must start where the previous one ended, so the legs form one line from kFrom to
    // kTo.
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i].points.front(), steps[i - 1].points.back());
    EXPECT_EQ(RouteSearch::drivingRequests().size(), 1u);
    EXPECT_EQ(RouteSearch::drivingRequests()[0].startCity, "北京");

    // Names without points cannot be driven here; a node with neither is refused outright.
    ASSERT_TRUE(search->drivingSearch("北京", {"天安门", {}}, "北京", kTo));
    EXPECT_FALSE(search->drivingSearch("北京", {"", {}}, "北京", kTo));
    EXPECT_FALSE(search->geocode("", "北京"));
    // With no geocode responder this address is still accepted; its answer is NotFound, and the
    // address comes back in the result.
    ASSERT_TRUE(search->geocode("北京市朝阳区", "北京"));
    UiDriver::runUntilIdle();
    ASSERT_EQ(listener->routes.size(), 2u);
    EXPECT_EQ(listener->routes[1].error, SearchErrorNotFound);
    EXPECT_TRUE(listener->routes[1].result.plans.empty());
    ASSERT_EQ(listener->places.size(), 1u);
    EXPECT_EQ(listener->places[0].second, SearchErrorNotFound);
    EXPECT_EQ(listener->places[0].first.address, "北京市朝阳区");
}

TEST_F(RouteSearchTest, TestsAnswerAtOnceOrHoldASearchAndAnswerItLater) {
    DrivingRouteAnswer scripted;
    scripted.result.start = {"A", {39.9, 116.3}};
    scripted.result.end = {"B", {39.95, 116.35}};
    Route route;
    route.steps = {RouteStep{{{39.9, 116.3}, {39.92, 116.3}}}, RouteStep{{{39.92, 116.3}, {39.95, 116.35}}}};
    scripted.result.plans = {RoutePlan{{route}}};
    // asked counts the responder's calls. The first search gets the scripted route, and every
    // later one returns nullopt, which holds it for answerRouteSearch.
    int asked = 0;
    RouteSearch::setDrivingResponder([&](const DrivingRouteRequest& r) -> std::optional<DrivingRouteAnswer> {
        if (++asked == 1) return scripted;
        EXPECT_EQ(r.end.name, "首都机场");
        return std::nullopt;  // held
    });
    // Answers every address at once, with error 0 and a fixed location, echoing the address that
    // was asked.
    RouteSearch::setGeocodeResponder([](const GeoCodeRequest& r) -> std::optional<GeoCodeAnswer> {
        return GeoCodeAnswer{0, {r.address, {39.908724, 116.395286}}};
    });
    search->drivingSearch("北京", kFrom, "北京", kTo);
    search->drivingSearch("北京", kFrom, "北京", kTo);
    search->geocode("王府井", "北京");
    UiDriver::runUntilIdle();
    ASSERT_EQ(listener->routes.size(), 1u);
    EXPECT_EQ(listener->routes[0].result.plans[0].routes[0].steps.size(), 2u);
    EXPECT_EQ(listener->routes[0].result.end.name, "B");
    ASSERT_EQ(listener->places.size(), 1u);
    EXPECT_EQ(listener->places[0].first.location, (Coordinate2D{39.908724, 116.395286}));
    // Only the second driving search is held; the route and the address were answered by the
    // drain.
    EXPECT_EQ(RouteSearch::pendingCount(), 1u);

    // answerRouteSearch delivers to the held search at once, with no drain needed, and returns
    // false when nothing is held.
    EXPECT_TRUE(UiDriver::answerRouteSearch({SearchErrorNetwork, {}}));
    ASSERT_EQ(listener->routes.size(), 2u);
    EXPECT_EQ(listener->routes[1].error, SearchErrorNetwork);
    EXPECT_FALSE(UiDriver::answerRouteSearch({}));

    // A search object that is gone answers nothing, held or not.
    search->drivingSearch("北京", kFrom, "北京", kTo);
    search.reset();
    EXPECT_FALSE(UiDriver::answerRouteSearch({}));
    EXPECT_EQ(listener->routes.size(), 2u);
}

// start succeeds only while the manager is stopped, and its delegate is told (error 0) only after
// the loop drains. stop succeeds only while it is started.
TEST_F(RouteSearchTest, TheManagerStartsOnceAndTellsItsDelegateAfterwards) {
    auto manager = MapManager::create();
    EXPECT_TRUE(manager->start(listener));
    EXPECT_FALSE(manager->start(listener));
    EXPECT_TRUE(listener->starts.empty());
    UiDriver::runUntilIdle();
    EXPECT_EQ(listener->starts, (std::vector<int>{0}));
    EXPECT_TRUE(manager->stop());
    EXPECT_FALSE(manager->stop());
    // Stopped before the news arrived: none comes.
    manager->start(listener);
    manager->stop();
    UiDriver::runUntilIdle();
    EXPECT_EQ(listener->starts.size(), 1u);
}

// Without a script an address goes to the address search of the settings: the dev server's
// places are found, anything else, a failed or an unreadable reply is not, and a search gone
// before the reply hears nothing.
TEST_F(RouteSearchTest, AddressesAreAskedOfTheConfiguredAddressSearch) {
    // Port 0 lets the dev server pick a free port; start returns that port, so it must be
    // positive.
    tuka::dev::DevServer server;
    ASSERT_GT(server.start(0), 0);
    Settings::update([&](Settings& s) { s.geocoderUrl = server.geocoderUrl(); });
    // Alternates between waiting on the HTTP client and draining the UI loop, three times, so that
    // a reply whose delivery posts more work still reaches the listener.
    auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            HttpClient::shared().waitUntilIdle();
            UiDriver::runUntilIdle();
        }
    };
    // Each row gives an address, an optional script for the geocoder route, and the expected error
    // and location. A default Coordinate2D is expected whenever nothing is found.
    const struct {
        const char* address;
        std::function<void(tuka::dev::DevServer&)> script;
        int error;
        Coordinate2D at;
    } cases[] = {
        {"北京南站", {}, SearchErrorNone, {39.8652, 116.3787}},
        {"车站路12号", {}, SearchErrorNone, {39.8652, 116.3787}},  // part of its address
        {"火星路1号", {}, SearchErrorNotFound, {}},
        {"国贸", [](auto& s) { s.setStatus("geocoder", 500, "busy"); }, SearchErrorNetwork, {}},
        {"国贸", [](auto& s) { s.setRawBody("geocoder", "<html>"); }, SearchErrorNotFound, {}},
        {"国贸", [](auto& s) { s.setReply("geocoder", {{"status", 0}, {"result", {{"location", {{"lat", 91}, {"lng", 0}}}}}}); },
         SearchErrorNotFound, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The script is cleared before each row so that a previous row's status or body does not
        // carry over.
        server.clearScript("geocoder");
        if (c.script) c.script(server);
        listener->places.clear();
        ASSERT_TRUE(search->geocode(c.address, "北京市"));
        settle();
        ASSERT_EQ(listener->places.size(), 1u);
        EXPECT_EQ(listener->places[0].second, c.error);
        // Found or not, the result always carries the address that was asked.
        EXPECT_EQ(listener->places[0].first.address, c.address);
        EXPECT_EQ(listener->places[0].first.location, c.at);
    }
    // The first recorded request is the first row's, and it must pass the address and the city as
    // query parameters.
    const auto asked = server.requests("geocoder");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].param("address"), std::optional<std::string>("北京南站"));
    EXPECT_EQ(asked[0].param("city"), std::optional<std::string>("北京市"));

    server.clearScript("geocoder");
    listener->places.clear();
    // The search is released while its request is in flight; settling afterwards must deliver
    // nothing.
    ASSERT_TRUE(search->geocode("国贸", "北京市"));
    search.reset();
    settle();
    EXPECT_TRUE(listener->places.empty());
    server.stop();
}

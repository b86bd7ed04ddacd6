/*
 * Tests how the map manager frames the camera for reservations, asks for a driving route and draws
 * the result, using a fixture's map, a faked route search and the global pre-order. Each test
 * stores a pre-order with reserve, declares an order type and state through setOrderTypeOrderState
 * (often passing through an earlier state first), and calls runChain before reading the map. The
 * tests answer a route search by answering the pending request or by passing a built result
 * straight to onGetDrivingRouteResult. Table-driven tests run every case on one map, so each case
 * first resets the state it depends on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "MapFacadeFixture.h"
#include "platform/foundation/File.h"
#include "platform/map/Polyline.h"
#include "platform/map/PolylineView.h"
#include "platform/map/RouteSearch.h"
#include "platform/render/Renderer.h"

using tuka::test::asMapState;
using tuka::test::asOrderType;
using tuka::test::degreesForMetres;
using tuka::test::MapFacadeTest;

namespace {

const TKCoordinate kStart{39.90, 116.40};
// A coordinate at 0,0, passed to reserve for an end the order does not have.
const TKCoordinate kNone{0, 0};

// Formats with %f, so 39.90 becomes "39.900000"; the result always holds a value, never nullopt.
std::optional<std::string> text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%f", v);
    return std::string(buf);
}

class MapRoutesTest : public MapFacadeTest {
protected:
    void SetUp() override {
        MapFacadeTest::SetUp();
        placePassenger({39.95, 116.30});
        // The responder gives no answer of its own, so each driving request stays pending until a
        // test answers it.
        plat::RouteSearch::setDrivingResponder([](const plat::DrivingRouteRequest&) { return std::nullopt; });
    }
    void TearDown() override {
        // Clears the responder and the recorded requests before the base fixture tears down.
        plat::RouteSearch::reset();
        MapFacadeTest::TearDown();
    }
    // Replaces the global pre-order with one between fixed place names in city index 1; the
    // coordinates go in as text, and a departure of nullopt leaves the time unset.
    static void reserve(TKCoordinate from, TKCoordinate to, std::optional<std::string> departure = std::nullopt) {
        auto order = std::make_shared<TKPreOrderModel>();
        order->setFrom("西单");
        order->setTo("望京");
        order->setCityName("北京");
        order->setCityIdx(1);
        order->setLatf(text(from.latitude));
        order->setLngf(text(from.longitude));
        order->setLatt(text(to.latitude));
        order->setLngt(text(to.longitude));
        order->setTime(std::move(departure));
        TKGlobalSetting::sharedInstance()->setPreOrder(order);
    }
    static std::string inMinutes(double minutes) {
        // The date is now plus minutes × 60 seconds: 120 gives two hours ahead, and -10 gives ten
        // minutes in the past.
        return dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(minutes * 60));
    }
    // The camera as a map of the same size shows the region.
    void expectRegion(TKCoordinate centre, double metres) {
        // A second map with the same frame, given a region of metres by metres around the centre,
        // supplies the zoom level the manager's map must match.
        auto expected = plat::MapView::create(map->frame());
        expected->setRegion(plat::regionMakeWithDistance({centre.latitude, centre.longitude}, metres, metres));
        EXPECT_NEAR(map->centerCoordinate().latitude, centre.latitude, 1e-6);
        EXPECT_NEAR(map->centerCoordinate().longitude, centre.longitude, 1e-6);
        EXPECT_NEAR(map->zoomLevel(), expected->zoomLevel(), 1e-4);
    }
    static plat::DrivingRouteAnswer answer(int error, int routes) {
        plat::DrivingRouteAnswer a;
        a.errorCode = error;
        a.result.start = {"西单", {39.90, 116.40}};
        a.result.end = {"望京", {39.98, 116.47}};
        // Only a successful answer carries a plan; a failed one has none at all, whatever routes
        // says.
        if (error == 0) {
            plat::RoutePlan plan;
            // Each route has two steps of two points each, so one drawn route gives four points.
            for (int r = 0; r < routes; ++r)
                plan.routes.push_back(plat::Route{{plat::RouteStep{{{39.90, 116.40}, {39.93, 116.40}}},
                                                   plat::RouteStep{{{39.93, 116.42}, {39.98, 116.47}}}}});
            a.result.plans.push_back(plan);
        }
        return a;
    }
};

}  // namespace

// Where the camera looks for a reservation, waiting for responses (13) and for the taxi (15).
TEST_F(MapRoutesTest, ReservationCameras) {
    const TKCoordinate nineKmNorth{kStart.latitude + degreesForMetres(9000), kStart.longitude};
    // Halfway to nineKmNorth, 4.5 km north of kStart.
    const TKCoordinate mid{(kStart.latitude + nineKmNorth.latitude) / 2, kStart.longitude};
    const double threeKm = degreesForMetres(3000);
    const TKCoordinate driver{kStart.latitude + threeKm, kStart.longitude};
    // Latitude 0.1 is close to the kNone latitude but still counts as a known start.
    const TKCoordinate edge{0.1, 116.40};
    struct Case {
        const char* name;
        int state;
        TKCoordinate from, to;
        std::optional<double> departsInMinutes;  // none: a time that does not read
        bool withDriver;
        TKCoordinate centre;  // kNone: the city centre
        double metres;
    };
    const Case cases[] = {
        {"BothKnownWaitingForResponses", 13, kStart, nineKmNorth, 120, false, mid, 9000},
        {"StartOnlyWaitingForResponses", 13, kStart, kNone, 120, false, kStart, 10000},
        {"NothingKnownWaitingForResponses", 13, kNone, kNone, 120, false, kNone, 10000},
        {"StartAtTheEdgeCountsWhileWaitingForResponses", 13, edge, kNone, 120, false, edge, 10000},
        {"TwoHoursAhead", 15, kStart, nineKmNorth, 120, true, mid, 6000},
        {"TimeThatDoesNotReadCountsAsFarAhead", 15, kStart, nineKmNorth, std::nullopt, true, mid, 6000},
        {"FarAheadDestinationOnly", 15, kNone, nineKmNorth, 120, true, kNone, 10000},
        {"HalfAnHourAheadOnTheDriver", 15, kStart, nineKmNorth, 30, true, driver, 6000},
        {"HalfAnHourAheadWithoutDriver", 15, kStart, nineKmNorth, 30, false, kStart, 10000},
        {"AlreadyPastDriverOnly", 15, kNone, nineKmNorth, -10, true, driver, 10000},
        {"HalfAnHourAheadNothingKnown", 15, kNone, kNone, 30, false, kNone, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the state and order status so the previous case leaves nothing behind.
        manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
        TKGlobalSetting::sharedInstance()->setOrderStatus(nullptr);
        if (c.withDriver) placeDriver(driver.latitude, driver.longitude);
        // The fixed text that is not a dated string stands for a departure time that cannot be
        // read.
        reserve(c.from, c.to, c.departsInMinutes ? inMinutes(*c.departsInMinutes) : std::string("明天早上"));
        // Moving the camera away first makes sure any matching centre and zoom were set by this
        // case.
        map->setCenterCoordinate({30.0, 110.0});
        map->setZoomLevel(5);
        runChain();
        // Reservation is declared in Idle first, so the wanted state is reached as a change within
        // a reservation.
        manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::Idle);
        manager->setOrderTypeOrderState(TKOrderType::Reservation, asMapState(c.state));
        runChain();
        // The driver is read in single precision; on the driver the picture is twice his way
        // to the start, 6 km here.
        const bool onDriver = c.centre.latitude == driver.latitude;
        const auto read = driverAsRead(driver.latitude, driver.longitude);
        const TKCoordinate centre = onDriver ? TKCoordinate{read.latitude, read.longitude} : c.centre;
        double metres = c.metres;
        if (onDriver && c.metres == 6000) {
            // For example, the driver 3000 m north of the start gives 2 × 3000 = 6000 m, within a
            // metre after the single-precision read.
            metres = 2 * TKMapUtils::disLon(read.longitude, read.latitude, kStart.longitude, kStart.latitude);
            EXPECT_NEAR(metres, 6000, 1);
        }
        expectRegion(centre, metres);
    }
}

TEST_F(MapRoutesTest, RouteDrawnFromTheSearch) {
    reserve(kStart, {39.98, 116.47});
    manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::Idle);
    manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::WaitResponse);
    runChain();

    const auto asked = plat::RouteSearch::drivingRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].startCity, "北京");
    EXPECT_EQ(asked[0].endCity, "北京");
    EXPECT_EQ(asked[0].start.name, "西单");
    EXPECT_EQ(asked[0].end.name, "望京");
    // The coordinates are compared through float, so they pass through single precision on the way
    // to the search.
    EXPECT_EQ(asked[0].start.pt.latitude, static_cast<double>(39.90f));
    EXPECT_EQ(asked[0].end.pt.longitude, static_cast<double>(116.47f));
    // The taxis along the route are asked for through a client of its own.
    ASSERT_NE(manager->apiAccess(), nullptr);

    // Two routes are offered, but only the first one is drawn.
    ASSERT_TRUE(plat::RouteSearch::answerPendingDriving(answer(0, 2)));
    runChain();
    ASSERT_EQ(annotationsOfType(PointAnnotation::kRouteStart).size(), 1u);
    ASSERT_EQ(annotationsOfType(PointAnnotation::kRouteEnd).size(), 1u);
    // The end marker takes its coordinate from the answer's end point.
    EXPECT_EQ(annotationsOfType(PointAnnotation::kRouteEnd)[0]->coordinate().latitude, 39.98);
    ASSERT_EQ(map->overlays().size(), 1u);
    auto line = std::dynamic_pointer_cast<plat::Polyline>(map->overlays()[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pointCount(), 4u);  // the first route's two steps, one after the other
    auto view = std::dynamic_pointer_cast<plat::PolylineView>(map->viewForOverlay(line));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->strokeColor(), plat::Color::rgb(0, 173, 237));
    EXPECT_EQ(view->fillColor(), plat::Color::rgb(0, 255, 255));
    EXPECT_FLOAT_EQ(view->lineWidth(), 4);
    // Other overlays get no view.
    struct Other : plat::Overlay {};
    EXPECT_EQ(manager->mapViewViewForOverlay(*map, std::make_shared<Other>()), nullptr);
}

// What a route result leaves on the map, each after an earlier route was drawn.
TEST_F(MapRoutesTest, RouteResults) {
    struct Case {
        const char* name;
        int error, plans, routes;
        bool start, end;
    };
    const Case cases[] = {
        {"Failed", plat::SearchErrorNotFound, 1, 1, false, false},
        {"NoRoutes", 0, 1, 0, true, false},
        {"NoPlans", 0, 0, 0, false, false},
        {"Route", 0, 1, 1, true, true},
    };
    reserve(kStart, {39.98, 116.47});
    manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::Idle);
    // A route is drawn in the wait for the taxi first, so each case below starts from a map that
    // already shows one.
    manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::WaitTaxi);
    runChain();
    ASSERT_TRUE(plat::RouteSearch::answerPendingDriving(answer(0, 1)));
    runChain();
    ASSERT_EQ(map->overlays().size(), 1u);
    // The cases run in order on the same map, and each result replaces what the one before it
    // left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = answer(c.error, c.routes);
        // NoPlans empties the plans of an otherwise successful answer.
        if (!c.plans) a.result.plans.clear();
        // The result goes straight to the callback, with no pending request.
        manager->onGetDrivingRouteResult(*manager->search(), a.result, a.errorCode);
        EXPECT_EQ(annotationsOfType(PointAnnotation::kRouteStart).size(), c.start ? 1u : 0u);
        EXPECT_EQ(annotationsOfType(PointAnnotation::kRouteEnd).size(), c.end ? 1u : 0u);
        EXPECT_EQ(map->overlays().size(), c.end ? 1u : 0u);
    }
}

// Who asks for what: the route, the taxis along it.
TEST_F(MapRoutesTest, ShowRouteByState) {
    const TKCoordinate edgeStart{0.1, 116.40};
    struct Case {
        const char* name;
        int type, state;
        TKCoordinate from;
        bool searches, asksTaxis;
    };
    const Case cases[] = {
        {"WaitingForResponses", 22, 13, kStart, true, true},
        {"StartAtTheEdgeIsNoPointForTheSearch", 22, 13, edgeStart, false, true},
        {"Resend", 22, 14, kStart, false, true},
        {"WaitingForTheTaxi", 22, 15, kStart, true, false},
        {"ReservationForm", 22, 10, kStart, false, false},
        {"HomePage", 23, 10, kStart, false, false},
        {"ConfirmVoice", 20, 11, kStart, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reserve(c.from, {39.98, 116.47});
        manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
        // States 10 and 11 are entered directly; every other state is reached through 13 first, so
        // Resend and WaitingForTheTaxi follow the wait for responses.
        manager->setOrderTypeOrderState(asOrderType(c.type), asMapState(c.state == 10 ? 10 : c.state == 11 ? 11 : 13));
        manager->setOrderTypeOrderState(asOrderType(c.type), asMapState(c.state));
        runChain();
        const auto requestsBefore = plat::RouteSearch::drivingRequests().size();
        // A client different from the one held before showRoute means the taxis along the route
        // were asked for.
        const auto clientBefore = manager->apiAccess();
        manager->showRoute();
        // The difference in the request count shows whether showRoute started exactly one route
        // search.
        EXPECT_EQ(plat::RouteSearch::drivingRequests().size() - requestsBefore, c.searches ? 1u : 0u);
        EXPECT_EQ(manager->apiAccess() != clientBefore, c.asksTaxis);
    }
}

// A reservation waiting for responses: its route, the taxis along it, the first ones lit.
// Written to docs/example-taxis.png (with TUKA_DOCS_DIR set) for a person to look at.
TEST_F(MapRoutesTest, ExampleTaxisPicture) {
    // Resetting removes the fixture's silent responder, so the search is answered by the kit's own
    // route.
    plat::RouteSearch::reset();  // the made-up route of the kit
    const TKCoordinate destination{39.935, 116.445};
    reserve(kStart, destination);
    manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::Idle);
    manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::WaitResponse);
    runChain();
    ASSERT_EQ(map->overlays().size(), 1u);

    // An empty JSON object gives a model with an empty list, which the loop fills with ten
    // drivers.
    auto along = TKNearByDriversModel::parseDataFromJson(plat::Value::object());
    const double offsets[][2] = {{0.004, -0.006}, {-0.003, 0.008}, {0.012, 0.010}, {0.018, 0.020},
                                 {0.020, 0.034}, {0.030, 0.040}, {0.027, 0.052}, {0.040, 0.038},
                                 {0.006, 0.025}, {0.033, 0.028}};
    for (const auto& o : offsets) {
        auto d = std::make_shared<TKDriverModel>();
        // Driver positions are stored as float, as the model keeps them.
        d->setLat(static_cast<float>(kStart.latitude + o[0]));
        d->setLng(static_cast<float>(kStart.longitude + o[1]));
        along->list().push_back(d);
    }
    auto api = std::make_shared<TKApiAccess>();
    // The taxis are handed in as if a fresh client had answered.
    manager->tkApiAccessGetDriversModel(*api, along);
    // Advances the fixture's clock by three times 6.25 before the taxis are counted.
    advance(6.25 * 3);
    ASSERT_EQ(annotationsOfType(PointAnnotation::kTaxi).size(), 10u);

    plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // An unset or empty TUKA_DOCS_DIR falls back to root().
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    const std::string path = dir + "/example-taxis.png";
    ASSERT_TRUE(plat::render::writePng(px, path));
    // A file above 20000 bytes is taken as a picture with content; a missing file reads as size 0
    // and fails.
    EXPECT_GT(plat::file::size(path).value_or(0), 20000u);
}

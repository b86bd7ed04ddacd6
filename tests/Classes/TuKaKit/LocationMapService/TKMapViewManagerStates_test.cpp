#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/OrderTaxiModules/RealTimeOrderModule/TKRealTimeConfirmOrderVierController.h"
#include "Classes/OrderTaxiModules/ReservationOrderModule/TKReservationOrderViewController.h"
#include "MapFacadeFixture.h"
#include "platform/map/Polyline.h"

using tuka::test::asMapState;
using tuka::test::asOrderType;
using tuka::test::degreesForMetres;
using tuka::test::kPassenger;
using tuka::test::MapFacadeTest;

namespace {

// City: a reservation with nothing known frames the city's centre, 0,0 without a configuration.
enum class Centre { Unchanged, Passenger, Driver, City };

struct Transition {
    const char* name;
    int fromType, fromState, toType, toState;
    int mapType;           // 1 standard, 2 traffic
    bool routeRemoved;     // the route drawn before the change is gone
    int passengers;        // passenger annotations on the map afterwards
    bool voiceTap, textTap;  // the replay tap, the start-and-destination tap on the map
    Centre centre;
    double zoom;           // NaN: unchanged
};

const double kSame = NAN;

// Every transition the map tells apart. A route and its two ends are drawn before each change.
const Transition kTransitions[] = {
    {"FirstDeclarationIdle", 0, 0, 23, 10, 1, true, 0, false, false, Centre::Unchanged, kSame},
    {"ReservationFormKeepsTheMap", 23, 10, 22, 10, 1, false, 0, false, false, Centre::Unchanged, kSame},
    {"ConfirmVoice", 23, 10, 20, 11, 1, false, 1, true, false, Centre::Passenger, 18.678},
    {"BackFromVoiceToIdle", 20, 11, 23, 10, 1, true, 1, false, false, Centre::Unchanged, kSame},
    {"ConfirmText", 23, 10, 21, 12, 1, false, 1, false, true, Centre::Passenger, 18.678},
    {"BackFromTextToIdle", 21, 12, 23, 10, 1, true, 1, false, false, Centre::Unchanged, kSame},
    {"TextOrderSent", 21, 12, 21, 13, 1, false, 1, false, false, Centre::Passenger, 15.356},
    {"VoiceOrderSent", 20, 11, 20, 13, 1, false, 1, false, false, Centre::Passenger, 15.356},
    {"ReservationSent", 22, 10, 22, 13, 1, false, 0, false, false, Centre::City, -1},
    {"WaitingWithoutOrder", 23, 10, 23, 13, 1, false, 0, false, false, Centre::Unchanged, kSame},
    {"VoiceResend", 20, 13, 20, 14, 1, false, 1, true, false, Centre::Unchanged, kSame},
    {"TextResend", 21, 13, 21, 14, 1, false, 1, false, false, Centre::Unchanged, kSame},
    {"VoiceTaxiComing", 20, 13, 20, 15, 2, false, 1, false, false, Centre::Driver, -1},
    {"TextTaxiComingOnStandardMap", 21, 13, 21, 15, 1, false, 1, false, false, Centre::Driver, -1},
    {"ResendToTaxiComing", 20, 14, 20, 15, 2, false, 1, false, false, Centre::Driver, -1},
    {"ReservationTaxiComing", 22, 13, 22, 15, 1, false, 0, false, false, Centre::City, -1},
    {"TaxiComingWithoutOrder", 23, 10, 23, 15, 1, false, 0, false, false, Centre::Unchanged, kSame},
    {"RatingKeepsTheState", 20, 15, 21, 15, 2, false, 1, false, false, Centre::Unchanged, kSame},
    {"TripOverBackToIdle", 20, 15, 23, 10, 1, true, 1, false, false, Centre::Unchanged, kSame},
    {"UnknownStateOnlyStored", 20, 11, 20, 16, 1, false, 1, false, false, Centre::Unchanged, kSame},
};

// Test listings name the case, not its bytes.
void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }
class MapStatesTest : public MapFacadeTest, public ::testing::WithParamInterface<Transition> {};

bool attached(const plat::MapView& map, const std::shared_ptr<plat::TapGestureRecognizer>& tap) {
    if (!tap) return false;
    const auto& all = map.gestureRecognizers();
    return std::find(all.begin(), all.end(), tap) != all.end();
}

}  // namespace

TEST_P(MapStatesTest, TransitionAsSeenOnTheMap) {
    const Transition& t = GetParam();
    placePassenger(kPassenger);
    const double north = degreesForMetres(3000);
    placeDriver(kPassenger.latitude + north, kPassenger.longitude);
    manager->setSuitableDriverDistance(2000);
    if (t.fromState) manager->setOrderTypeOrderState(asOrderType(t.fromType), asMapState(t.fromState));
    runChain();
    const bool hadVoiceTap = attached(*map, manager->tapMap());

    map->addOverlay(plat::Polyline::create({{39.90, 116.39}, {39.95, 116.45}}));
    for (int type : {PointAnnotation::kRouteStart, PointAnnotation::kRouteEnd})
        map->addAnnotation(PointAnnotation::create(type));
    map->setCenterCoordinate({39.0, 115.0});
    map->setZoomLevel(9);
    runChain();
    manager->setTaxiCount(7);
    const int reportsBefore = map->reportedRegionChanges();

    manager->setOrderTypeOrderState(asOrderType(t.toType), asMapState(t.toState));
    runChain();

    EXPECT_EQ(toNumber(manager->orderType()), t.toType);
    EXPECT_EQ(toNumber(manager->commonState()), t.toState);
    EXPECT_EQ(static_cast<int>(map->mapType()), t.mapType);
    EXPECT_EQ(map->overlays().empty(), t.routeRemoved);
    EXPECT_EQ(annotationsOfType(PointAnnotation::kRouteStart).empty(), t.routeRemoved);
    EXPECT_EQ(annotationsOfType(PointAnnotation::kRouteEnd).empty(), t.routeRemoved);
    EXPECT_EQ(static_cast<int>(annotationsOfType(PointAnnotation::kPassenger).size()), t.passengers);
    EXPECT_EQ(attached(*map, manager->tapMap()), t.voiceTap);
    EXPECT_EQ(attached(*map, manager->recordGestureTap()), t.textTap);
    if (t.toState != 12) {
        EXPECT_EQ(manager->recordGestureTap(), nullptr);
    }
    // A voice tap that was detached is still held, ready for the next voice bubble.
    if (hadVoiceTap && !t.voiceTap) {
        EXPECT_NE(manager->tapMap(), nullptr);
    }
    EXPECT_EQ(manager->innerTaxiCount(), t.toState == 13 && t.fromState != 13 ? 0 : 7);
    EXPECT_EQ(map->overlooking(), 0);

    const plat::Coordinate2D centre = map->centerCoordinate();
    switch (t.centre) {
    case Centre::Unchanged:
        EXPECT_NEAR(centre.latitude, 39.0, 1e-9);
        EXPECT_NEAR(centre.longitude, 115.0, 1e-9);
        break;
    case Centre::Passenger:
        EXPECT_NEAR(centre.latitude, kPassenger.latitude, 1e-9);
        EXPECT_NEAR(centre.longitude, kPassenger.longitude, 1e-9);
        break;
    case Centre::Driver: {
        const auto driver = driverAsRead(kPassenger.latitude + north, kPassenger.longitude);
        EXPECT_NEAR(centre.latitude, driver.latitude, 1e-6);
        EXPECT_NEAR(centre.longitude, driver.longitude, 1e-6);
        // The passenger, 3 km away, is inside the picture.
        const plat::Point p = map->convertCoordinateToPoint({kPassenger.latitude, kPassenger.longitude});
        EXPECT_TRUE(map->bounds().contains(p));
        EXPECT_GE(manager->suitableDistance(), 2999);
        break;
    }
    case Centre::City:
        EXPECT_NEAR(centre.latitude, 0, 1e-9);
        EXPECT_NEAR(centre.longitude, 0, 1e-9);
        break;
    }
    if (t.zoom > 0) {
        EXPECT_NEAR(map->zoomLevel(), t.zoom, 0.01);
    } else if (std::isnan(t.zoom)) {
        EXPECT_FLOAT_EQ(map->zoomLevel(), 9);
    }
    if (t.centre == Centre::Unchanged && std::isnan(t.zoom) && !t.routeRemoved) {
        EXPECT_EQ(map->reportedRegionChanges(), reportsBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MapStatesTest, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

// The ordering pages' declarations, through the facade as the page base sends them.
TEST_F(MapFacadeTest, OrderingPagesDeclareTheirPairs) {
    auto form = TKReservationOrderViewController::create();
    auto confirm = TKRealTimeConfirmOrderVierController::create();
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    manager->setOrderTypeOrderState(form->getOrderType(), form->getCommonState());
    EXPECT_EQ(manager->orderType(), TKOrderType::Reservation);
    EXPECT_EQ(manager->commonState(), TKMapState::Idle);
    manager->setOrderTypeOrderState(confirm->getOrderType(), confirm->getCommonState());
    EXPECT_EQ(manager->orderType(), TKOrderType::RealTimeVoice);
    EXPECT_EQ(manager->commonState(), TKMapState::ConfirmVoice);
    auto destination = std::make_shared<TKAddressModel>();
    destination->setDisplayName(std::string("国贸"));
    destination->setAddr(std::string("建国门外大街1号"));
    confirm->setModel(destination);
    ASSERT_TRUE(confirm->innerAddrRecommendModel());
    manager->setOrderTypeOrderState(confirm->getOrderType(), confirm->getCommonState());
    EXPECT_EQ(manager->orderType(), TKOrderType::RealTimeText);
    EXPECT_EQ(manager->commonState(), TKMapState::ConfirmText);
    // Making the confirm page marked an order as being made; the next test starts without one.
    TKGlobalSetting::sharedInstance()->setIsOrdering(false);
    TKGlobalSetting::sharedInstance()->setCommonAddressOrderModel(nullptr);
}

// An order brought back after a restart goes from the home screen's starting view straight to
// the wait for the taxi; it frames the approach as the same wait reached through the wait for
// responses does: the same span, the passenger and the taxi both in the picture.
TEST_F(MapFacadeTest, RestoredWaitForTheTaxiFramesTheApproachAsWithoutRestart) {
    placePassenger(kPassenger);
    placeDriver(kPassenger.latitude + degreesForMetres(800), kPassenger.longitude);
    struct Case {
        const char* name;
        double nearbyTaxis;  // the distance of the last nearby taxi; 0: no list came yet
        double flowsTaxis;   // what the flow without restart had (none near: 5 km)
    };
    for (const Case& c : {Case{"taxis listed", 2000, 2000}, Case{"no list yet", 0, 5000}}) {
        SCOPED_TRACE(c.name);
        manager->setSuitableDriverDistance(c.flowsTaxis);
        manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
        manager->setOrderTypeOrderState(TKOrderType::RealTimeVoice, TKMapState::WaitResponse);
        runChain();
        manager->setOrderTypeOrderState(TKOrderType::RealTimeVoice, TKMapState::WaitTaxi);
        runChain();
        const plat::CoordinateSpan flowing = map->region().span;

        // The restart: the starting city-scale view, the home screen, then the restored wait.
        manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
        manager->setSuitableDriverDistance(c.nearbyTaxis);
        map->setCenterCoordinate({39.0, 115.0});
        map->setZoomLevel(10);
        runChain();
        manager->setOrderTypeOrderState(TKOrderType::RealTimeVoice, TKMapState::WaitTaxi);
        runChain();
        const plat::CoordinateSpan restored = map->region().span;
        EXPECT_NEAR(restored.latitudeDelta, flowing.latitudeDelta, flowing.latitudeDelta * 0.01);
        EXPECT_NEAR(restored.longitudeDelta, flowing.longitudeDelta, flowing.longitudeDelta * 0.01);
        EXPECT_GT(map->zoomLevel(), 13);
        for (const plat::Coordinate2D at : {plat::Coordinate2D{kPassenger.latitude, kPassenger.longitude},
                                            driverAsRead(kPassenger.latitude + degreesForMetres(800), kPassenger.longitude)})
            EXPECT_TRUE(map->bounds().contains(map->convertCoordinateToPoint(at)));
    }
}

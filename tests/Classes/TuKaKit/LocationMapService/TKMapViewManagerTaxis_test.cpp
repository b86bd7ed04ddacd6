/*
 * Tests how the map manager draws nearby taxis: the cap on how many are kept and how they are
 * named, which order types and states accept a driver list, the home camera framing, lookup by
 * name, the driver of the order, and the timed highlight that lights taxis one after another while
 * a reservation waits. The helpers place taxis in a line north of the passenger and wrap them in a
 * nearby-drivers reply that goes in through the API callback. They count lit taxis by both the
 * annotation's description and the glow subview of its view. runChain drains the pending
 * region-change steps, and advance moves the virtual clock that paces the highlight.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "MapFacadeFixture.h"

using tuka::test::asMapState;
using tuka::test::asOrderType;
using tuka::test::degreesForMetres;
using tuka::test::kPassenger;
using tuka::test::MapFacadeTest;

namespace {

// n taxis north of the passenger, the i-th (i + 1) × 100 m away.
std::vector<std::shared_ptr<TKDriverModel>> taxis(int n, double firstLatitude = kPassenger.latitude) {
    std::vector<std::shared_ptr<TKDriverModel>> out;
    for (int i = 0; i < n; ++i) {
        auto d = std::make_shared<TKDriverModel>();
        // Ids run "d0", "d1"…, but the tests expect annotations to be named by list index ("0",
        // "1"…), so a name never equals a did.
        d->setDid("d" + std::to_string(i));
        // Stored as float, so later checks compare with the value read back through lat() and not
        // with this double; the 400 m check below therefore allows 1 m.
        d->setLat(static_cast<float>(firstLatitude + degreesForMetres((i + 1) * 100.0)));
        d->setLng(static_cast<float>(kPassenger.longitude));
        out.push_back(d);
    }
    return out;
}

std::shared_ptr<TKNearByDriversModel> reply(int n) {
    // Parsed from an empty JSON object, then given the list directly, so the reply holds exactly n
    // taxis.
    auto model = TKNearByDriversModel::parseDataFromJson(plat::Value::object());
    model->setList(taxis(n));
    return model;
}

class MapTaxisTest : public MapFacadeTest {
protected:
    void SetUp() override {
        MapFacadeTest::SetUp();
        // Every test starts with the passenger placed, so the camera and highlight steps have a
        // position to use.
        placePassenger(kPassenger);
    }
    // A reservation waiting for responses, with no points known: the taxis along its route
    // arrive by hand.
    void waitingReservation() {
        // Idle is set before WaitResponse so the reservation enters the waiting state from a known
        // state.
        manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::Idle);
        manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::WaitResponse);
        // Drains the camera steps the state change started, so later step counts and timings start
        // clean.
        runChain();
    }
    void deliver(int n) {
        auto api = std::make_shared<TKApiAccess>();
        // The API object only serves as the sender argument; the reply is handed over as if the
        // request had returned.
        manager->tkApiAccessGetDriversModel(*api, reply(n));
    }
    int lit() const {
        int count = 0;
        // One glow on each lit taxi, none on the others (views are reused).
        for (const auto& t : annotationsOfType(PointAnnotation::kTaxi)) {
            // A lit taxi describes itself as "kLightPoint"; any other description counts as unlit.
            const bool on = t->describe() == std::optional<std::string>("kLightPoint");
            count += on;
            // Views are reused across redraws, so this catches a glow left behind on a taxi that
            // is no longer lit.
            EXPECT_EQ(map->viewForAnnotation(t)->subviews().size(), on ? 1u : 0u);
        }
        return count;
    }
};

}  // namespace

TEST_F(MapTaxisTest, AtMostEightyTaxisNamedInOrder) {
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    // The counts fall below, at and above the cap: 81 taxis must give 80 annotations, and the 81st
    // is dropped.
    for (int n : {1, 80, 81}) {
        const auto list = taxis(n);
        manager->updateDrivers(list, false);
        const auto drawn = annotationsOfType(PointAnnotation::kTaxi);
        const int expected = std::min(n, 80);
        ASSERT_EQ(static_cast<int>(drawn.size()), expected) << n;
        // The kept list shrinks to the same 80, so index-based lookups never reach a taxi that is
        // not drawn.
        ASSERT_EQ(static_cast<int>(manager->driversArr().size()), expected);
        for (int i = 0; i < expected; ++i) {
            // Names follow the position in the list, not the did; the lookup of "79" below depends
            // on that.
            EXPECT_EQ(drawn[i]->annotationName(), std::to_string(i));
            EXPECT_EQ(drawn[i]->coordinate().latitude, static_cast<double>(list[i]->lat()));
        }
    }
    EXPECT_EQ(manager->getDriverByDid("79"), manager->driversArr()[79]);
}

// Which states take a list, and what an empty one does in each.
TEST_F(MapTaxisTest, ListsByState) {
    struct Case {
        int type, state, n;
        bool draws;
        bool zoomsToFiveKilometres;
    };
    // Each row pairs an order-type number and a state number, converted by asOrderType and
    // asMapState, with the expected outcome.
    const Case cases[] = {
        {23, 10, 3, true, false},  {23, 10, 0, false, true},  {22, 10, 0, false, false},
        {22, 13, 3, true, false},  {22, 13, 0, false, false}, {20, 13, 3, false, false},
        {20, 13, 0, false, false}, {20, 11, 3, false, false}, {21, 12, 3, false, false},
        {22, 14, 3, false, false}, {22, 15, 0, false, false}, {20, 15, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.state << " n=" << c.n);
        manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
        // Two taxis are drawn first, so "before" is non-empty and an ignored list can be told
        // apart from a cleared one.
        manager->updateDrivers(taxis(2), false);
        // Every state other than 10 is entered from 10, and 15 from 13, before the state under
        // test is set.
        if (c.state != 10) manager->setOrderTypeOrderState(asOrderType(c.type), asMapState(c.state == 15 ? 13 : 10));
        manager->setOrderTypeOrderState(asOrderType(c.type), asMapState(c.state));
        runChain();
        // A distance of 1234 and a camera at 39,115 and zoom 9 act as markers: any case that
        // resets the distance or moves the camera shows up below.
        manager->setSuitableDriverDistance(1234);
        map->setCenterCoordinate({39.0, 115.0});
        map->setZoomLevel(9);
        runChain();
        const auto before = annotationsOfType(PointAnnotation::kTaxi);

        manager->updateDrivers(taxis(c.n), false);
        runChain();

        const auto after = annotationsOfType(PointAnnotation::kTaxi);
        // An empty list replaces the taxis (leaving zero) only in state 10, or in state 13 for
        // type 22; in every other non-drawing case the same annotation objects remain.
        if (c.draws || (c.n == 0 && (c.state == 10 || (c.state == 13 && c.type == 22)))) {
            EXPECT_EQ(static_cast<int>(after.size()), c.n);
        } else {
            EXPECT_EQ(after, before);
        }
        // Only type 23 in state 10 with an empty list sets the distance to 5000 and centres on the
        // passenger at zoom 19 − log2(5000/160) ≈ 14.034.
        EXPECT_EQ(manager->suitableDriverDistance(), c.zoomsToFiveKilometres ? 5000 : 1234);
        if (c.zoomsToFiveKilometres) {
            EXPECT_NEAR(map->centerCoordinate().latitude, kPassenger.latitude, 1e-9);
            EXPECT_NEAR(map->zoomLevel(), 19 - std::log2(5000.0 / 160), 1e-3);
        } else {
            EXPECT_EQ(map->centerCoordinate().latitude, 39.0);
            EXPECT_FLOAT_EQ(map->zoomLevel(), 9);
        }
    }
}

TEST_F(MapTaxisTest, HomeCameraFramesTheFarthestListedTaxi) {
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    runChain();
    // The camera is moved away so that any framing of the taxis shows as a change of centre.
    map->setCenterCoordinate({39.0, 115.0});
    runChain();

    // One taxi: no camera, no bubble.
    manager->updateDrivers(taxis(1), true);
    runChain();
    EXPECT_EQ(map->centerCoordinate().latitude, 39.0);
    EXPECT_TRUE(manager->isFirstUpdatedDriver());

    // Four taxis stand 100, 200, 300 and 400 m north, so the farthest, the last, sets the framing
    // distance of about 400 m.
    manager->updateDrivers(taxis(4), true);
    runChain();
    const auto& last = manager->driversArr().back();
    const double d = TKMapUtils::disLon(last->lng(), last->lat(), kPassenger.longitude, kPassenger.latitude);
    EXPECT_NEAR(manager->suitableDriverDistance(), d, 1e-6);
    EXPECT_NEAR(d, 400, 1);
    // The expected zoom comes from a fresh map view of the same frame given a d by d region, so
    // the test follows the platform's own region-to-zoom maths.
    auto expected = plat::MapView::create(map->frame());
    expected->setRegion(plat::regionMakeWithDistance({kPassenger.latitude, kPassenger.longitude}, d, d));
    EXPECT_NEAR(map->centerCoordinate().latitude, kPassenger.latitude, 1e-9);
    EXPECT_FLOAT_EQ(map->zoomLevel(), expected->zoomLevel());
    // The passenger stands after the taxis with the bubble of its view up.
    ASSERT_NE(manager->userAnnotation(), nullptr);
    // The passenger annotation is added after the taxis, so it is last in the map's list and draws
    // on top.
    EXPECT_EQ(map->annotations().back(), manager->userAnnotation());
    EXPECT_TRUE(map->viewForAnnotation(manager->userAnnotation())->isSelected());
}

TEST_F(MapTaxisTest, NamesReadBackAsListedTaxis) {
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    manager->updateDrivers(taxis(3), false);
    const auto& list = manager->driversArr();
    // The lookup reads a leading integer: " 1" gives 1, "2x" gives 2, and "abc", "" and an absent
    // name give 0. A negative, too-large or past-the-end number ("3" with three taxis) gives null.
    const struct {
        std::optional<std::string> name;
        int index;  // -1: none
    } cases[] = {{"0", 0},   {"2", 2},  {" 1", 1},  {"3", -1}, {"-1", -1}, {"abc", 0},
                 {"2x", 2},  {std::nullopt, 0}, {"99999999999999999999999", -1}, {"", 0}};
    for (const auto& c : cases) {
        auto got = manager->getDriverByDid(c.name);
        if (c.index < 0) {
            EXPECT_EQ(got, nullptr) << c.name.value_or("(absent)");
        } else {
            EXPECT_EQ(got, list[c.index]) << c.name.value_or("(absent)");
        }
    }
}

TEST_F(MapTaxisTest, DriverOfTheOrderSelectedNowOrOnTheNextView) {
    // The order's driver stands at this position, and it is separate from the three listed taxis.
    placeDriver(39.95, 116.40);
    auto driver = std::make_shared<TKDriverModel>();
    driver->setName("王师傅");
    TKGlobalSetting::sharedInstance()->orderStatus()->setDriver(driver);
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    manager->updateDrivers(taxis(3), false);

    // The listed taxis give way to one annotation named after the order's driver, at the driver's
    // position as the fixture reads it back.
    manager->waitOnBoardReal();
    auto shown = annotationsOfType(PointAnnotation::kTaxi);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->annotationName(), std::optional<std::string>("王师傅"));
    EXPECT_EQ(shown[0]->coordinate().latitude, driverAsRead(39.95, 116.40).latitude);
    EXPECT_TRUE(map->viewForAnnotation(shown[0])->isSelected());
    EXPECT_FALSE(manager->isSelected());

    // Here the manager sets its own selected flag instead of selecting the view at once.
    manager->waitOnBoardReser();
    shown = annotationsOfType(PointAnnotation::kTaxi);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(map->viewForAnnotation(shown[0])->isSelected());
    EXPECT_TRUE(manager->isSelected());
    // A second call redraws the annotation, and the view it creates comes out selected because the
    // flag was set.
    manager->waitOnBoardReser();  // the next status reply: its view comes out selected
    EXPECT_TRUE(map->viewForAnnotation(annotationsOfType(PointAnnotation::kTaxi)[0])->isSelected());
}

// The pace of the highlight: the delays between lights for a few list sizes.
TEST_F(MapTaxisTest, HighlightPace) {
    struct Case {
        int n;
        bool passengerFirst;
        // The table's numbers share 50 s among the first 0.8·n steps (n=5: 50/4 = 12.5) and give
        // 200/n to each later step (n=5: 40; n=10: 20 twice).
        std::vector<double> delays;  // after each light, until the chain ends
    };
    const Case cases[] = {
        {1, false, {200}},
        {5, false, {12.5, 12.5, 12.5, 12.5, 40}},
        {10, false, {6.25, 6.25, 6.25, 6.25, 6.25, 6.25, 6.25, 6.25, 20, 20}},
        // The passenger takes the first of the five positions: four lights.
        {5, true, {12.5, 12.5, 12.5, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << (c.passengerFirst ? " passenger first" : ""));
        manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
        runChain();
        waitingReservation();
        // The passenger is removed, so by default all n positions go to taxis; the passenger-first
        // case puts it back at radius 0, where it takes the first position.
        manager->removeUserLocation();
        if (c.passengerFirst) manager->moveToUserLocationWithSuitableDistance(0);
        runChain();
        deliver(c.n);
        int expected = 1;
        EXPECT_EQ(lit(), expected);
        for (double delay : c.delays) {
            // Each step is checked 0.01 before and at its due time, so an early or late light
            // fails.
            advance(delay - 0.01);
            EXPECT_EQ(lit(), expected);
            advance(0.01);
            // The last delay ends the chain without a new light, so the count stops growing at the
            // number of delays.
            if (expected < static_cast<int>(c.delays.size())) ++expected;
            EXPECT_EQ(lit(), expected);
        }
        advance(1000);
        EXPECT_EQ(lit(), static_cast<int>(c.delays.size()));
        // The index reaches n even when the passenger took a position and only four taxis lit.
        EXPECT_EQ(manager->highlightIndex(), c.n);
    }
}

TEST_F(MapTaxisTest, NewListDuringTheHighlightRestartsOneChain) {
    waitingReservation();
    deliver(10);
    // Two steps of 6.25 after the first light leave three lit.
    advance(6.25 * 2);
    EXPECT_EQ(lit(), 3);

    // A new list restarts from one light with its own pace; the old chain's pending step must not
    // fire as well.
    deliver(4);  // 50 / 3.2 = 15.625 s between the first three
    EXPECT_EQ(annotationsOfType(PointAnnotation::kTaxi).size(), 4u);
    EXPECT_EQ(lit(), 1);
    advance(6.25);  // the old chain's step is gone
    EXPECT_EQ(lit(), 1);
    advance(15.625 - 6.25);
    EXPECT_EQ(lit(), 2);

    deliver(0);  // an empty list ends it without a division by zero
    EXPECT_TRUE(annotationsOfType(PointAnnotation::kTaxi).empty());
    advance(500);
    // The index is back to 0 after the empty list, so a later list starts a fresh chain.
    EXPECT_EQ(manager->highlightIndex(), 0);
}

TEST_F(MapTaxisTest, LeavingTheWaitSwitchesTheLightsOff) {
    waitingReservation();
    deliver(10);
    advance(6.25);
    EXPECT_EQ(lit(), 2);
    // Leaving the wait does not switch the lights off at once; the chain's next step finds the
    // state changed and clears them.
    manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::Resend);
    EXPECT_EQ(lit(), 2);  // until the next step
    advance(6.25);
    EXPECT_EQ(lit(), 0);
    EXPECT_EQ(manager->highlightIndex(), 0);
    for (const auto& t : annotationsOfType(PointAnnotation::kTaxi)) {
        // Cleared taxis carry an empty description, not an absent one, and no glow subview.
        EXPECT_EQ(t->describe(), std::optional<std::string>(""));
        EXPECT_TRUE(map->viewForAnnotation(t)->subviews().empty());
    }
}

TEST_F(MapTaxisTest, HighlightWithoutTheMapStopsQuietly) {
    waitingReservation();
    deliver(5);
    EXPECT_EQ(lit(), 1);
    // Without a map the chain keeps counting steps but lights nothing.
    manager->removeMapview();
    advance(12.5);
    EXPECT_EQ(manager->highlightIndex(), 1);
    // A restart without a map finds nothing to light and makes no map.
    manager->setHighlightIndex(-1);
    manager->showHighlightAnnotation();
    manager->setHighlightIndex(0);
    manager->showHighlightAnnotation();
    advance(100);
    EXPECT_FALSE(manager->hasMapView());
}

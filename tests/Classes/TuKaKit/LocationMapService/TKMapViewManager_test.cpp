/*
 * Tests the map manager's camera and location handling. This covers the step chain that moves to
 * the passenger or frames the order's driver, the zoom taken from a radius, the redraw and
 * recentring distances for location fixes, the GPS denial alert, heading rotation, and the life of
 * the delegate and the map view. runChain returns the step left pending after each ended region
 * change. Each chain case compares that sequence with its final centre, zoom, tilt and rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "MapFacadeFixture.h"
#include "platform/device/Location.h"

using tuka::test::asMapState;
using tuka::test::asOrderType;
using tuka::test::degreesForMetres;
using tuka::test::kPassenger;
using tuka::test::MapFacadeTest;
using tuka::test::UiDriver;

namespace {

// Zoom 19 at a 160 m radius and one level lower per doubling: 5000 m gives 19 − log2(31.25) ≈
// 14.034. ZoomFromRadius shows the manager's own clamping at 19 and 3.
double zoomFor(double radius) { return 19 - std::log2(radius / 160); }

struct ChainCase {
    const char* name;
    std::function<void(MapFacadeTest&, TKMapViewManager&, plat::MapView&)> start;
    std::vector<int> steps;  // the pending step after each ended region change
    plat::Coordinate2D centre;
    double zoom;
    // Tilt and rotation expected once the chain has ended.
    int overlook, rotation;
};

}  // namespace

class MapFacadeChainTest : public MapFacadeTest {};

TEST_F(MapFacadeChainTest, EachRegionChangeRunsOneStep) {
    const double far = degreesForMetres(2000);
    const ChainCase cases[] = {
        {"move to the passenger", [](auto&, auto& m, auto&) { m.moveToUserLocationWithSuitableDistance(5000); },
         {3, 0}, {kPassenger.latitude, kPassenger.longitude}, zoomFor(5000), 0, 0},
        {"move to the passenger on a turned, tilted map",
         [](auto& t, auto& m, auto& map) {
             // Tilt and rotation are set and settled first; undoing them adds a step (4) to the
             // chain, so there are four reports instead of two.
             map.setOverlooking(-30);
             map.setRotation(40);
             t.runChain();
             m.moveToUserLocationWithSuitableDistance(5000);
         },
         {3, 4, 0, 0}, {kPassenger.latitude, kPassenger.longitude}, zoomFor(5000), 0, 0},
        {"pure zoom when the map already shows the passenger",
         [](auto& t, auto& m, auto& map) {
             // The map already centres within about a metre of the passenger, so one zoom step
             // runs and the centre stays where it was.
             map.setCenterCoordinate({kPassenger.latitude + 0.000009, kPassenger.longitude - 0.000009});
             t.runChain();
             m.moveToUserLocationWithSuitableDistance(1000);
         },
         {0}, {kPassenger.latitude + 0.000009, kPassenger.longitude - 0.000009}, zoomFor(1000), 0, 0},
        {"radius 0 only centres", [](auto&, auto& m, auto&) { m.moveToUserLocationWithSuitableDistance(0); },
         {0}, {kPassenger.latitude, kPassenger.longitude}, 12, 0, 0},
        {"driver-arrival view, driver 2 km north",
         [far](auto&, auto& m, auto&) {
             MapFacadeTest::placeDriver(kPassenger.latitude + far, kPassenger.longitude);
             // The camera is expected midway between the driver (as read back) and the passenger,
             // at zoomFor(3000) for a driver 2000 m away, tilted to -45.
             m.enter3DModel(true);
         },
         {2, 3, 0},
         {(MapFacadeTest::driverAsRead(kPassenger.latitude + far, 0).latitude + kPassenger.latitude) / 2,
          (MapFacadeTest::driverAsRead(0, kPassenger.longitude).longitude + kPassenger.longitude) / 2},
         zoomFor(3000), -45, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placePassenger(kPassenger);
        // Each case starts far from the passenger, flat, at zoom 12 and with the chain drained, so
        // cases cannot inherit camera state.
        map->setCenterCoordinate({30, 110});
        map->setZoomLevel(12);
        map->setOverlooking(0);
        map->setRotation(0);
        runChain();
        // The animation type and onboard flag are reset, and the animation type must be back at 0
        // when the chain ends.
        manager->setAnimateType(0);
        manager->setIsAnimateOnboard(false);

        c.start(*this, *manager, *map);
        EXPECT_EQ(runChain(), c.steps);
        EXPECT_NEAR(map->centerCoordinate().latitude, c.centre.latitude, 1e-6);
        EXPECT_NEAR(map->centerCoordinate().longitude, c.centre.longitude, 1e-6);
        EXPECT_NEAR(map->zoomLevel(), c.zoom, 0.01);
        EXPECT_EQ(map->overlooking(), c.overlook);
        EXPECT_EQ(map->rotation(), c.rotation);
        EXPECT_EQ(manager->animateType(), 0);
        // The passenger is drawn again where the camera went.
        if (std::string(c.name).find("driver") == std::string::npos) {
            ASSERT_EQ(annotationsOfType(PointAnnotation::kPassenger).size(), 1u);
            EXPECT_EQ(annotationsOfType(PointAnnotation::kPassenger)[0], manager->userAnnotation());
        }
    }
}

// A drag while a step is pending advances the chain like any other region change.
TEST_F(MapFacadeChainTest, AGestureAdvancesThePendingStep) {
    placePassenger(kPassenger);
    map->setCenterCoordinate({30, 110});
    runChain();
    manager->moveToUserLocationWithSuitableDistance(5000);
    UiDriver::dragMap(*map, {60, 0});  // before the animated centring has ended
    // The drag ran the zoom step, the zoom's report ended the chain, and the centring's own
    // report, when its animation ended, found nothing pending.
    EXPECT_EQ(runChain(), (std::vector<int>{3, 0, 0}));
    // The zoom still reaches the 5000 m radius, even though the drag took over the centring.
    EXPECT_NEAR(map->zoomLevel(), zoomFor(5000), 0.01);
    EXPECT_EQ(manager->animateType(), 0);
}

// A driver 60 km away: the approach gives up with the zoom step pending and the map tilted;
// the next region change, here the passenger's drag, zooms to the radius of the last move.
TEST_F(MapFacadeChainTest, DriverTooFarLeavesTheZoomPendingAndTheMapTilted) {
    placePassenger(kPassenger);
    map->setCenterCoordinate({30, 110});
    runChain();
    // A move with radius 800, followed by a manual zoom to 10, shows that the later zoom comes
    // from this remembered radius and not from the current zoom.
    manager->moveToUserLocationWithSuitableDistance(800);
    runChain();
    const plat::Coordinate2D centre = map->centerCoordinate();
    map->setZoomLevel(10);
    runChain();

    placeDriver(kPassenger.latitude + degreesForMetres(60000), kPassenger.longitude);
    manager->enter3DModel(true);
    // At 60 km the approach stops after one step; the camera tilts and the compass moves down, but
    // the centre and zoom stay unchanged.
    EXPECT_EQ(runChain(), std::vector<int>{2});
    EXPECT_EQ(map->overlooking(), -45);
    EXPECT_EQ(map->compassPosition().y, 30);
    EXPECT_NEAR(map->centerCoordinate().latitude, centre.latitude, 1e-9);
    EXPECT_FLOAT_EQ(map->zoomLevel(), 10);

    UiDriver::dragMap(*map, {0, 40});
    // The drag's region change runs the pending zoom step, which ends the chain without untilting
    // the map.
    EXPECT_EQ(runChain(), (std::vector<int>{3, 0}));
    EXPECT_NEAR(map->zoomLevel(), zoomFor(800), 0.01);
    EXPECT_EQ(map->overlooking(), -45);
    EXPECT_FALSE(manager->isAnimateOnboard());

    // Leaving the 3D view flattens the map again.
    manager->enter3DModel(false);
    runChain();
    EXPECT_EQ(map->overlooking(), 0);
}

TEST_F(MapFacadeChainTest, ZoomFromRadius) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double radius, zoom;  // NaN: the zoom stays as it was (7)
    } cases[] = {
        {0, nan},      {-50, nan},     {nan, nan},       {1, 19},      {100, 19},        {160, 19},
        {200, 18.678}, {5000, 14.034}, {10000, 13.034},  {1e6, 6.390}, {3.2e6, 4.712},
        {1e8, 3},      {std::numeric_limits<double>::infinity(), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        map->setZoomLevel(7);
        manager->changeRegionWithRadius(c.radius);
        EXPECT_NEAR(map->zoomLevel(), std::isnan(c.zoom) ? 7 : c.zoom, 0.001);
    }
}

// The annotation follows after 70 m, the address after 100 m, each from where it last ran.
TEST_F(MapFacadeTest, PassengerMovesRedrawAndAskAgainByTheirOwnThresholds) {
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    const struct {
        double north;  // metres from the first fix
        bool redrawn, centred;
    } moves[] = {{0, true, true},     {69.9, false, false}, {70, true, false},   {99.9, false, false},
                 {100, false, true},  {139.9, false, false}, {140, true, false}, {199.9, false, false},
                 {200, false, true},  {209.9, false, false}, {210, true, false}};
    PointAnnotationPtr last;
    for (const auto& m : moves) {
        SCOPED_TRACE(m.north);
        const TKCoordinate fix{kPassenger.latitude + degreesForMetres(m.north), kPassenger.longitude};
        placePassenger(fix);
        const plat::Coordinate2D before = map->centerCoordinate();
        // The location-success notification drives the update, as a real fix would, and
        // runUntilIdle lets its work finish.
        plat::NotificationCenter::defaultCenter().post(kLocationSucced);
        runUntilIdle();
        // A redraw is detected because the passenger annotation is a different object from before.
        EXPECT_EQ(manager->userAnnotation() != last, m.redrawn);
        last = manager->userAnnotation();
        ASSERT_TRUE(last);
        if (m.redrawn) {
            EXPECT_NEAR(last->coordinate().latitude, fix.latitude, 1e-12);
        }
        const plat::Coordinate2D expected = m.centred ? plat::Coordinate2D{fix.latitude, fix.longitude} : before;
        EXPECT_NEAR(map->centerCoordinate().latitude, expected.latitude, 1e-12);
        // In the idle state the redrawn passenger comes out selected.
        if (m.redrawn) {
            EXPECT_TRUE(map->viewForAnnotation(last)->isSelected());
        }
    }
    // Redraws replace the passenger annotation and do not add to it, so one remains.
    EXPECT_EQ(annotationsOfType(PointAnnotation::kPassenger).size(), 1u);
}

TEST_F(MapFacadeTest, GpsAlertOnlyOnceAndOnlyForADenial) {
    int shown = 0;
    // The hook counts alerts while still showing the real one, so TKAlertView::isShow can be
    // checked.
    TKMapViewManager::setShowGPSErrorHook([&] {
        ++shown;
        TKAlertView::showGPSError();
    });
    auto fail = [](const std::string& domain, int code) {
        plat::NotificationCenter::defaultCenter().post(kLocationFailed,
                                                       plat::LocationError{domain, code, "x"}.toValue());
    };
    // Code 0 in the location domain and an error from another domain show no alert and leave the
    // flag unset.
    fail(plat::kLocationErrorDomain, 0);
    fail("NSURLErrorDomain", 1);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(manager->hasShowOpenGPS());
    fail(plat::kLocationErrorDomain, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(TKAlertView::isShow());
    // A second denial is ignored once the alert has been shown.
    fail(plat::kLocationErrorDomain, 1);
    EXPECT_EQ(shown, 1);
    // The hook is cleared, since it captures shown, a local of this test.
    TKMapViewManager::setShowGPSErrorHook({});
}

TEST_F(MapFacadeTest, HeadingTurnsTheMapOnlyWhileWaitingForTheTaxi) {
    const struct {
        int state;
        double heading;
        int rotation;
    } cases[] = {{10, 90, 0}, {15, 90, 90}, {15, 270.9, -89}, {15, 180, 180}, {15, 359.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        manager->setOrderTypeOrderState(TKOrderType::None, asMapState(c.state));
        // Rotation is reset each case, so a 0 in state 10 proves the heading was ignored.
        map->setRotation(0);
        LocationService::HeadingData heading;
        heading.trueHeading = c.heading;
        LocationService::sharedInstance()->setHeadingData(heading);
        plat::NotificationCenter::defaultCenter().post(kHeadingChanged);
        EXPECT_EQ(map->rotation(), c.rotation);
    }
}

TEST_F(MapFacadeTest, HomePageIsTheDelegateWhileItLivesAndAMapViewIsMadeAgainAfterRemoval) {
    auto page = TKMainMenuViewController::create();
    // Creating the home page makes it the manager's delegate. The delegate is held weakly, so it
    // expires once the page is released.
    EXPECT_EQ(manager->delegate().lock(), page);
    EXPECT_EQ(page->getOrderType(), TKOrderType::None);
    EXPECT_EQ(page->getCommonState(), TKMapState::Idle);
    page.reset();
    EXPECT_TRUE(manager->delegate().expired());

    manager->removeMapview();
    EXPECT_FALSE(manager->hasMapView());
    // Removing the map view detaches the manager from the old map as delegate.
    EXPECT_EQ(map->delegate().lock(), nullptr);
    // mapView() builds a new map with the manager as its delegate and the standard map type.
    auto again = manager->mapView();
    EXPECT_NE(again, map);
    EXPECT_EQ(again->delegate().lock(), manager);
    EXPECT_EQ(again->mapType(), plat::MapType::Standard);
}

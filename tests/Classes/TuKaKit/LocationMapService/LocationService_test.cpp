/*
 * Tests the process-wide location service against the shared location simulator and the test
 * clock. Each test drives the service, feeds fixes, headings or errors through the simulator,
 * advances time, then checks the posted notifications and the stored coordinates. SetUp puts the
 * service, the simulator and the background flag back to a known state. It then subscribes to the
 * success, failure and heading notification names, so each posted notification lands in `posted`
 * in delivery order. manager() finds the location manager that has the service as its delegate,
 * and names() reduces the notifications to their names for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "platform/device/LocationSimulator.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/map/MapCoordinates.h"
#include "support/PlatformTest.h"

namespace {

// Both components are well above 0.1, so checkValidCoor accepts this fix.
const plat::Coordinate2D kBeijing{39.9087, 116.3975};

// Compares exactly, with no tolerance, so map-position checks pass only if the service stores
// exactly what mapCoordinateFromWGS84 returns.
bool operator==(TKCoordinate a, plat::Coordinate2D b) {
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

class LocationServiceTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The simulator is a process-wide singleton as well, so its fix delay, authorization,
        // route and heading state are cleared before the service is reset.
        receiver.reset();
        // The service lives for the process; give every test the state of a fresh one.
        service->stopAllLocationChange();
        service->stopHeadingUpdate();
        service->setCoor({});
        service->setStandardCoor({});
        service->setCLErrorCode(0);
        service->setLastDate(std::nullopt);
        TKGlobalSetting::sharedInstance()->setBackGroundRun(false);
        // The lambda captures this and appends to `posted`, so a notification counts only while
        // the fixture is alive.
        for (const char* name : {kLocationSucced, kLocationFailed, kHeadingChanged})
            tokens.push_back(plat::NotificationCenter::defaultCenter().addObserver(
                name, [this](const plat::Notification& n) { posted.push_back(n); }));
    }

    // The location manager the service drives.
    std::shared_ptr<plat::LocationManager> manager() const {
        // Matches on the delegate rather than on position in the list, and returns nullptr when no
        // manager has the service as its delegate.
        for (const auto& m : receiver.managers())
            if (m->delegate().lock() == service) return m;
        return nullptr;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& n : posted) out.push_back(n.name);
        return out;
    }

    plat::LocationSimulator& receiver = plat::LocationSimulator::shared();
    // Both the service and the simulator are shared, so these fields are handles to the same
    // objects in every test.
    std::shared_ptr<LocationService> service = LocationService::sharedInstance();
    std::vector<plat::ObserverToken> tokens;
    std::vector<plat::Notification> posted;
};

}  // namespace

TEST_F(LocationServiceTest, OneInstanceSetUpForBestAccuracyWithoutAFix) {
    EXPECT_EQ(LocationService::sharedInstance(), service);
    auto m = manager();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->desiredAccuracy(), plat::kLocationAccuracyBest);
    // A distance filter of 2 and a heading filter of 1 are the configured thresholds the test
    // expects.
    EXPECT_EQ(m->distanceFilter(), 2.0);
    EXPECT_EQ(m->headingFilter(), 1.0);
    EXPECT_FALSE(m->pausesLocationUpdatesAutomatically());  // system version 7.1
    // With no fix, coor is 0,0, which fails checkValidCoor.
    EXPECT_TRUE(service->coor() == (plat::Coordinate2D{0, 0}));
    EXPECT_FALSE(service->checkValidCoor());
    EXPECT_EQ(service->CLErrorCode(), 0);
    EXPECT_TRUE(service->locationServicesEnabled());
}

TEST_F(LocationServiceTest, CheckValidCoorNeedsBothCoordinatesAboveATenth) {
    // Each component must be strictly above 0.1. The 0.1 cases fail and 0.1000001 passes, and any
    // negative component fails.
    const struct { double lat, lng; bool valid; } cases[] = {
        {39.9, 116.4, true}, {0.1000001, 0.1000001, true}, {0.1, 116.4, false}, {39.9, 0.1, false},
        {-33.9, 151.2, false}, {51.5, -0.12, false}, {0, 12.5, false},
    };
    for (const auto& c : cases) {
        service->setCoor({c.lat, c.lng});
        EXPECT_EQ(service->checkValidCoor(), c.valid) << c.lat << "," << c.lng;
    }
}

// The age window is strictly under 10 s either way, so 9.9 s is accepted and 10.0 s is rejected,
// whether the stamp is late or early. Only 0,0 is rejected as a position, and 0,12.5 passes.
TEST_F(LocationServiceTest, AcceptsOnlyFreshNonZeroFixes) {
    const struct Case {
        const char* what;
        plat::Coordinate2D at;
        double age;  // seconds between the fix and its delivery; negative: stamped ahead
        bool accepted;
    } cases[] = {
        {"9.9 s old", kBeijing, 9.9, true},
        {"10.0 s old", kBeijing, 10.0, false},
        {"9.9 s ahead", kBeijing, -9.9, true},
        {"10.0 s ahead", kBeijing, -10.0, false},
        {"at 0,0", {0, 0}, 0, false},
        {"at 0,12.5", {0, 12.5}, 0, true},
        {"a year ahead", kBeijing, -3.2e7, false},
        {"beyond any date", kBeijing, -1e300, false},
    };
    // A sentinel position, so that a rejected fix can be seen to leave both stored coordinates
    // untouched.
    const TKCoordinate before{5, 5};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service->setCoor(before);
        service->setStandardCoor(before);
        posted.clear();
        service->startLocationGPSUpdate();
        ASSERT_TRUE(manager()->isUpdatingLocation());
        plat::Date taken = plat::Date::now();
        // A positive age stamps the fix now and delivers it later. Otherwise the stamp moves
        // ahead, so an age of -9.9 stamps it now + 9.9 s.
        if (c.age > 0) advance(c.age);
        else taken = taken.addingSeconds(-c.age);
        receiver.deliverLocation(plat::Location{c.at, taken});

        // The service stops updating on each delivered fix, including the ones it rejects.
        EXPECT_FALSE(manager()->isUpdatingLocation()) << "every fix ends the updates of its tick";
        if (c.accepted) {
            EXPECT_EQ(names(), std::vector<std::string>{kLocationSucced});
            EXPECT_TRUE(service->standardCoor() == c.at);
            EXPECT_TRUE(service->coor() == plat::mapCoordinateFromWGS84(c.at));
            // lastDate is the delivery time, not the fix's stamp. For the 9.9 s old case, that is
            // 9.9 s after taken.
            EXPECT_EQ(service->lastDate(), plat::Date::now());
        } else {
            EXPECT_TRUE(posted.empty());
            // Each check covers one component of a stored pair, and both still hold the 5,5
            // sentinel.
            EXPECT_EQ(service->standardCoor().latitude, 5);
            EXPECT_EQ(service->coor().longitude, 5);
        }
        // A fix on the equator is kept but is no usable position.
        if (c.at.latitude == 0 && c.accepted) {
            EXPECT_FALSE(service->checkValidCoor());
        }
    }
}

TEST_F(LocationServiceTest, KeepsTheGpsFixAndTheMapPosition) {
    service->startLocationGPSUpdate();
    receiver.deliverLocation(plat::Location{kBeijing, plat::Date::now()});
    // standardCoor keeps the raw fix, while coor holds the fix converted for the map's coordinate
    // system.
    const plat::Coordinate2D onMap = plat::mapCoordinateFromWGS84(kBeijing);
    EXPECT_TRUE(service->standardCoor() == kBeijing);
    EXPECT_TRUE(service->coor() == onMap);
    // Under the default system, this point moves about +0.0014 in latitude and +0.0062 in
    // longitude.
    EXPECT_NEAR(service->coor().latitude - kBeijing.latitude, 0.0014, 0.0002);
    EXPECT_NEAR(service->coor().longitude - kBeijing.longitude, 0.0062, 0.0002);
    EXPECT_TRUE(service->checkValidCoor());

    plat::setMapCoordinateSystem(plat::MapCoordinateSystem::WGS84);
    service->startLocationGPSUpdate();
    receiver.deliverLocation(plat::Location{kBeijing, plat::Date::now()});
    EXPECT_TRUE(service->coor() == kBeijing);
    plat::setMapCoordinateSystem(plat::MapCoordinateSystem::GCJ02);
}

// A passenger at rest reports the same fix each cycle: every one is posted, and every one puts
// the map position back, also over one set from outside in between (the order rescue).
TEST_F(LocationServiceTest, ASameFixAgainStillPostsAndSetsTheMapPosition) {
    const plat::Coordinate2D onMap = plat::mapCoordinateFromWGS84(kBeijing);
    for (int cycle = 0; cycle < 3; ++cycle) {
        service->startLocationGPSUpdate();
        receiver.deliverLocation(plat::Location{kBeijing, plat::Date::now()});
        EXPECT_TRUE(service->coor() == onMap) << cycle;
        // Overwrites the map position between cycles, and the next fix must replace it even though
        // it is identical to the previous one.
        service->setCoor({30.0, 120.0});
    }
    EXPECT_EQ(names(), (std::vector<std::string>(3, kLocationSucced)));
}

TEST_F(LocationServiceTest, DutyCycleAsksEveryThreeSecondsAndStopsAtEachFix) {
    // Each request is answered 0.5 s after it goes out, so a tick at t yields a fix at t + 0.5.
    receiver.setFixDelay(0.5);
    receiver.setPosition(kBeijing);
    service->startAllLocationChange();
    EXPECT_TRUE(manager()->isUpdatingLocation()) << "the first request goes out at once";
    advance(0.5);
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_FALSE(manager()->isUpdatingLocation());
    // At 2.9 s no request is pending. The next one is due on the 3 s tick.
    advance(2.4);
    EXPECT_FALSE(manager()->isUpdatingLocation());
    advance(0.1);  // 3.0 s
    EXPECT_TRUE(manager()->isUpdatingLocation());
    advance(0.5);
    EXPECT_EQ(posted.size(), 2u);

    // The position follows a route, one fix per tick.
    receiver.playRoute({{1.0, {39.95, 116.30}}, {4.0, {39.96, 116.31}}});
    // The clock runs from 3.5 to 9.5 s, giving two ticks and two fixes. That brings the count to
    // 4, with the last fix at the second route point.
    advance(6.0);  // ticks at 6.0 and 9.0 s
    EXPECT_EQ(posted.size(), 4u);
    EXPECT_TRUE(service->standardCoor() == (plat::Coordinate2D{39.96, 116.31}));

    // In the background the ticks ask for nothing.
    TKGlobalSetting::sharedInstance()->setBackGroundRun(true);
    // The ticks at 12 and 15 s find the background flag set and do not start updates.
    advance(6.0);
    EXPECT_FALSE(manager()->isUpdatingLocation());
    EXPECT_EQ(posted.size(), 4u);
    TKGlobalSetting::sharedInstance()->setBackGroundRun(false);
    // The clock reaches 18.5 s: the tick at 18 s asks again, and its fix posts the fifth
    // notification.
    advance(3.0);
    EXPECT_EQ(posted.size(), 5u);
}

TEST_F(LocationServiceTest, RestartKeepsOneTimerAndOneStopEndsTheCycle) {
    // The shared state keeps timers of its own (reachability, address refresh).
    const auto pendingBefore = plat::RunLoop::main().pendingCount();
    // The first start creates a timer with a 3 s interval. A second start invalidates it and puts
    // a new valid timer in its place.
    service->startAllLocationChange();
    const plat::TimerPtr first = service->locateTimer();
    ASSERT_TRUE(first && first->isValid());
    EXPECT_EQ(first->interval(), 3.0);
    advance(1.0);
    service->startAllLocationChange();
    EXPECT_FALSE(first->isValid());
    ASSERT_TRUE(service->locateTimer()->isValid());

    service->stopAllLocationChange();
    EXPECT_FALSE(service->locateTimer()->isValid());
    EXPECT_FALSE(manager()->isUpdatingLocation());
    runUntilIdle();
    // After the stop and an idle run, the run loop holds no more work than before the cycle began,
    // so no timer or queued request survives.
    EXPECT_EQ(plat::RunLoop::main().pendingCount(), pendingBefore);
    receiver.setPosition(kBeijing);
    // Thirty seconds with a position available produce nothing, which shows the stop ended the
    // cycle.
    advance(30);
    EXPECT_TRUE(posted.empty());
}

TEST_F(LocationServiceTest, DeniedStaysUntilAnotherLocationErrorReplacesIt) {
    receiver.setPosition(kBeijing);
    receiver.setAuthorized(false);
    service->startAllLocationChange();
    runUntilIdle();
    // A denied request posts one failure whose object converts back to a location-domain error
    // with the denied code.
    ASSERT_EQ(names(), std::vector<std::string>{kLocationFailed});
    const auto error = plat::LocationError::fromValue(posted[0].object);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, plat::kLocationErrorDomain);
    EXPECT_EQ(error->code, plat::LocationErrorDenied);
    // A stored code of 1 makes locationServicesEnabled false even while the system flag is on.
    EXPECT_EQ(service->CLErrorCode(), 1);
    EXPECT_FALSE(service->locationServicesEnabled());
    EXPECT_FALSE(manager()->isUpdatingLocation());

    // The next tick asks again; the fix is taken but does not clear the refusal.
    receiver.setAuthorized(true);
    advance(3.0);
    EXPECT_EQ(names().back(), kLocationSucced);
    // A successful fix does not reset the stored code, so services still read as disabled.
    EXPECT_FALSE(service->locationServicesEnabled());

    // An error of another domain is announced and changes nothing.
    service->startLocationGPSUpdate();
    // A failure from another domain is still posted, with its object carrying the domain, but it
    // leaves CLErrorCode at 1.
    receiver.deliverError(plat::LocationError{"NetworkDomain", 0, "offline"});
    EXPECT_EQ(names().back(), kLocationFailed);
    EXPECT_EQ(posted.back().object["domain"], "NetworkDomain");
    EXPECT_EQ(service->CLErrorCode(), 1);

    service->startLocationGPSUpdate();
    // Only another location-domain error replaces the code. Unknown stores 0 and makes services
    // read as enabled again.
    receiver.deliverError(plat::LocationError{plat::kLocationErrorDomain, plat::LocationErrorUnknown, ""});
    EXPECT_EQ(service->CLErrorCode(), 0);
    EXPECT_TRUE(service->locationServicesEnabled());

    // With the code at 0, locationServicesEnabled still follows the simulator's services flag.
    receiver.setServicesEnabled(false);
    EXPECT_FALSE(service->locationServicesEnabled());
}

TEST_F(LocationServiceTest, HeadingReadingsWithTheSameAgeTest) {
    // When heading is unavailable, startHeadingUpdate does not start heading updates on the
    // manager.
    receiver.setHeadingAvailable(false);
    service->startHeadingUpdate();
    EXPECT_FALSE(manager()->isUpdatingHeading());

    receiver.setHeadingAvailable(true);
    service->startHeadingUpdate();
    ASSERT_TRUE(manager()->isUpdatingHeading());
    receiver.setHeading(plat::Heading{90, 92, 1, 2, 3, {}});
    // The current heading is reported at once. headingData stores its fields and one heading
    // notification is posted.
    EXPECT_EQ(names(), std::vector<std::string>{kHeadingChanged});
    EXPECT_EQ(service->headingData().trueHeading, 92);
    EXPECT_EQ(service->headingData().z, 3);

    // A reading stamped 10 s in the past is dropped: nothing is posted and headingData keeps
    // magnetic heading 90.
    receiver.deliverHeading(plat::Heading{180, 182, 0, 0, 0, plat::Date::now().addingSeconds(-10)});
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(service->headingData().magneticHeading, 90);

    service->stopHeadingUpdate();
    EXPECT_FALSE(manager()->isUpdatingHeading());
}

/*
 * Tests drive a LocationManager through the shared LocationSimulator, which sets position,
 * heading, permission and availability, or delivers readings and errors directly. A Recorder
 * delegate logs each callback as a line. The fixture creates one manager, resets the simulator and
 * hands the manager the recorder. Time moves only through advance() and runUntilIdle(), which is
 * how fix delays and routes play out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/LocationManager.h"
#include "platform/device/LocationSimulator.h"
#include "platform/foundation/Clock.h"
#include "support/PlatformTest.h"

using namespace plat;

namespace {

// Writes down every callback as "fix lat,lng @t (old lat,lng)", "error domain/code", "heading m".
class Recorder : public LocationManagerDelegate {
public:
    // Each callback appends one line; fixes keeps the whole locations for timestamp and coordinate
    // checks.
    std::vector<std::string> log;
    std::vector<Location> fixes;

    void didUpdateToLocation(LocationManager&, const Location& fix, const std::optional<Location>& old) override {
        fixes.push_back(fix);
        char buf[128];
        // Coordinates print to four decimals, so 39.91 prints as 39.9100.
        std::snprintf(buf, sizeof buf, "fix %.4f,%.4f", fix.coordinate.latitude, fix.coordinate.longitude);
        std::string line = buf;
        if (old) {
            std::snprintf(buf, sizeof buf, " (old %.4f,%.4f)", old->coordinate.latitude, old->coordinate.longitude);
            line += buf;
        }
        log.push_back(line);
    }
    void didFailWithError(LocationManager&, const LocationError& e) override {
        log.push_back("error " + e.domain + "/" + std::to_string(e.code));
    }
    void didUpdateHeading(LocationManager&, const Heading& h) override {
        char buf[64];
        // %g drops trailing zeros: 10 prints as "10" and 359.5 as "359.5".
        std::snprintf(buf, sizeof buf, "heading %g", h.magneticHeading);
        log.push_back(buf);
    }
};

class LocationManagerTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        receiver.reset();
        manager->setDelegate(recorder);
    }
    // The manager below is built with the fixture, before SetUp resets this simulator, yet it
    // still counts among its managers.
    LocationSimulator& receiver = LocationSimulator::shared();
    std::shared_ptr<LocationManager> manager = LocationManager::create();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    const Coordinate2D beijing{39.9087, 116.3975};
};

}  // namespace

TEST_F(LocationManagerTest, DefaultsAndSettings) {
    EXPECT_EQ(manager->desiredAccuracy(), kLocationAccuracyBest);
    EXPECT_EQ(manager->distanceFilter(), kLocationFilterNone);
    EXPECT_TRUE(manager->pausesLocationUpdatesAutomatically());
    manager->setDistanceFilter(2.0);
    manager->setHeadingFilter(1.0);
    manager->setPausesLocationUpdatesAutomatically(false);
    EXPECT_EQ(manager->distanceFilter(), 2.0);
    EXPECT_EQ(manager->headingFilter(), 1.0);
    EXPECT_FALSE(manager->pausesLocationUpdatesAutomatically());
    EXPECT_TRUE(LocationManager::locationServicesEnabled());
    EXPECT_TRUE(LocationManager::headingAvailable());
    // Creating the manager registers it with the simulator.
    ASSERT_EQ(receiver.managers().size(), 1u);
    EXPECT_EQ(receiver.managers()[0], manager);
}

TEST_F(LocationManagerTest, StartAnswersWithTheCurrentPositionAfterTheFixDelay) {
    receiver.setPosition(beijing);  // nobody listens yet
    receiver.setFixDelay(1.5);
    manager->startUpdatingLocation();
    EXPECT_TRUE(manager->isUpdatingLocation());
    EXPECT_TRUE(recorder->log.empty()) << "never inside the start call";
    // There is nothing at 1.4 s; the fix comes when 1.5 s have passed and is stamped with the
    // clock at delivery.
    advance(1.4);
    EXPECT_TRUE(recorder->log.empty());
    advance(0.1);
    ASSERT_EQ(recorder->log, (std::vector<std::string>{"fix 39.9087,116.3975"}));
    EXPECT_DOUBLE_EQ(recorder->fixes[0].timestamp.seconds, Clock::now());
    EXPECT_EQ(manager->location()->coordinate, beijing);

    // Moves reach the delegate while updates run, with the fix before as the old one.
    receiver.setPosition(Coordinate2D{39.91, 116.40});
    // A move while updates run is reported at once, without the fix delay.
    EXPECT_EQ(recorder->log.back(), "fix 39.9100,116.4000 (old 39.9087,116.3975)");

    // A stop drops the pending first fix and every later one.
    manager->stopUpdatingLocation();
    receiver.setPosition(beijing);
    manager->startUpdatingLocation();
    manager->stopUpdatingLocation();
    advance(5);
    // Only the first fix and the move are logged; the start that was stopped at once never
    // delivers.
    EXPECT_EQ(recorder->log.size(), 2u);
}

TEST_F(LocationManagerTest, DistanceFilterHoldsBackSmallMovesButNeverTheFirstFixAfterAStart) {
    manager->setDistanceFilter(2.0);
    receiver.setPosition(beijing);
    manager->startUpdatingLocation();
    runUntilIdle();
    ASSERT_EQ(recorder->fixes.size(), 1u);
    receiver.setPosition(Coordinate2D{beijing.latitude + 0.00001, beijing.longitude});  // about 1.1 m
    EXPECT_EQ(recorder->fixes.size(), 1u);
    receiver.setPosition(Coordinate2D{beijing.latitude + 0.00003, beijing.longitude});  // about 3.3 m
    // The 1.1 m move stays under the 2 m filter and is not reported; the 3.3 m one is.
    EXPECT_EQ(recorder->fixes.size(), 2u);

    // After a restart the same place is reported again.
    manager->stopUpdatingLocation();
    manager->startUpdatingLocation();
    runUntilIdle();
    // The first fix after a start ignores the filter, so the unchanged position is reported again.
    EXPECT_EQ(recorder->fixes.size(), 3u);
}

TEST_F(LocationManagerTest, RefusedOrSwitchedOffServicesAnswerEveryStartWithDenied) {
    receiver.setPosition(beijing);
    receiver.setAuthorized(false);
    manager->startUpdatingLocation();
    runUntilIdle();
    // A refusal comes as code 1 in the plat.location domain, the code the round-trip test gives
    // LocationErrorDenied.
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"error plat.location/1"}));

    receiver.setAuthorized(true);
    receiver.setServicesEnabled(false);
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    // Each start answers once, so getting the error again needs a stop and a new start.
    manager->stopUpdatingLocation();
    manager->startUpdatingLocation();
    runUntilIdle();
    EXPECT_EQ(recorder->log.back(), "error plat.location/1");
    EXPECT_EQ(recorder->log.size(), 2u);
}

TEST_F(LocationManagerTest, DeliveredReadingsAndErrorsReachOnlyRunningUpdates) {
    // A reading a minute old passes through with its own timestamp, not restamped.
    const Location stale{beijing, Date::fromSeconds(Clock::now() - 60)};
    receiver.deliverLocation(stale);
    receiver.deliverError(LocationError{});
    // Before a start, delivered readings and errors are dropped.
    EXPECT_TRUE(recorder->log.empty());

    manager->startUpdatingLocation();
    receiver.deliverLocation(stale);
    receiver.deliverError(LocationError{"other", 7, "x"});
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"fix 39.9087,116.3975", "error other/7"}));
    EXPECT_EQ(recorder->fixes[0].timestamp, stale.timestamp);
}

TEST_F(LocationManagerTest, HeadingUpdatesWithFilterAndAvailability) {
    manager->setHeadingFilter(1.0);
    receiver.setHeading(Heading{10, 12, 1, 2, 3, {}});
    manager->startUpdatingHeading();
    runUntilIdle();
    receiver.setHeading(Heading{10.5, 12.5, 0, 0, 0, {}});  // below the filter
    receiver.setHeading(Heading{359.5, 1, 0, 0, 0, {}});    // 10.5 degrees the short way round
    receiver.setHeading(Heading{0.2, 1, 0, 0, 0, {}});      // 0.7 degrees across north
    // Each change is measured from the last reported heading, so 0.2 is compared with 359.5, not
    // with 10, and stays under the filter.
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"heading 10", "heading 359.5"}));
    manager->stopUpdatingHeading();
    receiver.setHeading(Heading{90, 90, 0, 0, 0, {}});
    EXPECT_EQ(recorder->log.size(), 2u);

    receiver.setHeadingAvailable(false);
    EXPECT_FALSE(LocationManager::headingAvailable());
}

TEST_F(LocationManagerTest, RouteIsPlayedOnTheRunLoopClock) {
    manager->startUpdatingLocation();
    const double t0 = Clock::now();
    // Each stop is the time from now and a coordinate; the stop at 5 s has not come by 3 s.
    receiver.playRoute({{0, {39.90, 116.40}}, {2.5, {39.91, 116.41}}, {5, {39.92, 116.42}}});
    advance(3);
    ASSERT_EQ(recorder->fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder->fixes[1].timestamp.seconds - t0, 2.5);
    EXPECT_EQ(recorder->fixes[1].coordinate, (Coordinate2D{39.91, 116.41}));

    // A stopped route moves the device no further.
    receiver.stopRoute();
    advance(10);
    EXPECT_EQ(recorder->fixes.size(), 2u);
    // The device stays at the last stop reached.
    EXPECT_EQ(*receiver.position(), (Coordinate2D{39.91, 116.41}));
}

TEST_F(LocationManagerTest, DestroyedDelegateOrManagerGetsNothing) {
    receiver.setPosition(beijing);
    manager->startUpdatingLocation();
    recorder.reset();
    runUntilIdle();  // a fix for a delegate that is gone
    auto second = LocationManager::create();
    second->startUpdatingLocation();
    second.reset();
    runUntilIdle();
    // The destroyed manager is unregistered; only the fixture's manager remains.
    EXPECT_EQ(receiver.managers().size(), 1u);
}

TEST(LocationError, RoundTripsThroughANotificationObject) {
    const LocationError e{kLocationErrorDomain, LocationErrorDenied, "denied"};
    auto back = LocationError::fromValue(e.toValue());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->domain, e.domain);
    EXPECT_EQ(back->code, 1);
    EXPECT_EQ(back->description, "denied");
    EXPECT_FALSE(LocationError::fromValue(nullptr));
    // A value with only a domain, lacking the other fields, gives no error back.
    EXPECT_FALSE(LocationError::fromValue(Value{{"domain", "x"}}));
}

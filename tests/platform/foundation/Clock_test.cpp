/*
 * Checks the clock in two ways. In virtual mode, time moves only when the run loop or
 * Clock::advance moves it, and the monotonic clock never goes back when real time returns.
 * Clock::local and Clock::fromLocal must convert between Date and LocalTime across a
 * daylight-saving jump, with milliseconds kept and dates before 1970 allowed. Times that do not
 * exist or are out of range must be refused. Each test may change the zone, so SetUp keeps the TZ
 * value and TearDown restores it.
 */
#include "platform/foundation/Clock.h"

#include <cstdlib>

#include "platform/foundation/RunLoop.h"
#include "support/PlatformTest.h"

using plat::Clock;
using plat::Date;
using plat::LocalTime;

namespace {

class ClockTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    }
    void TearDown() override {
        Clock::setTimeZone(savedTz_);
        PlatformTest::TearDown();
    }

private:
    std::string savedTz_;
};

// Sets only the date and time fields; the others keep LocalTime's defaults.
LocalTime at(int y, int mo, int d, int h, int mi, int s) {
    LocalTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
    return t;
}

}  // namespace

TEST_F(ClockTest, VirtualTimeMovesOnlyWhenAdvanced) {
    Clock::useVirtual(1000.0);
    const double mono = Clock::monotonic();
    EXPECT_EQ(Clock::now(), 1000.0);
    EXPECT_EQ(Date::now().seconds, 1000.0);
    plat::RunLoop::main().advance(2.5);
    EXPECT_EQ(Clock::now(), 1002.5);
    EXPECT_NEAR(Clock::monotonic() - mono, 2.5, 1e-9);
    // 1002.5 seconds is 1002500 milliseconds.
    EXPECT_EQ(Date::now().milliseconds(), 1002500);

    // Leaving virtual time never moves the monotonic clock back.
    Clock::advance(1e6);
    const double ahead = Clock::monotonic();
    Clock::useReal();
    EXPECT_GE(Clock::monotonic(), ahead);
}

TEST_F(ClockTest, LocalTimeAcrossSpringForward) {
    Clock::setTimeZone("Europe/Berlin");
    Date d;
    // 2025-03-30: 02:00 CET jumps to 03:00 CEST.
    ASSERT_TRUE(Clock::fromLocal(at(2025, 3, 30, 1, 59, 59), d));
    LocalTime before = Clock::local(d);
    EXPECT_EQ(before.hour, 1);
    EXPECT_FALSE(before.dst);
    // CET is UTC+1, so the offset is 3600 seconds; CEST below is 7200.
    EXPECT_EQ(before.gmtOffset, 3600);
    // 30 March 2025 is a Sunday, so weekday counts from Sunday as 0.
    EXPECT_EQ(before.weekday, 0);

    LocalTime after = Clock::local(d.addingSeconds(1));
    EXPECT_EQ(after.hour, 3);
    EXPECT_EQ(after.minute, 0);
    EXPECT_TRUE(after.dst);
    EXPECT_EQ(after.gmtOffset, 7200);

    Date back;
    ASSERT_TRUE(Clock::fromLocal(after, back));
    // The round trip lands exactly one second after d, even though the clock face moved an hour.
    EXPECT_EQ(back.seconds, d.seconds + 1);

    // Times that do not exist are refused rather than shifted.
    EXPECT_FALSE(Clock::fromLocal(at(2025, 3, 30, 2, 30, 0), d));
    // 30 February, month 13 and hour 24 fail instead of rolling over into the next day, month or
    // year.
    EXPECT_FALSE(Clock::fromLocal(at(2025, 2, 30, 12, 0, 0), d));
    EXPECT_FALSE(Clock::fromLocal(at(2025, 13, 1, 12, 0, 0), d));
    EXPECT_FALSE(Clock::fromLocal(at(2025, 1, 1, 24, 0, 0), d));

    Clock::setTimeZone("America/New_York");
    ASSERT_TRUE(Clock::fromLocal(at(2025, 11, 2, 12, 0, 0), d));
    // At noon on 2 November New York has already fallen back, so the offset is EST, −5 hours.
    EXPECT_EQ(Clock::local(d).gmtOffset, -5 * 3600);
}

TEST_F(ClockTest, LocalTimeKeepsMilliseconds) {
    Clock::setTimeZone("UTC");
    // 1765000000 seconds is 2025-12-06 05:46:40 UTC; the .123 fraction becomes the milliseconds.
    LocalTime t = Clock::local(Date{1765000000.123});
    EXPECT_EQ(t.millisecond, 123);
    EXPECT_EQ(t.year, 2025);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 6);
    EXPECT_EQ(t.hour, 5);
    EXPECT_EQ(t.minute, 46);
    EXPECT_EQ(t.second, 40);

    Date d;
    t.millisecond = 500;
    ASSERT_TRUE(Clock::fromLocal(t, d));
    EXPECT_EQ(d.seconds, 1765000000.5);
    // Before 1970 works too.
    ASSERT_TRUE(Clock::fromLocal(at(1969, 12, 31, 23, 59, 59), d));
    // One second before the epoch gives −1.
    EXPECT_EQ(d.seconds, -1.0);
}

#pragma once
// Fixture for tests of local dates: a zone with summer time (Europe/Berlin) and a helper that
// turns local fields into a wall-clock date.
#include "platform/foundation/Clock.h"
#include "support/PlatformTest.h"

namespace tuka::test {

class LocalTimeTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        plat::Clock::setTimeZone("Europe/Berlin");
    }
    void TearDown() override {
        plat::Clock::setTimeZone("");
        PlatformTest::TearDown();
    }

    static plat::Date local(int y, int mo, int d, int h, int mi, int s) {
        plat::LocalTime t;
        t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
        plat::Date out;
        EXPECT_TRUE(plat::Clock::fromLocal(t, out)) << y << "-" << mo << "-" << d << " " << h;
        return out;
    }
};

}  // namespace tuka::test

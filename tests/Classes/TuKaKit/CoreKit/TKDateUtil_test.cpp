/*
 * Tests how TKDateUtil reads "YYYY-MM-DD HH:MM:SS" local times and what it derives from them
 * against a virtual clock. It checks the short texts, the Chinese day labels and the signed second
 * counts from now. The fixture's local() builds a local time, and setNow or Clock::useVirtual
 * fixes now before each check. The cases rely on the Berlin summer-time changes named in the
 * comments, so dates near 31 March and 27 October 2024 test skipped and repeated hours.
 */
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"

#include "platform/foundation/Clock.h"
#include "support/LocalTimeTest.h"

namespace {

using plat::Clock;
using plat::Date;

class TKDateUtilTest : public tuka::test::LocalTimeTest {
protected:
    // Pins now to a whole second of local time, so every label or difference is computed against a
    // fixed moment.
    static void setNow(int y, int mo, int d, int h, int mi, int s) {
        Clock::useVirtual(local(y, mo, d, h, mi, s).seconds);
    }
};

TEST_F(TKDateUtilTest, ReadsOnlyTheExactFormOfExistingLocalTimes) {
    EXPECT_EQ(TKDateUtil::dateFromDateTime("2013-09-05 08:03:07"), local(2013, 9, 5, 8, 3, 7));
    EXPECT_TRUE(TKDateUtil::dateFromDateTime("2012-02-29 23:59:59"));  // leap day
    EXPECT_TRUE(TKDateUtil::dateFromDateTime("2024-03-31 03:00:00"));  // just after the gap
    // Both 02:30 of the autumn night exist; one of them is taken.
    EXPECT_TRUE(TKDateUtil::dateFromDateTime("2024-10-27 02:30:00"));

    // Each bad text must fail in every reader. hourFromDateTime gives 0.0 and dateTimeCompare
    // gives 0, so for those two a failed parse looks the same as a time equal to now.
    for (const char* bad : {
             "", "2013-09-05", "2013-9-5 08:03:07", "2013-09-05 8:03:07", "2013-09-05T08:03:07",
             "2013-09-05 08:03", "2013-09-05 08:03:07 ", " 2013-09-05 08:03:07",
             "2013-09-05 08:03:07.5", "2013/09/05 08:03:07", "+013-09-05 08:03:07",
             "2013-02-30 10:00:00", "2013-02-29 10:00:00", "2013-04-31 10:00:00",
             "2013-00-10 10:00:00", "2013-13-01 10:00:00", "2013-09-00 10:00:00",
             "2013-09-05 24:00:00", "2013-09-05 08:60:00", "2013-09-05 08:03:60",
             "２０13-09-05 08:03:07",
             "2024-03-31 02:30:00",  // skipped by the spring-forward change in Berlin
         }) {
        EXPECT_FALSE(TKDateUtil::dateFromDateTime(bad)) << bad;
        EXPECT_FALSE(TKDateUtil::timeWithDateTime(bad)) << bad;
        EXPECT_FALSE(TKDateUtil::monthDateWithDateTime(bad)) << bad;
        EXPECT_EQ(TKDateUtil::hourFromDateTime(bad), 0.0) << bad;
        EXPECT_EQ(TKDateUtil::dateTimeCompare(bad), 0) << bad;
    }
}

TEST_F(TKDateUtilTest, ShortTexts) {
    EXPECT_EQ(TKDateUtil::timeWithDateTime("2013-09-05 08:03:07"), "08:03");
    EXPECT_EQ(TKDateUtil::monthDateWithDateTime("2013-09-05 08:03:07"), "9月5日");
    EXPECT_EQ(TKDateUtil::monthDateWithDateTime("2013-12-25 23:59:59"), "12月25日");

    // The 0.9 fraction shows currentDate drops the part of a second rather than rounding:
    // 08:03:07.9 prints as 07.
    Clock::useVirtual(local(2013, 9, 5, 8, 3, 7).seconds + 0.9);
    EXPECT_EQ(TKDateUtil::currentDate(), "2013-09-05 08:03:07");
}

TEST_F(TKDateUtilTest, DayLabelsAroundMidnight) {
    setNow(2013, 9, 5, 23, 59, 59);
    struct Case {
        const char* text;
        const char* label;
    } cases[] = {
        {"2013-09-05 00:00:00", "今天"},          {"2013-09-05 23:59:59", "今天"},
        {"2013-09-06 00:00:00", "明天"},          {"2013-09-07 23:59:59", "后天"},
        {"2013-09-04 12:00:00", "昨天"},          {"2013-09-08 00:00:00", "2013-09-08 00:00:00"},
        {"2013-09-03 10:00:00", "2013-09-03 10:00:00"}, {"2013-09-05", "2013-09-05"},
        {"", ""},                               {"2013-09-31 10:00:00", "2013-09-31 10:00:00"},
        {"yesterday at noon", "yesterday at noon"},
        {"2013-09-05 garbage", "今天"},  // only the first ten characters name the day
    };
    // A text that does not parse, or whose day is neither today nor within two days either side of
    // it, comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(TKDateUtil::dateCompare(c.text), c.label) << c.text;

    // One second on is 00:00:00 on 6 September, so every label shifts by a day.
    advance(1);  // midnight: yesterday's "today" is now "昨天"
    EXPECT_EQ(TKDateUtil::dateCompare("2013-09-06 00:00:00"), "今天");
    EXPECT_EQ(TKDateUtil::dateCompare("2013-09-05 23:59:59"), "昨天");
    EXPECT_EQ(TKDateUtil::dateCompare("2013-09-08 00:00:00"), "后天");
}

TEST_F(TKDateUtilTest, DayLabelsCountCalendarDaysAcrossSummerTimeChanges) {
    // 31 March 2024 has 23 hours in Berlin, 27 October 25.
    setNow(2024, 3, 31, 12, 0, 0);
    // Labels count calendar days, not 24-hour spans: midnight of 1 April is only 12 hours past
    // noon on the 23-hour day, yet is 明天.
    EXPECT_EQ(TKDateUtil::dateCompare("2024-04-01 00:00:00"), "明天");
    EXPECT_EQ(TKDateUtil::dateCompare("2024-03-30 23:59:59"), "昨天");
    setNow(2024, 3, 30, 0, 30, 0);
    EXPECT_EQ(TKDateUtil::dateCompare("2024-04-01 23:00:00"), "后天");
    setNow(2024, 10, 27, 23, 30, 0);
    EXPECT_EQ(TKDateUtil::dateCompare("2024-10-26 00:00:00"), "昨天");
    EXPECT_EQ(TKDateUtil::dateCompare("2024-10-28 00:00:00"), "明天");
}

TEST_F(TKDateUtilTest, SecondsToAndFromNow) {
    setNow(2013, 9, 5, 8, 3, 7);
    // A positive result means the text lies before now: 07:03:07 is 3600 s earlier.
    EXPECT_EQ(TKDateUtil::dateTimeCompare("2013-09-05 07:03:07"), 3600);
    EXPECT_EQ(TKDateUtil::dateTimeCompare("2013-09-05 10:03:07"), -7200);
    EXPECT_DOUBLE_EQ(TKDateUtil::hourFromDateTime("2013-09-05 10:03:07"), 7200.0);
    // The difference is in seconds with the sign reversed: 08:00:00 is 187 s before 08:03:07,
    // giving -187.0.
    EXPECT_DOUBLE_EQ(TKDateUtil::hourFromDateTime("2013-09-05 08:00:00"), -187.0);

    // Now is 08:03:07.75: differences of 0.75 s and 1.75 s truncate to 0 and 1.
    Clock::useVirtual(Clock::now() + 0.75);  // truncated toward zero
    EXPECT_EQ(TKDateUtil::dateTimeCompare("2013-09-05 08:03:07"), 0);
    EXPECT_EQ(TKDateUtil::dateTimeCompare("2013-09-05 08:03:06"), 1);

    // The hour skipped in spring does not count: 01:00 to 04:00 is two hours.
    setNow(2024, 3, 31, 4, 0, 0);
    // The wall clock shows three hours, but only 7200 s elapse because 02:00 to 03:00 does not
    // exist.
    EXPECT_EQ(TKDateUtil::dateTimeCompare("2024-03-31 01:00:00"), 7200);

    // Seconds beyond the 32-bit range are clamped, not wrapped.
    EXPECT_EQ(TKDateUtil::dateTimeCompare("0001-01-01 00:00:00"), INT32_MAX);
}

}  // namespace

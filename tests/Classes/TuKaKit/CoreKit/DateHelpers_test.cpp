/*
 * Checks the date helpers in the local time zone that LocalTimeTest sets up; the cases expect that
 * zone to switch to and from summer time. Calendar-day steps keep the clock time across a 23- or
 * 25-hour day. Minute, hour and second steps are plain intervals, so near a change the two kinds
 * of step give different clock times. It also checks day boundaries, rounding, day counts,
 * ordering and ICU-localized printing.
 */
#include "Classes/TuKaKit/CoreKit/DateHelpers.h"

#include <unicode/locid.h>

#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/Decomposition.h"
#include "platform/foundation/Clock.h"
#include "support/LocalTimeTest.h"

namespace {

using plat::Clock;
using plat::Date;

class DateHelpersTest : public tuka::test::LocalTimeTest {
protected:
    // Prints whole seconds and drops any fraction, so 0.999 s later still prints the same second.
    static std::string text(Date d) { return dateTimeStringYYYY_MM_DD_HH_MM_SS(d); }
};

TEST_F(DateHelpersTest, FieldsAndText) {
    const Date d = local(2013, 9, 5, 8, 3, 7);
    EXPECT_EQ(year(d), 2013);
    EXPECT_EQ(month(d), 9);
    EXPECT_EQ(day(d), 5);
    EXPECT_EQ(hour(d), 8);
    EXPECT_EQ(minute(d), 3);
    EXPECT_EQ(text(d), "2013-09-05 08:03:07");
    EXPECT_EQ(text(d.addingSeconds(0.999)), "2013-09-05 08:03:07");
}

TEST_F(DateHelpersTest, CalendarDaysKeepTheClockTimeAcrossSummerTime) {
    struct Case {
        Date from;
        int days;
        const char* expected;
    } cases[] = {
        {local(2013, 9, 5, 8, 3, 7), -30, "2013-08-06 08:03:07"},
        {local(2024, 3, 30, 10, 0, 0), 1, "2024-03-31 10:00:00"},   // a 23-hour day
        {local(2024, 4, 15, 0, 30, 0), -30, "2024-03-16 00:30:00"},
        {local(2024, 10, 26, 23, 0, 0), 1, "2024-10-27 23:00:00"},  // a 25-hour day
        {local(2024, 3, 1, 12, 0, 0), -1, "2024-02-29 12:00:00"},
        {local(2013, 12, 31, 12, 0, 0), 1, "2014-01-01 12:00:00"},
        // A clock time the change skips moves forward by the gap.
        {local(2024, 3, 30, 2, 30, 0), 1, "2024-03-31 03:30:00"},
    };
    // Adding calendar days keeps the clock time through 23- and 25-hour days and rolls over month
    // and year ends. A clock time that the change skips moves forward by the gap.
    for (const auto& c : cases) EXPECT_EQ(text(dateByAddingDays(c.from, c.days)), c.expected);

    const Date d = local(2024, 3, 30, 10, 0, 0);
    // Across the change, the next day comes 23 × 3600 s later, not 86400 s.
    EXPECT_EQ(nextDay(d).timeIntervalSince(d), 23 * 3600.0);
    EXPECT_EQ(text(prevWeek(nextWeek(d))), "2024-03-30 10:00:00");
    EXPECT_EQ(text(prevDay(d)), "2024-03-29 10:00:00");
    // Minutes and hours are plain seconds.
    const Date night = local(2024, 3, 31, 1, 30, 0);
    // Sixty minutes from 1:30 runs into the skipped hour, so the clock reads 3:30; ninety minutes
    // back reaches midnight.
    EXPECT_EQ(text(dateByAddingMinutes(night, 60)), "2024-03-31 03:30:00");
    EXPECT_EQ(text(dateByAddingMinutes(night, -90)), "2024-03-31 00:00:00");
    EXPECT_EQ(nextHour(night).timeIntervalSince(night), 3600.0);
    EXPECT_EQ(prevHour(night).timeIntervalSince(night), -3600.0);
    EXPECT_EQ(dateByAddingSeconds(night, -1).timeIntervalSince(night), -1.0);
}

TEST_F(DateHelpersTest, DayBoundariesAndRounding) {
    const Date d = local(2024, 3, 31, 10, 47, 33);
    EXPECT_EQ(text(beginOfDay(d)), "2024-03-31 00:00:00");
    EXPECT_EQ(text(middleOfDay(d)), "2024-03-31 12:00:00");
    EXPECT_EQ(text(endOfDay(d)), "2024-03-31 23:59:59");
    // On the 23-hour day, beginning to end spans 23 × 3600 - 1 s, because end of day is the last
    // whole second.
    EXPECT_EQ(endOfDay(d).timeIntervalSince(beginOfDay(d)), 23 * 3600.0 - 1);
    // 10:47:33 at a 15-minute step gives 10:45 with the seconds cleared; a step of 0 or 60 gives
    // the whole hour.
    EXPECT_EQ(text(dateRoundedToMinutes(d, 15)), "2024-03-31 10:45:00");
    EXPECT_EQ(text(dateRoundedToMinutes(d, 0)), "2024-03-31 10:00:00");
    EXPECT_EQ(text(dateRoundedToMinutes(d, 60)), "2024-03-31 10:00:00");
    // justTime and justHour keep only the clock time, placed on the epoch day.
    EXPECT_EQ(text(justTime(d)), "1970-01-01 10:47:00");
    EXPECT_EQ(text(justHour(d)), "1970-01-01 10:00:00");

    // Setting the virtual clock to d makes nowTime and dateWithHour work from that moment and day.
    Clock::useVirtual(d.seconds);
    EXPECT_EQ(text(nowTime()), "1970-01-01 10:47:00");
    EXPECT_EQ(text(dateWithHour(7, 5, 9)), "2024-03-31 07:05:09");
    // Hour 25 carries into 1:00 on the next day.
    EXPECT_EQ(text(dateWithHour(25, 0, 0)), "2024-04-01 01:00:00");
}

TEST_F(DateHelpersTest, DayCountsAndOrder) {
    const Date a = local(2024, 3, 30, 10, 0, 0);
    // daysSinceDate counts calendar days between matching clock times. The 23 real hours across
    // the change make a full day, one second less makes none, and an earlier first date gives a
    // negative count.
    EXPECT_EQ(daysSinceDate(local(2024, 3, 31, 10, 0, 0), a), 1);  // 23 hours, one calendar day
    EXPECT_EQ(daysSinceDate(local(2024, 3, 31, 9, 59, 59), a), 0);
    EXPECT_EQ(daysSinceDate(a, local(2024, 4, 2, 10, 0, 0)), -3);
    // daysSinceDateFast behaves as the ceiling of the interval over 86400 s: 1 s and 86400 s give
    // 1, and 86401 s gives 2. A difference too large for int32 gives INT32_MIN.
    EXPECT_EQ(daysSinceDateFast(a.addingSeconds(1), a), 1);
    EXPECT_EQ(daysSinceDateFast(a.addingSeconds(86400), a), 1);
    EXPECT_EQ(daysSinceDateFast(a.addingSeconds(86401), a), 2);
    EXPECT_EQ(daysSinceDateFast(a, a.addingSeconds(1e15)), INT32_MIN);

    // Both comparisons count equal dates as true.
    EXPECT_TRUE(isEarlier(a, a));
    EXPECT_TRUE(isLater(a, a));
    EXPECT_TRUE(isEarlier(a, a.addingSeconds(1)));
    EXPECT_FALSE(isLater(a, a.addingSeconds(1)));

    EXPECT_TRUE(isWeekend(local(2024, 3, 30, 12, 0, 0)));   // Saturday
    EXPECT_TRUE(isWeekend(local(2024, 3, 31, 12, 0, 0)));   // Sunday
    EXPECT_FALSE(isWeekend(local(2024, 4, 1, 0, 0, 0)));    // Monday
}

TEST_F(DateHelpersTest, PrintsInTheDevicesLanguage) {
    UErrorCode status = U_ZERO_ERROR;
    // Sets the ICU default locale to Simplified Chinese so the printers follow it. The long and
    // short forms are only searched for the year and the 24-hour time.
    icu::Locale::setDefault(icu::Locale("zh_CN"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    const Date d = local(2013, 9, 5, 20, 3, 7);
    EXPECT_EQ(dateString(d), "2013年9月5日");
    EXPECT_EQ(weekdayString(d), "星期四");
    EXPECT_EQ(shortWeekdayString(d), "周四");
    EXPECT_NE(longDateTimeString(d).find("2013"), std::string::npos);
    EXPECT_NE(shortTimeString(d).find("20:03"), std::string::npos);
}

}  // namespace

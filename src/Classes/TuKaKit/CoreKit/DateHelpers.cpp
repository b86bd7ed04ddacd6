/*
 * Calendar steps and clock-time anchors built on local time. Most helpers split a date into local
 * fields with Clock::local, rebuild a naive seconds count from the fields, and turn it back into a
 * date with dateFromNaive. A time of day alone is anchored on 1 January 1970, so two such values
 * compare by clock time only. Fixed-length steps (hours, minutes, seconds) add seconds directly
 * and ignore the calendar.
 */
#include "Classes/TuKaKit/CoreKit/DateHelpers.h"

#include <cmath>

#include "platform/foundation/Calendar.h"

namespace {

using plat::Clock;
using plat::Date;
using plat::LocalTime;

// Seconds in a day of 24 hours; both day counts divide by it.
constexpr double kDay = 86400.0;

using plat::calendar::clampToInt32;
using plat::calendar::dateFromNaive;

double naiveOf(int year, int month, int day, std::int64_t secondsOfDay) {
    return plat::calendar::naiveSeconds(year, month, day, secondsOfDay);
}

double naiveOf(Date date) { return plat::calendar::naiveSeconds(date); }

// Keeps the local year, month and day and replaces the time of day: 12:00:00 is 43200 seconds into
// that day.
Date atTimeOfDay(Date date, int hour, int minute, int second) {
    const LocalTime t = Clock::local(date);
    return dateFromNaive(naiveOf(t.year, t.month, t.day, hour * 3600 + minute * 60 + second));
}

Date onFirstOfJanuary1970(int hour, int minute) {
    return dateFromNaive(naiveOf(1970, 1, 1, hour * 3600 + minute * 60));
}

}  // namespace

Date nextHour(Date date) { return date.addingSeconds(3600); }
Date prevHour(Date date) { return date.addingSeconds(-3600); }

Date dateByAddingDays(Date date, std::int32_t days) { return plat::calendar::addingDays(date, days); }

Date dateByAddingMinutes(Date date, std::int32_t minutes) {
    // Multiplied in double, so a minute count near the int32 limit cannot overflow, as minutes *
    // 60 in int32 could.
    return date.addingSeconds(double(minutes) * 60.0);
}

Date dateByAddingSeconds(Date date, std::int32_t seconds) { return date.addingSeconds(seconds); }

Date prevDay(Date date) { return dateByAddingDays(date, -1); }
Date nextDay(Date date) { return dateByAddingDays(date, 1); }
Date prevWeek(Date date) { return dateByAddingDays(date, -7); }
Date nextWeek(Date date) { return dateByAddingDays(date, 7); }

// Only hour and minute are copied, so the seconds of the date are dropped.
Date justTime(Date date) {
    const LocalTime t = Clock::local(date);
    return onFirstOfJanuary1970(t.hour, t.minute);
}

Date justHour(Date date) { return onFirstOfJanuary1970(Clock::local(date).hour, 0); }

Date nowTime() { return justTime(Date::now()); }

Date beginOfDay(Date date) { return atTimeOfDay(date, 0, 0, 0); }
Date middleOfDay(Date date) { return atTimeOfDay(date, 12, 0, 0); }
Date endOfDay(Date date) { return atTimeOfDay(date, 23, 59, 59); }

Date dateRoundedToMinutes(Date date, std::uint32_t step) {
    const LocalTime t = Clock::local(date);
    // A step of 0 would be a modulo by zero. Minute 47 with step 15 gives 47 - 2 = 45; a step past
    // 59, such as 100, gives 47 - 47 = 0.
    const int minute = step == 0 ? 0 : t.minute - int(std::uint32_t(t.minute) % step);
    return atTimeOfDay(date, t.hour, minute, 0);
}

Date dateWithHour(std::uint32_t hour, std::uint32_t minutes, std::uint32_t seconds) {
    const LocalTime t = Clock::local(Date::now());
    // Added to local midnight in double, so values past their range run on into later days: hour
    // 25 is 90000 s past midnight.
    const double secondsOfDay = double(hour) * 3600.0 + double(minutes) * 60.0 + double(seconds);
    return dateFromNaive(naiveOf(t.year, t.month, t.day, 0) + secondsOfDay);
}

std::int32_t daysSinceDate(Date date, Date other) {
    // Truncated toward zero: 36 hours apart gives 1, and -36 hours gives -1.
    return clampToInt32(std::trunc((naiveOf(date) - naiveOf(other)) / kDay));
}

std::int32_t daysSinceDateFast(Date date, Date other) {
    // Rounded up: 1 second later gives 1, exactly 86400 s gives 1, and -1.5 days gives -1.
    return clampToInt32(std::ceil(date.timeIntervalSince(other) / kDay));
}

bool isWeekend(Date date) {
    // Weekdays 0 and 6 are taken as Sunday and Saturday.
    const int weekday = Clock::local(date).weekday;
    return weekday == 0 || weekday == 6;
}

// Equal dates count as both earlier and later.
bool isEarlier(Date date, Date other) { return date.seconds <= other.seconds; }
bool isLater(Date date, Date other) { return date.seconds >= other.seconds; }

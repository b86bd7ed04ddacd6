#pragma once
// Calendar arithmetic on dates, in the current calendar and time zone. Calendar-day steps keep
// the clock time across summer-time changes; a clock time that a change skips moves forward by
// the length of the gap (02:30 on a spring-forward night of one hour reads as 03:30).
#include <cstdint>

#include "platform/foundation/Clock.h"

plat::Date nextHour(plat::Date date);  // 3600 s later
plat::Date prevHour(plat::Date date);  // 3600 s earlier

// The same clock time the given number of calendar days later (negative: earlier).
plat::Date dateByAddingDays(plat::Date date, std::int32_t days);
plat::Date dateByAddingMinutes(plat::Date date, std::int32_t minutes);  // minutes * 60 s
plat::Date dateByAddingSeconds(plat::Date date, std::int32_t seconds);

plat::Date prevDay(plat::Date date);
plat::Date nextDay(plat::Date date);
plat::Date prevWeek(plat::Date date);
plat::Date nextWeek(plat::Date date);

plat::Date justTime(plat::Date date);  // its hour and minute on 1 January 1970
plat::Date justHour(plat::Date date);  // its hour at minute 0 on 1 January 1970
plat::Date nowTime();                  // justTime of now

plat::Date beginOfDay(plat::Date date);   // 00:00:00
plat::Date middleOfDay(plat::Date date);  // 12:00:00
plat::Date endOfDay(plat::Date date);     // 23:59:59

// The minute rounded down to a multiple of step (minute 0 for a step of 0), seconds dropped.
plat::Date dateRoundedToMinutes(plat::Date date, std::uint32_t step);
// Today at that time; values past their range carry over (hour 25 is 01:00 tomorrow).
plat::Date dateWithHour(std::uint32_t hour, std::uint32_t minutes, std::uint32_t seconds);

// Whole calendar days from other to date (a part day does not count).
std::int32_t daysSinceDate(plat::Date date, plat::Date other);
// The seconds from other to date divided by 86400, rounded up.
std::int32_t daysSinceDateFast(plat::Date date, plat::Date other);

bool isWeekend(plat::Date date);                // Saturday or Sunday
bool isEarlier(plat::Date date, plat::Date other);  // date <= other
bool isLater(plat::Date date, plat::Date other);    // date >= other

#pragma once
// Proleptic Gregorian day arithmetic, for everything that counts or steps calendar days. Pure
// arithmetic (no locks, no allocation), so the crash path may use it too.
#include <cstdint>

#include "platform/foundation/Clock.h"

namespace plat::calendar {

struct CivilDay {
    std::int64_t year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
};

// Days since 1970-01-01 of a date, and back.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
CivilDay civilFromDays(std::int64_t days);

// The same clock time the given number of calendar days later (negative: earlier), in the
// current time zone. Steps keep the clock time across summer-time changes; a clock time that a
// change skips moves forward by the length of the gap (02:30 on a spring-forward night of one
// hour reads as 03:30).
Date addingDays(Date date, std::int64_t days);

// "Naive" seconds: the local clock reading counted as if it were UTC. Calendar arithmetic is
// plain addition on these; dateFromNaive finds the moment again with the rule of addingDays.
double naiveSeconds(Date date);
double naiveSeconds(std::int64_t year, int month, int day, std::int64_t secondsOfDay);
Date dateFromNaive(double naive);

// The value truncated towards zero, held to the int32 range; NaN is 0.
std::int32_t clampToInt32(double value);

}  // namespace plat::calendar

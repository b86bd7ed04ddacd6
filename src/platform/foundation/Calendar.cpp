/*
 * Converts between civil dates and day counts since 1970-01-01 in pure integer arithmetic. It
 * steps local clock times through "naive" seconds: the local reading counted as if it were UTC, on
 * which calendar steps are plain addition. dateFromNaive turns such a reading back into a moment
 * through Clock and handles clock times that a summer-time change skips.
 */
#include "platform/foundation/Calendar.h"

#include <cmath>
#include <limits>

namespace plat::calendar {

namespace {
constexpr double kDay = 86400.0;
}  // namespace

// Counts years from March so that the leap day ends the year, in 400-year eras of 146097 days,
// then shifts by 719468 to the 1970 epoch. For 1970-01-01: y=1969, era=4, yoe=369, doy=306,
// doe=135080, and 4·146097+135080−719468 = 0.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. For 0: doe=135080, yoe=369, doy=306, mp=10, which gives day 1 and
// month 1, and year 369+1600+1 = 1970.
CivilDay civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilDay out;
    out.day = int(doy - (153 * mp + 2) / 5 + 1);
    out.month = int(mp < 10 ? mp + 3 : mp - 9);
    out.year = yoe + era * 400 + (out.month <= 2);
    return out;
}

double naiveSeconds(std::int64_t year, int month, int day, std::int64_t secondsOfDay) {
    return double(daysFromCivil(year, month, day)) * kDay + double(secondsOfDay);
}

double naiveSeconds(Date date) {
    const LocalTime t = Clock::local(date);
    // LocalTime carries whole seconds, so the fraction is taken off here and added back
    // afterwards.
    const double fraction = date.seconds - std::floor(date.seconds);
    return naiveSeconds(t.year, t.month, t.day, t.hour * 3600 + t.minute * 60 + t.second) + fraction;
}

Date dateFromNaive(double naive) {
    const double whole = std::floor(naive);
    const auto w = static_cast<std::int64_t>(whole);
    std::int64_t days = w / 86400;
    std::int64_t rest = w % 86400;
    // C++ division truncates toward zero, so negatives are moved down a day: −1 gives days 0 and
    // rest −1, which becomes days −1 and rest 86399 (23:59:59 on 1969-12-31).
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const CivilDay civil = civilFromDays(days);
    LocalTime t;
    t.year = int(civil.year);
    t.month = civil.month;
    t.day = civil.day;
    t.hour = int(rest / 3600);
    t.minute = int(rest / 60 % 60);
    t.second = int(rest % 60);
    Date out;
    if (!Clock::fromLocal(t, out)) {
        // A clock time skipped by a summer-time change: read it with the offset in force
        // before the change, which lands as far after the change as it lay inside the gap.
        const long before = Clock::local(Date{whole - kDay}).gmtOffset;
        out = Date{whole - double(before)};
    }
    return Date{out.seconds + (naive - whole)};
}

Date addingDays(Date date, std::int64_t days) {
    return dateFromNaive(naiveSeconds(date) + double(days) * kDay);
}

// Truncates toward zero: 3e9 gives INT32_MAX and −2.7 gives −2.
std::int32_t clampToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (v <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace plat::calendar

#include "Classes/TuKaKit/CoreKit/DateHelpers.h"

#include <cmath>
#include <limits>

namespace {

using plat::Clock;
using plat::Date;
using plat::LocalTime;

constexpr double kDay = 86400.0;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, LocalTime& t) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    t.day = int(doy - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = int(yoe + era * 400 + (t.month <= 2));
}

// "Naive" seconds: the local clock reading counted as if it were UTC. Calendar arithmetic is
// plain addition on these; only the way back to a moment needs the zone.
double naiveOf(int year, int month, int day, std::int64_t secondsOfDay) {
    return double(daysFromCivil(year, month, day)) * kDay + double(secondsOfDay);
}

double naiveOf(Date date) {
    const LocalTime t = Clock::local(date);
    const double fraction = date.seconds - std::floor(date.seconds);
    return naiveOf(t.year, t.month, t.day, t.hour * 3600 + t.minute * 60 + t.second) + fraction;
}

Date dateFromNaive(double naive) {
    const double whole = std::floor(naive);
    const auto w = static_cast<std::int64_t>(whole);
    std::int64_t days = w / 86400;
    std::int64_t rest = w % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    LocalTime t;
    civilFromDays(days, t);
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

std::int32_t clampToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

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

Date dateByAddingDays(Date date, std::int32_t days) {
    return dateFromNaive(naiveOf(date) + double(days) * kDay);
}

Date dateByAddingMinutes(Date date, std::int32_t minutes) {
    return date.addingSeconds(double(minutes) * 60.0);
}

Date dateByAddingSeconds(Date date, std::int32_t seconds) { return date.addingSeconds(seconds); }

Date prevDay(Date date) { return dateByAddingDays(date, -1); }
Date nextDay(Date date) { return dateByAddingDays(date, 1); }
Date prevWeek(Date date) { return dateByAddingDays(date, -7); }
Date nextWeek(Date date) { return dateByAddingDays(date, 7); }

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
    const int minute = step == 0 ? 0 : t.minute - int(std::uint32_t(t.minute) % step);
    return atTimeOfDay(date, t.hour, minute, 0);
}

Date dateWithHour(std::uint32_t hour, std::uint32_t minutes, std::uint32_t seconds) {
    const LocalTime t = Clock::local(Date::now());
    const double secondsOfDay = double(hour) * 3600.0 + double(minutes) * 60.0 + double(seconds);
    return dateFromNaive(naiveOf(t.year, t.month, t.day, 0) + secondsOfDay);
}

std::int32_t daysSinceDate(Date date, Date other) {
    return clampToInt32(std::trunc((naiveOf(date) - naiveOf(other)) / kDay));
}

std::int32_t daysSinceDateFast(Date date, Date other) {
    return clampToInt32(std::ceil(date.timeIntervalSince(other) / kDay));
}

bool isWeekend(Date date) {
    const int weekday = Clock::local(date).weekday;
    return weekday == 0 || weekday == 6;
}

bool isEarlier(Date date, Date other) { return date.seconds <= other.seconds; }
bool isLater(Date date, Date other) { return date.seconds >= other.seconds; }

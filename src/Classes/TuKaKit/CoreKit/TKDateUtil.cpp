/*
 * Parses "yyyy-MM-dd HH:mm:ss" with a hand-written digit reader and range checks, turns the local
 * fields into a date with Clock::fromLocal, and builds labels from the result. dateCompare reads
 * only the first ten characters and compares calendar day numbers from daysFromCivil, so its time
 * part is never checked. A failed parse comes out as nullopt, 0 or the input text itself,
 * depending on the function.
 */
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "platform/foundation/Calendar.h"

namespace {

using plat::Clock;
using plat::Date;
using plat::LocalTime;

// Reads exactly `digits` ASCII digits at pos.
bool readNumber(std::string_view text, std::size_t pos, std::size_t digits, int& out) {
    // Checked before any index, so a short text fails rather than reading past its end.
    if (pos + digits > text.size()) return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + digits; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        // At most four digits are read (9999), so value fits in int.
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; readDay tests the month before calling, and && stops it from reaching
    // here with a bad index.
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// "yyyy-MM-dd" as the first ten characters of text.
bool readDay(std::string_view text, LocalTime& t) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
    if (!readNumber(text, 0, 4, t.year) || !readNumber(text, 5, 2, t.month) ||
        !readNumber(text, 8, 2, t.day))
        return false;
    // A day the month lacks fails: 2023-02-29 is rejected, 2024-02-29 is accepted.
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month);
}

// The whole text as "yyyy-MM-dd HH:mm:ss".
bool readDateTime(std::string_view text, LocalTime& t) {
    // The exact length of 19 rules out trailing text; readDay has already checked the first ten
    // characters.
    if (text.size() != 19 || !readDay(text, t) || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return false;
    if (!readNumber(text, 11, 2, t.hour) || !readNumber(text, 14, 2, t.minute) ||
        !readNumber(text, 17, 2, t.second))
        return false;
    // Only digits are read, so no field can be negative; hour 24 or second 60 fails.
    return t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

}  // namespace

std::optional<Date> TKDateUtil::dateFromDateTime(std::string_view dateTime) {
    LocalTime t;
    Date out;
    if (!readDateTime(dateTime, t) || !Clock::fromLocal(t, out)) return std::nullopt;
    return out;
}

double TKDateUtil::hourFromDateTime(std::string_view dateTime) {
    const auto date = dateFromDateTime(dateTime);
    // Positive when the date-time is still ahead.
    return date ? date->timeIntervalSince(Date::now()) : 0.0;
}

std::optional<std::string> TKDateUtil::timeWithDateTime(std::string_view dateTime) {
    const auto date = dateFromDateTime(dateTime);
    if (!date) return std::nullopt;
    const LocalTime t = Clock::local(*date);
    char text[16];
    // "HH:mm" needs 6 bytes with the terminator.
    std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
    return std::string(text);
}

std::optional<std::string> TKDateUtil::monthDateWithDateTime(std::string_view dateTime) {
    const auto date = dateFromDateTime(dateTime);
    if (!date) return std::nullopt;
    const LocalTime t = Clock::local(*date);
    // No leading zeros: 7 March gives "3月7日".
    return std::to_string(t.month) + "月" + std::to_string(t.day) + "日";
}

std::string TKDateUtil::dateCompare(std::string_view dateTime) {
    LocalTime given;
    // At least 11 characters are needed, so "2024-05-01" alone is returned unchanged.
    if (dateTime.size() < 11 || !readDay(dateTime, given)) return std::string(dateTime);
    const LocalTime today = Clock::local(Date::now());
    // Today minus the given day, so tomorrow is -1 and yesterday is 1.
    const std::int64_t daysAgo = plat::calendar::daysFromCivil(today.year, today.month, today.day) -
                                 plat::calendar::daysFromCivil(given.year, given.month, given.day);
    switch (daysAgo) {
        case 0: return "今天";
        case -1: return "明天";
        case -2: return "后天";
        case 1: return "昨天";
        default: return std::string(dateTime);
    }
}

std::int32_t TKDateUtil::dateTimeCompare(std::string_view dateTime) {
    if (dateTime.size() < 11) return 0;
    const auto date = dateFromDateTime(dateTime);
    // Now minus the date, in seconds, clamped into int32.
    return date ? plat::calendar::clampToInt32(Date::now().timeIntervalSince(*date)) : 0;
}

std::string TKDateUtil::currentDate() { return dateTimeStringYYYY_MM_DD_HH_MM_SS(Date::now()); }

std::string TKDateUtil::dayAndTime(std::string_view dateTime) {
    // A text with a valid day but no valid time still gets the day word and a trailing space, such
    // as "昨天 ".
    return dateCompare(dateTime) + " " + timeWithDateTime(dateTime).value_or("");
}

/*
 * Each text is made with ICU from one of three sources: a fixed pattern, a skeleton that the
 * default locale turns into its best pattern, or the locale's short time style. Every formatter is
 * created per call and given a fixed-offset zone taken from the C library's offset at that date. A
 * formatter or pattern that cannot be created gives an empty string. Whether the clock is 24-hour
 * is decided once per process and picks between skeletons with H or with h plus a. The plain
 * "yyyy-MM-dd HH:mm:ss" text skips ICU and prints the local fields.
 */
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"

#include <cstdio>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

namespace {

using plat::Clock;
using plat::Date;

// ICU's UDate counts milliseconds since 1970.
UDate icuDate(Date date) { return date.seconds * 1000.0; }

// The zone's offset at that moment, as the C library sees it, so that these texts always agree
// with every other local time of the process (the patterns print no zone name).
icu::TimeZone* zoneAt(Date date) {
    // gmtOffset is in seconds and ICU wants milliseconds. The zone is returned raw, and the caller
    // hands it to adoptTimeZone, which takes ownership.
    return new icu::SimpleTimeZone(int32_t(Clock::local(date).gmtOffset * 1000), "Local");
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string formatPattern(Date date, const icu::UnicodeString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(pattern, icu::Locale::getDefault(), status);
    // A pattern ICU rejects gives an empty string.
    if (U_FAILURE(status)) return {};
    formatter.adoptTimeZone(zoneAt(date));
    icu::UnicodeString out;
    formatter.format(icuDate(date), out);
    return utf8(out);
}

// The locale's own arrangement of the fields of a template such as "yyyyMMMd".
std::string formatTemplate(Date date, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status)) return {};
    return formatPattern(date, pattern);
}

std::string formatShortTime(Date date) {
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
    // When ICU cannot make the style, the result is an empty string.
    if (!formatter) return {};
    formatter->adoptTimeZone(zoneAt(date));
    icu::UnicodeString out;
    formatter->format(icuDate(date), out);
    return utf8(out);
}

// The short time style of now shows neither the AM nor the PM symbol.
bool uses24HourClock() {
    // A function-local static is worked out on the first call only, so a later change of locale is
    // not seen.
    static const bool answer = [] {
        const icu::UnicodeString shown = icu::UnicodeString::fromUTF8(formatShortTime(Date::now()));
        UErrorCode status = U_ZERO_ERROR;
        icu::DateFormatSymbols symbols(icu::Locale::getDefault(), status);
        // When the symbols cannot be loaded, the answer is 24-hour.
        if (U_FAILURE(status)) return true;
        int32_t count = 0;
        const icu::UnicodeString* amPm = symbols.getAmPmStrings(count);
        for (int32_t i = 0; i < count; ++i) {
            // Empty symbols are skipped, since they cannot show in the text.
            if (!amPm[i].isEmpty() && shown.indexOf(amPm[i]) >= 0) return false;
        }
        return true;
    }();
    return answer;
}

}  // namespace

std::string shortTimeString(Date date) { return formatShortTime(date); }

std::string dateString(Date date) { return formatTemplate(date, "yyyyMMMd"); }

std::string weekdayString(Date date) { return formatPattern(date, "cccc"); }

std::string shortWeekdayString(Date date) { return formatPattern(date, "ccc"); }

std::string dateTimeStringYYMMMddHm(Date date) {
    // The uppercase-H skeleton is used for 24-hour, and h plus a (the AM/PM field) for 12-hour.
    return formatTemplate(date, uses24HourClock() ? "yyMMMddHm" : "yyMMMddhma");
}

std::string dateTimeStringYYYY_MM_DDHm(Date date) {
    return formatTemplate(date, uses24HourClock() ? "yyyyMMMddHm" : "yyyyMMMddhma");
}

std::string dateTimeStringYYYY_MM_DD_HH_MM_SS(Date date) {
    const plat::LocalTime t = Clock::local(date);
    char text[64];
    // The fields are zero-padded; 64 bytes leave room even for wide numbers.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string longDateTimeString(Date date) {
    return formatTemplate(date, uses24HourClock() ? "EEyyyyMdHm" : "EEyyyyMdhm");
}

#pragma once
// Every time read of the process goes through Clock. Tests switch the whole process to a virtual
// clock and move it forward through RunLoop::advance, so timers fire deterministically.
#include <cstdint>
#include <string>

namespace plat {

// A point in wall time: seconds since 1970-01-01 00:00:00 UTC (with fractions).
struct Date {
    double seconds = 0;

    static Date now();
    static Date fromSeconds(double s) { return Date{s}; }
    Date addingSeconds(double s) const { return Date{seconds + s}; }
    double timeIntervalSince(Date other) const { return seconds - other.seconds; }
    std::int64_t milliseconds() const;  // seconds * 1000, truncated

    auto operator<=>(const Date&) const = default;
};

// Broken-down local time (the zone comes from the environment, TZ).
struct LocalTime {
    int year = 1970, month = 1, day = 1;  // month 1-12
    int hour = 0, minute = 0, second = 0;
    int weekday = 0;                      // 0 Sunday .. 6 Saturday
    int millisecond = 0;
    long gmtOffset = 0;                   // seconds east of UTC
    bool dst = false;
};

class Clock {
public:
    static double now();        // wall seconds since 1970, millisecond resolution or better
    static double monotonic();  // seconds from an arbitrary start; never goes back

    // Virtual time: from this call on, now() and monotonic() move only by advance().
    static void useVirtual(double wallStart = 1765000000.0);
    static void useReal();
    static bool isVirtual();
    // Moves virtual time; RunLoop::advance uses this while it fires what is due.
    static void advance(double seconds);
    // The same in whole nanoseconds, which the run loop uses so that due times add up exactly.
    static std::int64_t monotonicNanos();
    static void advanceNanos(std::int64_t nanos);

    // Local time of the environment's zone.
    static LocalTime local(Date d);
    // Inverse of local(): wall seconds for a local date-time; nullopt-like failure gives false.
    static bool fromLocal(const LocalTime& t, Date& out);
    // Sets TZ for the process and re-reads it (tests).
    static void setTimeZone(const std::string& tz);
};

}  // namespace plat

#include "platform/foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace plat {

namespace {

std::atomic<bool> gVirtual{false};
std::atomic<std::int64_t> gVirtualWallNs{0};
std::atomic<std::int64_t> gVirtualMonoNs{0};
// Added to the real monotonic reading after leaving virtual time, so it never goes back.
std::atomic<std::int64_t> gRealMonoOffsetNs{0};

std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t systemNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t toNanos(double seconds) { return std::llround(seconds * 1e9); }

}  // namespace

Date Date::now() { return Date{Clock::now()}; }

std::int64_t Date::milliseconds() const { return static_cast<std::int64_t>(seconds * 1000.0); }

double Clock::now() {
    const std::int64_t ns = gVirtual.load() ? gVirtualWallNs.load() : systemNs();
    return double(ns) / 1e9;
}

double Clock::monotonic() { return double(monotonicNanos()) / 1e9; }

std::int64_t Clock::monotonicNanos() {
    if (gVirtual.load()) return gVirtualMonoNs.load();
    return steadyNs() + gRealMonoOffsetNs.load();
}

void Clock::useVirtual(double wallStart) {
    gVirtualMonoNs.store(monotonicNanos());
    gVirtualWallNs.store(toNanos(wallStart));
    gVirtual.store(true);
}

void Clock::useReal() {
    if (!gVirtual.load()) return;
    const std::int64_t behind = gVirtualMonoNs.load() - steadyNs();
    if (behind > gRealMonoOffsetNs.load()) gRealMonoOffsetNs.store(behind);
    gVirtual.store(false);
}

bool Clock::isVirtual() { return gVirtual.load(); }

void Clock::advance(double seconds) { advanceNanos(toNanos(seconds)); }

void Clock::advanceNanos(std::int64_t nanos) {
    if (!gVirtual.load() || nanos <= 0) return;
    gVirtualMonoNs.fetch_add(nanos);
    gVirtualWallNs.fetch_add(nanos);
}

LocalTime Clock::local(Date d) {
    LocalTime out;
    if (!std::isfinite(d.seconds)) return out;
    const double whole = std::floor(d.seconds);
    // Half a microsecond of slack: x.123 is stored as x.12299990..., and should read 123 ms.
    int ms = static_cast<int>(std::floor((d.seconds - whole) * 1000.0 + 5e-4));
    if (ms > 999) ms = 999;
    const auto t = static_cast<std::time_t>(whole);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    out.millisecond = ms;
    out.gmtOffset = tm.tm_gmtoff;
    out.dst = tm.tm_isdst > 0;
    return out;
}

bool Clock::fromLocal(const LocalTime& t, Date& out) {
    if (t.month < 1 || t.month > 12 || t.millisecond < 0 || t.millisecond > 999) return false;
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    const std::time_t r = std::mktime(&tm);
    if (r == std::time_t(-1)) {
        // -1 is also a valid instant (one second before 1970 UTC); tell it from failure.
        std::tm check{};
        if (!localtime_r(&r, &check) || check.tm_year != tm.tm_year || check.tm_hour != tm.tm_hour)
            return false;
    }
    // Strict: a field out of range (Feb 30) or a time in a skipped hour is normalised by
    // mktime into a different local time; that is not the time asked for.
    if (tm.tm_year != t.year - 1900 || tm.tm_mon != t.month - 1 || tm.tm_mday != t.day ||
        tm.tm_hour != t.hour || tm.tm_min != t.minute || tm.tm_sec != t.second)
        return false;
    out = Date{double(r) + t.millisecond / 1000.0};
    return true;
}

void Clock::setTimeZone(const std::string& tz) {
    if (tz.empty()) {
        ::unsetenv("TZ");
    } else {
        ::setenv("TZ", tz.c_str(), 1);
    }
    ::tzset();
}

}  // namespace plat

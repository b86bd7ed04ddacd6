/*
 * Lays a taxi's approach along a street grid in Web Mercator metres whose lines are jittered by a
 * hash, and moves free taxis to and fro on that grid. The constructor projects the target point,
 * picks the nearest east-west street and a north-south corner street, and splits the length into
 * three legs; at then maps the remaining ground metres onto those legs. Grid lines come from the
 * hash of their index, so the same index always yields the same line without any stored state.
 */
#include "StreetRoute.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tuka::dev {

namespace {

constexpr double kRadius = 6378137.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSpacing = 600;  // Mercator metres between local streets
constexpr double kJitter = 0.14;
constexpr double kCruiseMetresPerSecond = 8;
constexpr double kCruiseStretch = 500;  // ground metres a cruising taxi drives each way

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double hash01(int salt, std::int64_t a) {
    std::uint64_t h = mix(static_cast<std::uint64_t>(salt) * 0x100000001B3ull);
    h = mix(h ^ static_cast<std::uint64_t>(a));
    h = mix(h ^ 0);
    // The top 53 bits divided by 2^53 give a value in [0, 1).
    return static_cast<double>(h >> 11) / 9007199254740992.0;
}

// Street i of an axis (0: north-south streets, constant x; 1: east-west, constant y).
double street(int axis, std::int64_t i) {
    double p = static_cast<double>(i) * kSpacing;
    // Jitter spans ±0.14 × 600 = ±84 metres. Since -8 % 4 is 0 in C++, every fourth line stays
    // exact on both sides of zero.
    if (i % 4 != 0) p += (hash01(12 + axis, i) - 0.5) * 2 * kJitter * kSpacing;
    return p;
}

double nearestStreet(int axis, double m) {
    const auto i = static_cast<std::int64_t>(std::llround(m / kSpacing));
    double best = street(axis, i);
    // Checks the rounded index and both neighbours and keeps whichever jittered line lies closest.
    for (std::int64_t k = i - 1; k <= i + 1; ++k)
        if (std::fabs(street(axis, k) - m) < std::fabs(best - m)) best = street(axis, k);
    return best;
}

double mercatorX(double lng) { return kRadius * lng * kPi / 180; }
double mercatorY(double lat) { return kRadius * std::log(std::tan(kPi / 4 + lat * kPi / 360)); }
LatLng fromMercator(double x, double y) {
    return {(2 * std::atan(std::exp(y / kRadius)) - kPi / 2) * 180 / kPi, x / kRadius * 180 / kPi};
}
// Mercator metres per ground metre; the cosine is floored at 0.01 so the poles give 100, not
// infinity.
double scaleAt(double lat) { return 1 / std::max(0.01, std::cos(lat * kPi / 180)); }

}  // namespace

StreetRoute::StreetRoute(LatLng to, double metres) : to_(to) {
    metres = std::max(0.0, metres);
    mx_ = mercatorX(to.second);
    my_ = mercatorY(to.first);
    scale_ = scaleAt(to.first);
    streetY_ = nearestStreet(1, my_);
    // Capped at metres, so a short route may end before it reaches the street.
    offStreet_ = std::min(metres, std::fabs(my_ - streetY_) / scale_);
    // Turn into the east-west street at the north-south street about 0.8 of the way east.
    cornerX_ = nearestStreet(0, mx_ + 0.8 * (metres - offStreet_) * scale_);
    along_ = std::fabs(cornerX_ - mx_) / scale_;
    // If the corner lies west of the point or leaves no room, the east-west leg takes all of the
    // rest. Example at the equator: street 250 m away, route 1000 m, target corner about 600 m
    // east, so down_ comes to about 150 m.
    if (cornerX_ < mx_ || offStreet_ + along_ > metres) {
        along_ = metres - offStreet_;
        cornerX_ = mx_ + along_ * scale_;
    }
    down_ = metres - offStreet_ - along_;
    length_ = metres;
}

LatLng StreetRoute::at(double remaining) const {
    remaining = std::clamp(remaining, 0.0, length_);
    // remaining counts from the point: 0 is the point itself and length_ is the far end of the
    // north-south leg.
    if (remaining <= offStreet_) {
        const double share = offStreet_ > 0 ? remaining / offStreet_ : 0;
        return fromMercator(mx_, my_ + (streetY_ - my_) * share);
    }
    remaining -= offStreet_;
    if (remaining <= along_) return fromMercator(mx_ + remaining * scale_, streetY_);
    remaining -= along_;
    return fromMercator(cornerX_, streetY_ + remaining * scale_);
}

LatLng cruisingTaxi(LatLng around, double north, double east, int slot, double seconds) {
    const double scale = scaleAt(around.first);
    const double x = mercatorX(around.second) + east * scale, y = mercatorY(around.first) + north * scale;
    // To and fro: a triangle wave over twice the stretch, each taxi at its own phase.
    const double period = 2 * kCruiseStretch;
    // The slot shifts the phase by 173 m, so taxi 1 at second 0 has run 173 and offset 173 - 250 =
    // -77 m.
    double run = std::fmod(seconds * kCruiseMetresPerSecond + slot * 173.0, period);
    // fmod keeps the sign of its input, so a negative time is brought back into 0..1000.
    if (run < 0) run += period;
    const double offset = (run < kCruiseStretch ? run : period - run) - kCruiseStretch / 2;
    // Even slots ride the nearest east-west street, odd slots the nearest north-south one, each
    // within ±250 m of the offset point.
    if (slot % 2 == 0) return fromMercator(x + offset * scale, nearestStreet(1, y));
    return fromMercator(nearestStreet(0, x), y + offset * scale);
}

}  // namespace tuka::dev

#include "platform/display/DesktopOptions.h"
#include "platform/foundation/Settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

const char* setting(const std::string& value) { return value.empty() ? nullptr : value.c_str(); }

}  // namespace

std::optional<Coordinate2D> DesktopOptions::parsePosition(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return std::nullopt;
    const auto lat = parseNumber(text.substr(0, comma));
    const auto lng = parseNumber(text.substr(comma + 1));
    if (!lat || !lng || std::fabs(*lat) > 90 || std::fabs(*lng) > 180) return std::nullopt;
    return Coordinate2D{*lat, *lng};
}

float DesktopOptions::fitScale(float screenHeight, int usableHeight) {
    // Room for the window manager's title bar above the window.
    constexpr int kTitleBar = 40;
    return screenHeight * 2 + kTitleBar <= static_cast<float>(usableHeight) ? 2.0f : 1.0f;
}

DesktopOptions DesktopOptions::fromEnvironment() {
    DesktopOptions o;
    const auto settings = Settings::current();
    if (const char* s = setting(settings->windowScale)) {
        const auto v = parseNumber(s);
        if (v && (*v == 1 || *v == 2)) {
            o.scale = static_cast<float>(*v);
        } else {
            std::fprintf(stderr, "plat: warning: TUKA_WINDOW_SCALE must be 1 or 2; using what fits the display\n");
        }
    }
    if (const char* s = setting(settings->position)) {
        if (auto p = parsePosition(s)) {
            o.position = *p;
        } else {
            std::fprintf(stderr, "plat: warning: TUKA_POSITION must be \"lat,lng\" in degrees; using %.4f,%.4f\n",
                         o.position.latitude, o.position.longitude);
        }
    }
    if (const char* s = setting(settings->route)) o.routeFile = s;
    if (const char* s = setting(settings->audio)) o.audio = std::string(s) != "0";
    return o;
}

}  // namespace plat

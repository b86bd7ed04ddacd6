#include "platform/display/DesktopOptions.h"
#include "platform/foundation/Settings.h"

namespace plat {

std::optional<Coordinate2D> DesktopOptions::parsePosition(const std::string& text) {
    const auto p = Settings::parsePosition(text);
    if (!p) return std::nullopt;
    return Coordinate2D{p->latitude, p->longitude};
}

float DesktopOptions::fitScale(float screenHeight, int usableHeight) {
    // Room for the window manager's title bar above the window.
    constexpr int kTitleBar = 40;
    return screenHeight * 2 + kTitleBar <= static_cast<float>(usableHeight) ? 2.0f : 1.0f;
}

DesktopOptions DesktopOptions::fromEnvironment() {
    DesktopOptions o;
    const auto settings = Settings::current();
    // A value that does not read keeps the default; Settings::unreadable() says so at start.
    if (const auto scale = Settings::parseScale(settings->windowScale)) o.scale = static_cast<float>(*scale);
    if (const auto p = parsePosition(settings->position)) o.position = *p;
    if (!settings->route.empty()) o.routeFile = settings->route;
    if (!settings->audio.empty()) o.audio = settings->audio != "0";
    return o;
}

}  // namespace plat

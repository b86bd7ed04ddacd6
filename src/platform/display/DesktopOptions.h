#pragma once
// How the desktop window runs: its scale, title and sound, and where the device stands (a
// fixed WGS-84 position or a route file played on the real clock). fromEnvironment reads the
// settings TUKA_WINDOW_SCALE (1 or 2; unset: what fits the display), TUKA_POSITION ("lat,lng"), TUKA_ROUTE (a route file)
// and TUKA_AUDIO ("0": silent).
#include <optional>
#include <string>

#include "platform/device/Location.h"
#include "platform/foundation/Settings.h"

namespace plat {

struct DesktopOptions {
    // A point in central Beijing.
    static constexpr Coordinate2D kDefaultPosition{Settings::kDefaultPosition.latitude,
                                                   Settings::kDefaultPosition.longitude};

    // 1 or 2; unset: the largest that fits the display (fitScale).
    std::optional<float> scale;
    std::string title = "Tuka";
    bool audio = true;
    Coordinate2D position = kDefaultPosition;
    std::optional<std::string> routeFile;

    // Unreadable settings keep their defaults (Settings::unreadable() names them).
    static DesktopOptions fromEnvironment();
    // The scale for a screen of screenHeight points on a display whose usable height (without
    // panels) is usableHeight pixels: 2 when the window and its title bar fit, else 1.
    static float fitScale(float screenHeight, int usableHeight);
    // "lat,lng" in degrees within range; nullopt otherwise.
    static std::optional<Coordinate2D> parsePosition(const std::string& text);
};

}  // namespace plat

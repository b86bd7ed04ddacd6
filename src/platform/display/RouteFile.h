#pragma once
// A route for the location stand-in, read from a text file: one point a line,
// "seconds,latitude,longitude" (seconds from the start, not decreasing; WGS-84 degrees).
// Blank lines and lines starting with '#' are skipped. The file is outside input: its size
// and number of points are bounded and any bad line rejects the whole file with its number.
#include <optional>
#include <string>
#include <vector>

#include "platform/device/LocationSimulator.h"

namespace plat {

class RouteFile {
public:
    static constexpr std::size_t kMaxBytes = 4 << 20;
    static constexpr std::size_t kMaxPoints = 100000;

    // The points, or nullopt with the reason in *error.
    static std::optional<std::vector<RoutePoint>> load(const std::string& path, std::string* error = nullptr);
    static std::optional<std::vector<RoutePoint>> parse(const std::string& text, std::string* error = nullptr);

    RouteFile() = delete;
};

}  // namespace plat

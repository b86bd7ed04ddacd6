/*
 * Formats a colour for logs. Each channel is clamped to 0..1, scaled to 255 and rounded, so 0.5
 * gives 127.5, which rounds to 128 and prints as 80.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plat {

std::string Color::describe() const {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(red), byte(green), byte(blue), byte(alpha));
    return buf;
}

}  // namespace plat

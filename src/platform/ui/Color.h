#pragma once
// A colour: red, green, blue and alpha, each 0..1. Screens give RGB values of 255.
#include <string>

namespace plat {

struct Color {
    float red = 0, green = 0, blue = 0, alpha = 0;

    static Color rgb(float r255, float g255, float b255, float alpha = 1) {
        return {r255 / 255.0f, g255 / 255.0f, b255 / 255.0f, alpha};
    }
    static Color fromFloats(float r, float g, float b, float alpha = 1) { return {r, g, b, alpha}; }
    static Color white(float w, float alpha) { return {w, w, w, alpha}; }

    // The platform's named colours.
    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static Color lightGray() { return {2 / 3.0f, 2 / 3.0f, 2 / 3.0f, 1}; }
    static Color darkGray() { return {1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1}; }

    Color withAlpha(float a) const { return {red, green, blue, a}; }
    bool isClear() const { return alpha <= 0; }
    bool operator==(const Color&) const = default;

    // "#RRGGBBAA" in upper-case hex, for logs and test messages.
    std::string describe() const;
};

}  // namespace plat

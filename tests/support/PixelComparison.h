#pragma once
// What a failed pixel comparison compared: both drawings and their difference as PNGs in
// outputDir(), named in the failure's line. Header-only: the test programs that use it link the
// drawing code, the support library does not.
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"
#include "support/PlatformTest.h"

namespace tuka::test {

// The difference of two drawings of one size: a pale copy of the first, with each pixel where a
// channel is more than `tolerance` apart in red.
inline plat::PixelBuffer differenceOf(const plat::PixelBuffer& a, const plat::PixelBuffer& b, int tolerance) {
    plat::PixelBuffer out;
    if (a.width != b.width || a.height != b.height || a.argb.size() != b.argb.size()) return out;
    out.width = a.width;
    out.height = a.height;
    out.argb.resize(a.argb.size());
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        bool apart = false;
        for (int shift : {0, 8, 16, 24})
            apart = apart || std::abs(int((a.argb[i] >> shift) & 0xff) - int((b.argb[i] >> shift) & 0xff)) > tolerance;
        if (apart) {
            out.argb[i] = 0xffff0000u;
            continue;
        }
        // A pale grey of the first drawing's brightness, so that the red stands out.
        const std::uint32_t p = a.argb[i];
        const std::uint32_t grey = (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3;
        const std::uint32_t pale = 192 + grey / 4;
        out.argb[i] = 0xff000000u | pale << 16 | pale << 8 | pale;
    }
    return out;
}

// Writes <name>-<firstLabel>.png, <name>-<secondLabel>.png and <name>-difference.png (when the
// sizes match) into outputDir(); answers the text for the failure's line that names them.
inline std::string saveComparison(const std::string& name, const plat::PixelBuffer& first, const std::string& firstLabel,
                                  const plat::PixelBuffer& second, const std::string& secondLabel, int tolerance) {
    std::string safe;
    for (char c : name) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') ? c : '-';
    const std::string base = outputDir() + "/" + safe;
    std::string said = "compared: ";
    const auto save = [&](const plat::PixelBuffer& pixels, const std::string& label) {
        const std::string path = base + "-" + label + ".png";
        const bool written = !pixels.argb.empty() && plat::render::writePng(pixels, path);
        said += (written ? path : "(" + label + " not written)") + " ";
    };
    save(first, firstLabel);
    save(second, secondLabel);
    const plat::PixelBuffer difference = differenceOf(first, second, tolerance);
    if (difference.argb.empty()) said += "(sizes differ: " + std::to_string(first.width) + "x" + std::to_string(first.height) +
                                         " and " + std::to_string(second.width) + "x" + std::to_string(second.height) + ")";
    else save(difference, "difference");
    return said;
}

}  // namespace tuka::test

#pragma once
// Reads drawn text back from pixels: the bands of ink in an area (one a line of text) and, in
// each, whether an ellipsis is drawn and at which end. Meant for texts of full-height
// characters without punctuation: there an ellipsis's dots are the only ink far lower than its
// line. The background is the area's most common colour.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace tuka::test {

struct DrawnLine {
    enum class Cut { None, Head, Middle, Tail };
    int top = 0, bottom = 0;  // rows of the buffer, bottom excluded
    int left = 0, right = 0;  // columns, right excluded
    Cut cut = Cut::None;
};

// `area` in points, the buffer drawn at `scale`.
inline std::vector<DrawnLine> drawnLines(const plat::PixelBuffer& px, const plat::Rect& area, float scale) {
    const int x0 = std::max(0, static_cast<int>(area.x() * scale));
    const int y0 = std::max(0, static_cast<int>(area.y() * scale));
    const int x1 = std::min(px.width, static_cast<int>(area.maxX() * scale));
    const int y1 = std::min(px.height, static_cast<int>(area.maxY() * scale));
    std::vector<DrawnLine> lines;
    if (x0 >= x1 || y0 >= y1) return lines;
    auto at = [&](int x, int y) { return px.argb[static_cast<std::size_t>(y) * px.width + x]; };
    std::unordered_map<std::uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++counts[at(x, y)];
    const std::uint32_t bg =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    auto ink = [&](int x, int y) {
        const std::uint32_t p = at(x, y);
        int d = 0;
        for (int shift : {16, 8, 0}) d += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((bg >> shift) & 0xFF));
        return d > 120;
    };
    auto rowInk = [&](int y) {
        for (int x = x0; x < x1; ++x)
            if (ink(x, y)) return true;
        return false;
    };
    for (int y = y0; y < y1;) {
        if (!rowInk(y)) {
            ++y;
            continue;
        }
        DrawnLine line;
        line.top = y;
        while (y < y1 && rowInk(y)) ++y;
        line.bottom = y;
        // The blobs of the band: runs of columns with ink, each with its ink's height.
        struct Blob {
            int from, to, height;
        };
        std::vector<Blob> blobs;
        for (int x = x0; x < x1;) {
            auto columnInk = [&](int cx) {
                for (int r = line.top; r < line.bottom; ++r)
                    if (ink(cx, r)) return true;
                return false;
            };
            if (!columnInk(x)) {
                ++x;
                continue;
            }
            Blob b{x, x, 0};
            int top = line.bottom, bottom = line.top;
            while (x < x1 && columnInk(x)) {
                for (int r = line.top; r < line.bottom; ++r)
                    if (ink(x, r)) top = std::min(top, r), bottom = std::max(bottom, r + 1);
                ++x;
            }
            b.to = x;
            b.height = bottom - top;
            blobs.push_back(b);
        }
        line.left = blobs.front().from;
        line.right = blobs.back().to;
        const int bandHeight = line.bottom - line.top;
        auto dot = [&](const Blob& b) { return b.height * 3 < bandHeight; };
        if (bandHeight > 3 * scale && std::any_of(blobs.begin(), blobs.end(), dot)) {
            if (dot(blobs.back()))
                line.cut = DrawnLine::Cut::Tail;
            else if (dot(blobs.front()))
                line.cut = DrawnLine::Cut::Head;
            else
                line.cut = DrawnLine::Cut::Middle;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tuka::test

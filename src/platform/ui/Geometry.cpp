/*
 * Implements rect queries that accept negative widths and heights, reading a negative side as
 * extending left or up from the origin: minX, maxX and their Y twins normalize, and most other
 * queries build on them. Affine transforms compose by matrix product, invert through the 2×2
 * determinant and bound rects by their mapped corners. toString formats through describeFloat.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Value.h"

namespace plat {

// For {10, 0, -4, 5}, minX is 6 and maxX is 10.
float Rect::minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
float Rect::minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
float Rect::maxX() const { return minX() + absWidth(); }
float Rect::maxY() const { return minY() + absHeight(); }

bool Rect::contains(Point p) const {
    if (isEmpty()) return false;
    // Half-open: a point on maxX or maxY is outside.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& r) const {
    if (isEmpty() || r.isEmpty()) return false;
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

bool Rect::intersects(const Rect& r) const {
    if (isEmpty() || r.isEmpty()) return false;
    // Strict comparisons: rects that only share an edge, like {0, 0, 10, 10} and {10, 0, 5, 5}, do
    // not intersect.
    return r.minX() < maxX() && minX() < r.maxX() && r.minY() < maxY() && minY() < r.maxY();
}

Rect Rect::standardized() const { return {minX(), minY(), absWidth(), absHeight()}; }

Rect Rect::intersection(const Rect& r) const {
    if (!intersects(r)) return {};
    float x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
    float x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& r) const {
    // An empty rect is ignored rather than widening the result to reach its origin.
    if (isEmpty()) return r.standardized();
    if (r.isEmpty()) return standardized();
    float x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
    float x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::inset(float dx, float dy) const {
    // Standardizing first makes a positive dx shrink either kind of rect toward its middle; a
    // negative dx grows it.
    Rect s = standardized();
    return {s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
}

Rect Rect::inset(const EdgeInsets& e) const {
    return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
            size.height - e.top - e.bottom};
}

Rect Rect::integral() const {
    Rect s = standardized();
    // Rounds outward: {0.5, 1.2, 2, 2} becomes {0, 1, 3, 3}.
    float x0 = std::floor(s.minX()), y0 = std::floor(s.minY());
    float x1 = std::ceil(s.maxX()), y1 = std::ceil(s.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::rotation(float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
    // The result applies this first, then t: its a is a*t.a + b*t.c, the x coefficient of t
    // applied to this transform's output.
    return {a * t.a + b * t.c,         a * t.b + b * t.d,         c * t.a + d * t.c,
            c * t.b + d * t.d,         tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
    float det = a * d - b * c;
    // A determinant of 0 has no inverse, so the transform comes back unchanged.
    if (det == 0) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    Rect s = r.standardized();
    // Maps the four corners and takes their box: a quarter turn sends (x, y) to (-y, x), so {0, 0,
    // 2, 1} gives {-1, 0, 1, 2}.
    Point p[4] = {apply({s.minX(), s.minY()}), apply({s.maxX(), s.minY()}),
                  apply({s.minX(), s.maxY()}), apply({s.maxX(), s.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::string toString(Point p) {
    return "{" + describeFloat(p.x) + ", " + describeFloat(p.y) + "}";
}
std::string toString(Size s) {
    return "{" + describeFloat(s.width) + ", " + describeFloat(s.height) + "}";
}
std::string toString(const Rect& r) { return "{" + toString(r.origin) + ", " + toString(r.size) + "}"; }

}  // namespace plat

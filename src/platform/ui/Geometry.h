/*
 * Declares points, sizes, edge insets, rects and 2-D affine transforms as plain value types with
 * defaulted equality. Rect stores its origin and size as given, possibly negative, and its min and
 * max accessors and queries normalize them. AffineTransform composes with concat, and the scaled,
 * translated and rotated helpers put the new step before the existing one.
 */
#pragma once
// Geometry values of the user interface, in points with float coordinates.
#include <string>

namespace plat {

struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    float width = 0, height = 0;
    bool operator==(const Size&) const = default;
    // Unlike Rect::isEmpty, a negative side also counts as empty here.
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct EdgeInsets {
    // Brace initialization fills the members in the order top, left, bottom, right.
    float top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
    bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(float x, float y, float w, float h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    bool operator==(const Rect&) const = default;

    float x() const { return origin.x; }
    float y() const { return origin.y; }
    float width() const { return size.width; }
    float height() const { return size.height; }
    float minX() const;
    float minY() const;
    float maxX() const;
    float maxY() const;
    // Built on minX and absWidth, so a negative width still gives the true middle.
    float midX() const { return minX() + absWidth() / 2; }
    float midY() const { return minY() + absHeight() / 2; }
    Point center() const { return {midX(), midY()}; }

    // Only a zero side makes a rect empty; a rect with a negative side is not empty.
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Points on the right and bottom edges are outside, as on the phone.
    bool contains(Point p) const;
    bool contains(const Rect& r) const;
    bool intersects(const Rect& r) const;
    Rect standardized() const;
    Rect intersection(const Rect& r) const;  // empty rect at the origin when none
    Rect unionWith(const Rect& r) const;
    Rect inset(float dx, float dy) const;
    Rect inset(const EdgeInsets& e) const;
    Rect offset(float dx, float dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    Rect integral() const;

private:
    // Helpers for the normalizing accessors; width() and height() return the signed values.
    float absWidth() const { return size.width < 0 ? -size.width : size.width; }
    float absHeight() const { return size.height < 0 ? -size.height : size.height; }
};

// 2-D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    // The defaults form the identity, so {} and identity() are equal.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform rotation(float radians);

    bool isIdentity() const { return *this == AffineTransform{}; }
    bool operator==(const AffineTransform&) const = default;

    // this then t (the phone's concat order).
    AffineTransform concat(const AffineTransform& t) const;
    // The new step runs first: translation(5, 0).scaled(2, 2) sends (1, 0) to (2, 0), then to (7,
    // 0).
    AffineTransform scaled(float sx, float sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform translated(float x, float y) const { return translation(x, y).concat(*this); }
    AffineTransform rotated(float radians) const { return rotation(radians).concat(*this); }
    AffineTransform inverted() const;  // itself when not invertible

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Translation is left out: a size moves with the linear part only.
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    Rect applyToRect(const Rect& r) const;  // bounding box
};

std::string toString(Point p);
std::string toString(Size s);
std::string toString(const Rect& r);  // "{{x, y}, {w, h}}"

}  // namespace plat

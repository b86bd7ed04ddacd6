#pragma once
// Drawing helpers of the artwork generator. Everything is drawn in points on a context that the
// caller has scaled to 1x or 2x. One palette, one stroke width, one corner radius.
#include <cairo.h>

#include <string>

namespace art {

struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
    Rgb withAlpha(double alpha) const { return {r, g, b, alpha}; }
};

namespace palette {
inline constexpr Rgb orange{1.0, 127 / 255.0, 1 / 255.0};
inline constexpr Rgb orangeDark{0.86, 0.42, 0.0};
inline constexpr Rgb orangePale{1.0, 0.90, 0.80};
inline constexpr Rgb ink{0.20, 0.20, 0.21};
inline constexpr Rgb greyDark{0.38, 0.38, 0.39};
inline constexpr Rgb grey{0.70, 0.70, 0.70};
inline constexpr Rgb greyLight{0.87, 0.87, 0.88};
inline constexpr Rgb paper{0.93, 0.94, 0.94};
inline constexpr Rgb white{1, 1, 1};
}  // namespace palette

inline constexpr double kStroke = 1.5;
inline constexpr double kRadius = 4;

void setColor(cairo_t* cr, Rgb c);
void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
void fillRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgb fill);
// Inside the rectangle by half the stroke, so the line stays within the picture.
void strokeRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgb line);
void fillCircle(cairo_t* cr, double cx, double cy, double radius, Rgb fill);
void strokeCircle(cairo_t* cr, double cx, double cy, double radius, Rgb line, double width = kStroke);
void line(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb c, double width = kStroke);
void star(cairo_t* cr, double cx, double cy, double outer, Rgb fill);

// An icon of the open icon font by its code point, centred on (cx, cy), size in points.
void glyph(cairo_t* cr, unsigned codepoint, double cx, double cy, double size, Rgb c);
// Text in the interface font, centred in the box (several lines allowed).
void text(cairo_t* cr, const std::string& utf8, double x, double y, double w, double h, double size, Rgb c,
          bool bold = false);
// Left-aligned text from (x, y), wrapped at width w.
void textLeft(cairo_t* cr, const std::string& utf8, double x, double y, double w, double size, Rgb c,
              bool bold = false);

// Whether the icon font is installed (fonts-fork-awesome); without it icons come out as boxes.
bool iconFontInstalled();

// A map pin: a drop shape of width w and height h with its point at the bottom.
void pin(cairo_t* cr, double w, double h, Rgb fill);

}  // namespace art

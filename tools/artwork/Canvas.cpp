/*
 * Drawing helpers for artwork on a cairo context: shapes, text and icon glyphs. Each shape helper
 * builds its path, sets the colour with setColor and then fills or strokes, which consumes the
 * path before the next call. Text and glyphs go through layoutFor, which builds a Pango layout
 * with the needed font; each caller positions it, shows it and releases it. iconFontInstalled
 * reports whether the icon font family that glyph draws with is known to Pango's default font map.
 */
#include "Canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace art {
namespace {

const char* kTextFont = "WenQuanYi Micro Hei";
const char* kIconFont = "forkawesome";

// Encodes a code point as one to three UTF-8 bytes, e.g. 0xF000 becomes EF 80 80.
std::string utf8Of(unsigned cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xc0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        s += static_cast<char>(0xe0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return s;
}

// The caller owns the returned layout and must g_object_unref it. The size is absolute, in user
// units scaled by PANGO_SCALE, and the description can be freed because the layout keeps its own
// copy.
PangoLayout* layoutFor(cairo_t* cr, const std::string& utf8, const char* family, double size, bool bold) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family);
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, utf8.c_str(), -1);
    return layout;
}

}  // namespace

void setColor(cairo_t* cr, Rgb c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Clamps the radius so opposite corners never overlap; a 10-high rect gets at most radius 5, a
    // pill.
    r = std::min({r, w / 2, h / 2});
    // A new sub-path keeps a stray line from any current point to the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgb fill) {
    roundRectPath(cr, x, y, w, h, r);
    setColor(cr, fill);
    cairo_fill(cr);
}

void strokeRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgb c) {
    // Insets the path by half the stroke so the stroke's outer edge lands on the given bounds
    // rather than spilling outside them.
    double half = kStroke / 2;
    roundRectPath(cr, x + half, y + half, w - kStroke, h - kStroke, r);
    setColor(cr, c);
    cairo_set_line_width(cr, kStroke);
    cairo_stroke(cr);
}

void fillCircle(cairo_t* cr, double cx, double cy, double radius, Rgb fill) {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    setColor(cr, fill);
    cairo_fill(cr);
}

void strokeCircle(cairo_t* cr, double cx, double cy, double radius, Rgb c, double width) {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    setColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void line(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb c, double width) {
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    setColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, Rgb fill) {
    // Ten vertices alternate between outer and inner radius, starting at the top and stepping 36
    // degrees.
    double inner = outer * 0.45;
    cairo_new_path(cr);
    for (int i = 0; i < 10; ++i) {
        double r = i % 2 ? inner : outer;
        double a = -M_PI / 2 + i * M_PI / 5;
        // The top point reaches 1.0 outer above centre but the lower points only about 0.81 below,
        // so shifting down by 0.1 outer roughly centres the shape.
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a) + outer * 0.1;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    setColor(cr, fill);
    cairo_fill(cr);
}

void glyph(cairo_t* cr, unsigned codepoint, double cx, double cy, double size, Rgb c) {
    PangoLayout* layout = layoutFor(cr, utf8Of(codepoint), kIconFont, size, false);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Pixel extents are in user units here; centre the ink, not the line box.
    cairo_move_to(cr, cx - ink.x - ink.width / 2.0, cy - ink.y - ink.height / 2.0);
    setColor(cr, c);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void text(cairo_t* cr, const std::string& utf8, double x, double y, double w, double h, double size, Rgb c,
          bool bold) {
    PangoLayout* layout = layoutFor(cr, utf8, kTextFont, size, bold);
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    // Vertically centres the wrapped block in the box: with h 40 and a 20-high layout, drawing
    // starts 10 below y.
    cairo_move_to(cr, x, y + (h - logical.height) / 2.0);
    setColor(cr, c);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void textLeft(cairo_t* cr, const std::string& utf8, double x, double y, double w, double size, Rgb c,
              bool bold) {
    PangoLayout* layout = layoutFor(cr, utf8, kTextFont, size, bold);
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
    // Adds line spacing of 0.3 times the font size between wrapped lines; the text's top sits at
    // y.
    pango_layout_set_spacing(layout, static_cast<int>(size * 0.3 * PANGO_SCALE));
    cairo_move_to(cr, x, y);
    setColor(cr, c);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

bool iconFontInstalled() {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** families = nullptr;
    int n = 0;
    pango_font_map_list_families(map, &families, &n);
    bool found = false;
    // Family names are compared case-insensitively; only the array is freed, since the families
    // belong to the font map.
    for (int i = 0; i < n && !found; ++i) found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), kIconFont) == 0;
    g_free(families);
    return found;
}

void pin(cairo_t* cr, double w, double h, Rgb fill) {
    double r = w / 2 - 1;
    double cx = w / 2, cy = r + 1;
    cairo_new_path(cr);
    // The arc runs clockwise from lower left over the top to lower right, then a line to the tip
    // one unit above the bottom.
    cairo_arc(cr, cx, cy, r, M_PI * 0.8, M_PI * 2.2);
    cairo_line_to(cr, cx, h - 1);
    cairo_close_path(cr);
    setColor(cr, fill);
    // The path is preserved so the white outline traces the same shape after the fill.
    cairo_fill_preserve(cr);
    setColor(cr, palette::white);
    cairo_set_line_width(cr, kStroke);
    cairo_stroke(cr);
}

}  // namespace art

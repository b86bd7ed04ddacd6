/*
 * Wraps a Cairo context with drawing calls in points: clips, filled and stroked rounded
 * rectangles, lines, images and text. Images are drawn either whole or as nine cap-inset pieces,
 * each scaled from its source pixels into its destination rectangle. Images without pixels are
 * drawn as a named placeholder box. Text is laid out with Pango, one line or several, after
 * decorate adds the underline and coloured-run attributes. drawText holds the text engine's mutex
 * for the whole layout and paint.
 */
#include "platform/ui/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Image.h"
#include "platform/ui/TextEngine.h"

namespace plat {
namespace {

void setColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// The radius is limited to half the shorter side, so the corner arcs never overlap. A radius of
// zero or less gives a plain rectangle.
void roundedPath(cairo_t* cr, const Rect& r0, float radius) {
    Rect r = r0.standardized();
    float rad = std::min({radius, r.width() / 2, r.height() / 2});
    if (rad <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // A new sub-path keeps Cairo from joining the first arc to the current point by a straight
    // line.
    cairo_new_sub_path(cr);
    // The four arcs run clockwise in Cairo's y-down space, from the top-right corner to the
    // top-left.
    cairo_arc(cr, x + w - rad, y + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

void GraphicsContext::save() { cairo_save(cr_); }
void GraphicsContext::restore() { cairo_restore(cr_); }
void GraphicsContext::translate(float x, float y) { cairo_translate(cr_, x, y); }

void GraphicsContext::concat(const AffineTransform& t) {
    cairo_matrix_t m;
    // Cairo's matrix order is xx, yx, xy, yy, x0, y0, which matches a, b, c, d, tx, ty.
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr_, &m);
}

void GraphicsContext::clipRect(const Rect& r) {
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
    cairo_clip(cr_);
}

void GraphicsContext::clipRoundedRect(const Rect& r, float radius) {
    roundedPath(cr_, r, radius);
    cairo_clip(cr_);
}

void GraphicsContext::fillRect(const Rect& r, Color c) { fillRoundedRect(r, 0, c); }

void GraphicsContext::fillRoundedRect(const Rect& r, float radius, Color c) {
    // A clear colour draws nothing, so no path is built.
    if (c.isClear()) return;
    roundedPath(cr_, r, radius);
    setColor(cr_, c);
    cairo_fill(cr_);
}

void GraphicsContext::strokeRoundedRect(const Rect& r, float radius, float width, Color c) {
    if (c.isClear() || width <= 0) return;
    // Cairo strokes centred on the path, so insetting by half the width keeps the whole border
    // inside r. Shrinking the radius by the same amount keeps the outer edge on the requested
    // curve.
    Rect inner = r.inset(width / 2, width / 2);
    roundedPath(cr_, inner, std::max(0.0f, radius - width / 2));
    setColor(cr_, c);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void GraphicsContext::strokeLine(Point a, Point b, float width, Color c) {
    cairo_move_to(cr_, a.x, a.y);
    cairo_line_to(cr_, b.x, b.y);
    setColor(cr_, c);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr_);
}

void GraphicsContext::drawPlaceholder(const std::string& name, const Rect& r) {
    if (r.isEmpty()) return;
    fillRect(r, Color::rgb(214, 219, 226, 0.9f));
    // The border width is capped at half the shorter side, so a tiny box is not over-stroked.
    strokeRoundedRect(r, 0, std::min(1.0f, std::min(r.width(), r.height()) / 2), Color::rgb(128, 138, 150));
    // The font is half the height, between 4 and 9 points; a 40-point-high box gets 9 and a
    // 10-point-high box gets 5.
    float size = std::clamp(std::min(r.height() * 0.5f, 9.0f), 4.0f, 9.0f);
    // Boxes too small for readable text keep only their fill and border.
    if (r.width() < 12 || r.height() < 6) return;
    save();
    clipRect(r);
    TextStyle style;
    style.font = Font::system(size);
    style.color = Color::rgb(70, 78, 88);
    style.alignment = TextAlignment::Center;
    // As many lines as fit at 1.3 times the font size. For example, a height of 40 at size 9 gives
    // int(40 / 11.7) = 3.
    style.numberOfLines = std::max(1, static_cast<int>(r.height() / (size * 1.3f)));
    style.lineBreakMode = LineBreakMode::CharWrap;
    float lineH = size * 1.3f;
    // This estimates the lines the name needs, with each character taken as 0.55 of the font size.
    // For example, 10 characters at size 9 in a 50-wide box give ceil(49.5 / 48) = 2 lines, so h =
    // 23.4, centred vertically.
    float lines = std::min<float>(static_cast<float>(style.numberOfLines),
                                  std::ceil(name.size() * size * 0.55f / std::max(1.0f, r.width() - 2)));
    float h = std::max(1.0f, lines) * lineH;
    drawText(name, {r.x() + 1, r.y() + (r.height() - h) / 2, r.width() - 2, h}, style);
    restore();
}

void GraphicsContext::drawImage(const Image& image, const Rect& r) {
    if (r.isEmpty()) return;
    auto px = image.pixels();
    // Missing or undecodable pixels fall back to the placeholder with the image's name.
    if (!px) {
        drawPlaceholder(image.name(), r);
        return;
    }
    Rect src = image.sourceRect();
    // An empty source rect means the whole pixel buffer.
    if (src.isEmpty()) src = {0, 0, static_cast<float>(px->width), static_cast<float>(px->height)};
    // The surface wraps the buffer without copying, so px must outlive it. px stays in scope until
    // the surface is destroyed at the end. The stride is 4 bytes per pixel with no padding.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(px->argb.data())), CAIRO_FORMAT_ARGB32,
        px->width, px->height, px->width * 4);
    float scale = image.scale();
    // One piece: the source part sx..sx+sw, sy..sy+sh (pixels) into the destination rect.
    auto piece = [&](float sx, float sy, float sw, float sh, Rect d) {
        // Pieces with no destination area, such as zero caps, are skipped.
        if (d.width() <= 0 || d.height() <= 0) return;
        // A stretchable middle without source pixels (caps that meet) stretches the pixel row
        // or column where the caps meet, as layer contents do.
        if (sw <= 0) {
            // The clamp picks a column inside the source, at most its last one, so the one-pixel
            // slice exists.
            sx = std::clamp(sx, src.x(), src.maxX() - 1);
            sw = 1;
        }
        if (sh <= 0) {
            sy = std::clamp(sy, src.y(), src.maxY() - 1);
            sh = 1;
        }
        cairo_save(cr_);
        cairo_rectangle(cr_, d.x(), d.y(), d.width(), d.height());
        cairo_clip(cr_);
        cairo_translate(cr_, d.x(), d.y());
        // Scaling by destination over source maps the sw×sh source pixels onto the destination
        // rect, and the source offset puts pixel sx,sy at its corner.
        cairo_scale(cr_, d.width() / sw, d.height() / sh);
        cairo_set_source_surface(cr_, surface, -sx, -sy);
        // Pad extension repeats the edge pixels, so sampling at a piece's border does not blend in
        // transparency.
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
        cairo_paint(cr_);
        cairo_restore(cr_);
    };
    const EdgeInsets& caps = image.capInsets();
    if (!image.isResizable()) {
        piece(src.x(), src.y(), src.width(), src.height(), r);
    } else {
        float l = caps.left, t = caps.top, rr = caps.right, b = caps.bottom;
        // Caps are in points, so they are multiplied by the image scale for source pixels but used
        // as-is for the destination. At scale 2, a 5-point left cap covers 10 source pixels and 5
        // destination points.
        float xs[4] = {src.x(), src.x() + l * scale, src.maxX() - rr * scale, src.maxX()};
        float ys[4] = {src.y(), src.y() + t * scale, src.maxY() - b * scale, src.maxY()};
        float xd[4] = {r.x(), r.x() + l, r.maxX() - rr, r.maxX()};
        float yd[4] = {r.y(), r.y() + t, r.maxY() - b, r.maxY()};
        // Inner seams on whole device pixels: a seam inside a pixel leaves it partly covered
        // by both pieces, and the backdrop shows through as a faint line.
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        // Snapping is only done when the current matrix is a pure scale and translation; under
        // rotation or skew, device pixels do not line up with x and y.
        if (m.xy == 0 && m.yx == 0 && m.xx != 0 && m.yy != 0) {
            // The value is mapped to device space, rounded and mapped back. At a device scale of 2
            // with offset 0, 10.3 becomes round(20.6) / 2 = 10.5.
            auto snap = [](float v, double k, double o) {
                return static_cast<float>((std::round(v * k + o) - o) / k);
            };
            // Only the two inner seams move, so the outer edges stay exactly on r.
            for (int i = 1; i <= 2; ++i) {
                xd[i] = snap(xd[i], m.xx, m.x0);
                yd[i] = snap(yd[i], m.yy, m.y0);
            }
        }
        // The nine pieces are drawn row by row: corners unscaled, edges stretched along one axis,
        // and the middle stretched along both.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                piece(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j],
                      {xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]});
    }
    cairo_surface_destroy(surface);
}

namespace {

// The underline and the coloured runs of a style on a layout of the text's bytes from `offset` on.
void decorate(PangoLayout* layout, std::size_t offset, std::size_t length, const TextStyle& style) {
    PangoAttrList* attrs = nullptr;
    auto add = [&](PangoAttribute* a, std::size_t from, std::size_t to) {
        // Ranges are in bytes of the whole text. They are clipped to this layout's slice and
        // shifted to start at zero, so a range outside the slice becomes empty.
        from = std::clamp(from, offset, offset + length) - offset;
        to = std::clamp(to, offset, offset + length) - offset;
        if (from >= to) {
            // An attribute that is not inserted must be freed here; once inserted, the list owns
            // it.
            pango_attribute_destroy(a);
            return;
        }
        // The list is made only when the first attribute lands, so a plain style leaves the
        // layout's attributes alone.
        if (!attrs) attrs = pango_attr_list_new();
        a->start_index = static_cast<guint>(from);
        a->end_index = static_cast<guint>(to);
        pango_attr_list_insert(attrs, a);
    };
    if (style.underlineFrom < style.underlineTo)
        add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), style.underlineFrom, style.underlineTo);
    for (const auto& run : style.runs) {
        if (run.from >= run.to) continue;
        // Pango colours are 16-bit. For example, 0.5 maps to lround(32767.5) = 32768.
        auto c16 = [](float v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); };
        add(pango_attr_foreground_new(c16(run.color.red), c16(run.color.green), c16(run.color.blue)), run.from, run.to);
        if (run.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), run.from, run.to);
    }
    if (!attrs) return;
    pango_layout_set_attributes(layout, attrs);
    // The layout keeps its own reference to the list, so this one is dropped.
    pango_attr_list_unref(attrs);
}

}  // namespace

void GraphicsContext::drawText(const std::string& text, const Rect& box, const TextStyle& style) {
    if (text.empty()) return;
    std::lock_guard lock(text::detail::mutex());
    cairo_save(cr_);
    // The extra half point keeps descenders on the box's last pixel row from being clipped.
    cairo_rectangle(cr_, box.x(), box.y(), box.width(), box.height() + 0.5);
    cairo_clip(cr_);
    setColor(cr_, style.color);
    if (style.numberOfLines != 1) {
        // Several lines: the rule text::block measures by, in the box.
        text::detail::LineBlock block(text, style.font, box.width(), box.height(), style.lineBreakMode,
                                      style.numberOfLines, style.alignment);
        decorate(block.wrapped(), 0, text.size(), style);
        cairo_save(cr_);
        // When there is a separate last-line layout, the wrapped layout is clipped at that line's
        // top, so the last layout alone draws the rest.
        const float shown = block.last() ? block.lastTop() : block.height();
        cairo_rectangle(cr_, box.x(), box.y(), box.width(), shown + 0.5);
        cairo_clip(cr_);
        cairo_move_to(cr_, box.x(), box.y());
        pango_cairo_show_layout(cr_, block.wrapped());
        cairo_restore(cr_);
        if (block.last()) {
            // The last layout starts at byte lastStart of the text, so the decoration ranges are
            // shifted by that offset.
            decorate(block.last(), block.lastStart(), block.lastLength(), style);
            cairo_move_to(cr_, box.x(), box.y() + block.lastTop());
            pango_cairo_show_layout(cr_, block.last());
        }
        cairo_restore(cr_);
        return;
    }
    text::detail::LayoutOptions o;
    o.alignment = style.alignment;
    o.mode = style.lineBreakMode;
    // Only truncating modes need a width to cut the line at. Otherwise the width keeps its
    // negative default, and the line is positioned by hand below.
    if (text::detail::truncates(o.mode)) o.width = box.width();  // else no wrapping: the line is clipped
    PangoLayout* layout = text::detail::createLayout(text, style.font, o);
    decorate(layout, 0, text.size(), style);
    float x = box.x();
    if (o.width < 0) {
        float w = text::detail::linesWidth(layout, 0);
        // With no layout width, alignment is done by hand from the measured width. For example, a
        // 60-wide line centred in a 100-wide box starts 20 in.
        if (style.alignment == TextAlignment::Center) x = box.x() + (box.width() - w) / 2;
        if (style.alignment == TextAlignment::Right) x = box.maxX() - w;
    }
    cairo_move_to(cr_, x, box.y());
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
    g_object_unref(layout);
}

}  // namespace plat

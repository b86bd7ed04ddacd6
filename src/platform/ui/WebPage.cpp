/*
 * Wraps the litehtml engine for one page. create checks the raw bytes and the markup, then parses
 * with a shared default style sheet and checks how deeply layout-costly boxes nest. Impl is the
 * engine's container: it measures text with Pango, draws with cairo, and makes the engine's
 * elements as subclasses that cut oversized lengths and span counts. layout counts measured pieces
 * and aborts by throwing once a budget or the caller's stop test is hit. After that the page stays
 * failed, and draw and the queries return nothing. Image addresses the engine asks for are queued
 * for takeImageRequests, and arrived pictures come back through setImage within a byte budget.
 */
#include "platform/ui/WebPage.h"

#include <algorithm>
#include <cairo.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include <unicode/ustring.h>

#include <litehtml/litehtml.h>
#include <litehtml/el_anchor.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_tr.h>
#include <pango/pangocairo.h>

#include "platform/foundation/Utf8.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/WebPageCheck.h"
#include "platform/ui/WebView.h"

namespace plat {
namespace {

// What a browser assumes before a page's own styles.
constexpr const char* kDefaultStyles = R"(
html, address, blockquote, body, center, dd, div, dl, dt, fieldset, form, frame, frameset,
h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, menu, dir, hr, pre, header, footer, section,
article, nav, aside, main, figure, figcaption, details, summary, legend { display: block; }
head, script, style, title, meta, link, base, noscript, template, area, param { display: none; }
html { color: black; background: white; }
body { margin: 8px; line-height: normal; }
li { display: list-item; }
p, blockquote, dl, pre, figure { margin-top: 1em; margin-bottom: 1em; }
ul, ol { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
dd { margin-left: 40px; }
blockquote { margin-left: 40px; margin-right: 40px; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
pre { white-space: pre; }
center { text-align: center; }
a { color: #0645ad; text-decoration: underline; cursor: pointer; }
hr { border: 1px inset #999; margin: 0.5em 0; height: 0; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
input, button, select, textarea { display: inline-block; border: 1px solid #999; padding: 2px 4px; }
)";

// Handed to the engine as its default font size, in pixels.
constexpr int kDefaultFontSize = 16;

// Created on first use and never freed; every page shares it.
litehtml::context& styleContext() {
    // Parsed once; litehtml only reads it.
    static litehtml::context* const made = [] {
        auto* c = new litehtml::context();
        c->load_master_stylesheet(kDefaultStyles);
        return c;
    }();
    return *made;
}

// The metrics are computed once, when the engine asks for the font.
struct PageFont {
    Font font;
    int decoration = 0;
    litehtml::font_metrics metrics;
};

// The engine's 0 to 255 alpha becomes 0 to 1; used to compare border colours.
Color colorOf(const litehtml::web_color& c) { return Color::rgb(c.red, c.green, c.blue, c.alpha / 255.0f); }

// Each 0 to 255 channel is scaled to cairo's 0 to 1.
void setSource(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// The engine's boxes in doubles: its own sums of a box's sides are ints, which a page's sizes may
// carry past their range.
double rightOf(const litehtml::position& p) { return double(p.x) + p.width; }
// For example, y = 2,000,000,000 with height 500,000,000 gives 2.5e9 here, a sum past what an int
// holds.
double bottomOf(const litehtml::position& p) { return double(p.y) + p.height; }

// Goes round the corners clockwise from the top left. cairo_arc joins each arc to the previous
// corner by a straight line, which draws the sides.
void roundedPath(cairo_t* cr, double x, double y, double w, double h, const litehtml::border_radiuses& r) {
    // One corner: a quarter ellipse from angle a0, or the corner point itself without a radius.
    auto corner = [cr](double cx, double cy, double rx, double ry, double a0) {
        if (rx <= 0 || ry <= 0) {
            cairo_line_to(cr, cx, cy);
            return;
        }
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // The scale turns the unit circle into an ellipse with radii rx and ry. The path is kept
        // in user space, so restoring the transform leaves it intact.
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
        cairo_restore(cr);
    };
    // Drops any path already under way, so the first corner starts fresh.
    cairo_new_path(cr);
    corner(x + r.top_left_x, y + r.top_left_y, r.top_left_x, r.top_left_y, M_PI);
    corner(x + w - r.top_right_x, y + r.top_right_y, r.top_right_x, r.top_right_y, 3 * M_PI / 2);
    corner(x + w - r.bottom_right_x, y + h - r.bottom_right_y, r.bottom_right_x, r.bottom_right_y, 0);
    corner(x + r.bottom_left_x, y + h - r.bottom_left_y, r.bottom_left_x, r.bottom_left_y, M_PI / 2);
    cairo_close_path(cr);
}

void roundedPath(cairo_t* cr, const litehtml::position& p, const litehtml::border_radiuses& r) {
    roundedPath(cr, p.x, p.y, p.width, p.height, r);
}

// Only the horizontal radii are checked; a corner with no horizontal radius is drawn as a point
// anyway.
bool hasRadius(const litehtml::border_radiuses& r) {
    return r.top_left_x > 0 || r.top_right_x > 0 || r.bottom_left_x > 0 || r.bottom_right_x > 0;
}

// Numbers of attributes the engine turns into work, clamped as the HTML standard does (spans)
// or to what a marker can show (list counters).
long clampedNumber(const char* value, long low, long high, long fallback) {
    if (!value) return fallback;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(value, &end, 10);
    if (end == value) return fallback;
    return std::clamp(v, low, high);
}

constexpr long kMaxColspan = 1000;
constexpr long kMaxRowspan = 65534;
constexpr long kMaxListCounter = 99999;

// Lengths a page gives are cut to what the engine's integer geometry holds with room to add
// them up: a number of each unit at most kMaxLength pixels (font sizes at most kMaxFontSize).
constexpr double kMaxLength = 100000;
constexpr int kMaxFontSize = 1000;

// The pixels one of the unit may be (relative units at their largest base).
double pixelsPer(std::string_view unit) {
    std::string u(unit);
    for (char& c : u) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (u == "%") return kMaxLength / 1000;  // ten times what it is a part of
    if (u == "em" || u == "ex" || u == "rem" || u == "ch") return kMaxFontSize;
    if (u == "vw" || u == "vh" || u == "vmin" || u == "vmax") return kMaxLength / 1000;
    if (u == "in") return 96;
    if (u == "cm") return 96 / 2.54;
    if (u == "mm") return 96 / 25.4;
    if (u == "pc") return 16;
    if (u == "pt") return 4.0 / 3;
    return 1;
}

// The properties that hold lengths (the engine splits shorthands into these), never an address.
bool holdsLengths(std::string_view name) {
    if (name.find("image") != std::string_view::npos) return false;
    for (std::string_view start : {"margin", "padding", "border", "width", "height", "min-", "max-", "left", "top",
                                   "right", "bottom", "text-indent", "line-height", "font-size", "letter-spacing",
                                   "word-spacing", "background-position", "background-size", "-litehtml-border-spacing"})
        if (name.substr(0, start.size()) == start) return true;
    return false;
}

// value with each number past its unit's bound cut to the bound; false when none was.
bool boundLengths(std::string_view value, std::string& out) {
    bool changed = false;
    out.clear();
    std::size_t i = 0;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#'; };
    while (i < value.size()) {
        const char c = value[i];
        const bool startsNumber = (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+') &&
                                  (i == 0 || !word(value[i - 1]));
        // A character that does not start a number is copied on its own, or, if it is a word
        // character, with the rest of its word.
        if (!startsNumber) {
            // A word (a colour's #digits, a name with digits) goes as it is.
            std::size_t end = i + 1;
            if (word(c))
                while (end < value.size() && (word(value[end]) || value[end] == '-')) ++end;
            out.append(value.substr(i, end - i));
            i = end;
            continue;
        }
        std::size_t end = i;
        if (value[end] == '-' || value[end] == '+') ++end;
        const std::size_t digits = end;
        while (end < value.size() && (std::isdigit(static_cast<unsigned char>(value[end])) || value[end] == '.')) ++end;
        // A lone sign or a lone point is not a number and is copied as it is.
        if (end == digits || (end == digits + 1 && value[digits] == '.')) {
            out.append(value.substr(i, end - i));
            i = end;
            continue;
        }
        // An exponent is taken only when a digit, or a sign and a digit, follows the e; otherwise
        // the e is read as the unit.
        if (end + 1 < value.size() && (value[end] == 'e' || value[end] == 'E') &&
            (std::isdigit(static_cast<unsigned char>(value[end + 1])) ||
             ((value[end + 1] == '-' || value[end + 1] == '+') && end + 2 < value.size() &&
              std::isdigit(static_cast<unsigned char>(value[end + 2]))))) {
            end += 2;
            while (end < value.size() && std::isdigit(static_cast<unsigned char>(value[end]))) ++end;
        }
        std::size_t unitEnd = end;
        while (unitEnd < value.size() && (std::isalpha(static_cast<unsigned char>(value[unitEnd])) || value[unitEnd] == '%'))
            ++unitEnd;
        const std::string number(value.substr(i, end - i));
        const double v = std::strtod(number.c_str(), nullptr);
        // The bound depends on the unit that follows the number.
        const double most = std::floor(kMaxLength / pixelsPer(value.substr(end, unitEnd - end)));
        // Out-of-range or non-finite numbers, such as "1e999", which strtod turns into infinity,
        // fall to the else branch.
        if (std::isfinite(v) && std::fabs(v) <= most) {
            out += number;
        } else {
            // The bound is written as a whole number with the original sign; the original digits
            // and exponent are dropped.
            out += (v < 0 ? "-" : "") + std::to_string(static_cast<long>(most));
            changed = true;
        }
        out.append(value.substr(end, unitEnd - end));
        i = unitEnd;
    }
    return changed;
}

// An element of the engine whose lengths stay within the bounds above, whether they come from
// its styles or from its size attributes (which the engine turns into styles).
template <class Base>
class Bounded : public Base {
public:
    using Base::Base;
    // Returns the engine's own string unless the property holds lengths and bounding changed it.
    const litehtml::tchar_t* get_style_property(const litehtml::tchar_t* name, bool inherited,
                                                const litehtml::tchar_t* def) const override {
        const char* v = Base::get_style_property(name, inherited, def);
        if (!name || !v || !holdsLengths(name)) return v;
        std::string bounded;
        if (!boundLengths(v, bounded)) return v;
        // Stored per property name, so the pointer returned for one property stays valid when
        // another is asked for, until this one is asked for again.
        std::string& kept = kept_[name];
        kept = std::move(bounded);
        return kept.c_str();
    }
    // Font sizes are kept between 0 and kMaxFontSize pixels.
    int get_font_size() const override { return std::clamp(Base::get_font_size(), 0, kMaxFontSize); }

private:
    mutable std::map<std::string, std::string> kept_;
};

// Table cells. colspan is clamped to 1 through 1000 and rowspan to 0 through 65534; an unreadable
// value becomes 1.
class BoundedCell final : public Bounded<litehtml::el_td> {
public:
    using Bounded::Bounded;
    const litehtml::tchar_t* get_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* def) const override {
        const char* v = Bounded::get_attr(name, def);
        if (name && v && !std::strcmp(name, "colspan")) return keep(clampedNumber(v, 1, kMaxColspan, 1));
        if (name && v && !std::strcmp(name, "rowspan")) return keep(clampedNumber(v, 0, kMaxRowspan, 1));
        return v;
    }

private:
    // One string per cell, so a returned pointer stays valid only until the next colspan or
    // rowspan lookup on the same cell.
    const char* keep(long v) const {
        kept_ = std::to_string(v);
        return kept_.c_str();
    }
    mutable std::string kept_;
};

// Used for ol and li: start and value are clamped to ±99999, and an unreadable value becomes 1.
class BoundedListTag final : public Bounded<litehtml::html_tag> {
public:
    using Bounded::Bounded;
    const litehtml::tchar_t* get_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* def) const override {
        const char* v = Bounded::get_attr(name, def);
        if (name && v && (!std::strcmp(name, "start") || !std::strcmp(name, "value"))) {
            kept_ = std::to_string(clampedNumber(v, -kMaxListCounter, kMaxListCounter, 1));
            return kept_.c_str();
        }
        return v;
    }

private:
    mutable std::string kept_;
};

// Edges that only touch do not count, so a box of zero width or height never intersects anything.
bool intersects(const litehtml::position& a, const litehtml::position& b) {
    return a.x < rightOf(b) && b.x < rightOf(a) && a.y < bottomOf(b) && b.y < bottomOf(a);
}

}  // namespace

struct WebPage::Impl final : litehtml::document_container {
    std::string baseUrl;
    std::string title;
    litehtml::document::ptr document;
    // Used until the first layout sets them.
    float viewportWidth = 320, viewportHeight = 480;
    Size laidOut;

    // Ids start at 1, so the engine never receives 0 as a font handle.
    std::map<litehtml::uint_ptr, PageFont> fonts;
    litehtml::uint_ptr lastFont = 0;
    std::map<std::string, ImagePtr> images;  // arrived pictures by resolved address
    std::size_t imageBytes = 0;              // their decoded pixels
    // Layout is stopped past a budget of measured pieces: whatever makes the engine's work grow
    // faster than the page (layout again inside layout) ends there, not minutes later.
    struct TooMuchWork {};
    // Counted only while counting is set, which is during layout; measuring while drawing is
    // neither counted nor stopped.
    std::size_t work = 0;
    bool counting = false, failed = false;
    bool (*stop)() = nullptr;  // of the layout under way
    void countWork() {
        // The throw unwinds through the engine and is caught in layout, which marks the page as
        // failed.
        if (counting && (++work > WebPage::kMaxLayoutWork || (stop && stop()))) throw TooMuchWork{};
    }
    // asked holds every address requested in the page's life, so each is queued once. requests
    // holds those not yet taken.
    std::set<std::string> asked;
    std::vector<std::string> requests;

    struct Clip {
        litehtml::position pos;
        litehtml::border_radiuses radius;
        // An axis marked invalid is not clipped; applyClips widens it to ±100,000.
        bool validX = true, validY = true;
    };
    std::vector<Clip> clips;
    litehtml::position drawn;  // the rectangle being drawn: nothing outside it is painted

    // A base given by the engine is first resolved against the page's base. A null src resolves ""
    // against that base.
    std::string resolve(const char* src, const char* base) const {
        std::string from = base && *base ? WebView::resolve(baseUrl, base) : baseUrl;
        return WebView::resolve(from, src ? src : "");
    }

    // Intersects every clip on the stack into cairo's clip. Callers wrap this in cairo_save and
    // cairo_restore, so the clip ends with the call.
    void applyClips(cairo_t* cr) {
        for (const Clip& c : clips) {
            litehtml::position p = c.pos;
            if (!c.validX) p.x = -100000, p.width = 200000;
            if (!c.validY) p.y = -100000, p.height = 200000;
            if (hasRadius(c.radius)) roundedPath(cr, p, c.radius);
            else cairo_rectangle(cr, p.x, p.y, p.width, p.height);
            cairo_clip(cr);
        }
    }

    // The caller holds the text mutex and must unref the returned layout.
    PangoLayout* layoutFor(const char* text, const PageFont& f) const {
        PangoLayout* layout = text::detail::createLayout(text ? text : "", f.font, {});
        return layout;
    }

    // Fonts: every family is the drawing family; size and weight are the page's.
    litehtml::uint_ptr create_font(const char*, int size, int weight, litehtml::font_style, unsigned int decoration,
                                   litehtml::font_metrics* fm) override {
        PageFont f;
        // The family and style are not used. The size is clamped to 1 through 400, and weights
        // from 600 up are bold.
        f.font = Font{"", static_cast<float>(std::clamp(size, 1, 400)), weight >= 600};
        f.decoration = static_cast<int>(decoration);
        {
            std::lock_guard lock(text::detail::mutex());
            PangoLayout* layout = layoutFor("x", f);
            PangoContext* context = pango_layout_get_context(layout);
            const PangoFontDescription* desc = pango_layout_get_font_description(layout);
            PangoFontMetrics* metrics = pango_context_get_metrics(context, desc, nullptr);
            // Pango units are converted to pixels and rounded up. For example, an ascent of 15360
            // with PANGO_SCALE 1024 gives 15.
            f.metrics.ascent = static_cast<int>(std::ceil(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
            f.metrics.descent = static_cast<int>(std::ceil(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
            f.metrics.height = f.metrics.ascent + f.metrics.descent;
            PangoRectangle ink;
            pango_layout_get_pixel_extents(layout, &ink, nullptr);
            // The ink height of "x" stands for the x-height, or half the ascent when there is no
            // ink.
            f.metrics.x_height = ink.height > 0 ? ink.height : f.metrics.ascent / 2;
            pango_font_metrics_unref(metrics);
            g_object_unref(layout);
        }
        if (fm) *fm = f.metrics;
        litehtml::uint_ptr id = ++lastFont;
        fonts[id] = f;
        return id;
    }
    void delete_font(litehtml::uint_ptr font) override { fonts.erase(font); }

    int text_width(const char* text, litehtml::uint_ptr font) override {
        // Counted before any check, so even an empty piece or an unknown font uses budget.
        countWork();
        auto it = fonts.find(font);
        if (it == fonts.end() || !text || !*text) return 0;
        std::lock_guard lock(text::detail::mutex());
        PangoLayout* layout = layoutFor(text, it->second);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        g_object_unref(layout);
        // The logical width rounded to pixels. For example, 51200 Pango units give 50.
        return static_cast<int>(std::lround(logical.width / double(PANGO_SCALE)));
    }

    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr font, litehtml::web_color color,
                   const litehtml::position& pos) override {
        auto it = fonts.find(font);
        // Pieces outside the rectangle being drawn are skipped before any Pango work.
        if (it == fonts.end() || !text || !*text || !intersects(pos, drawn)) return;
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        const PageFont& f = it->second;
        cairo_save(cr);
        applyClips(cr);
        setSource(cr, color);
        {
            std::lock_guard lock(text::detail::mutex());
            PangoLayout* layout = layoutFor(text, f);
            // The baseline sits at the box's bottom less the descent, and the layout is moved up
            // by its own baseline so its text lands on it.
            double baseline = bottomOf(pos) - f.metrics.descent;
            double layoutBaseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
            cairo_move_to(cr, pos.x, baseline - layoutBaseline);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
            // Decoration lines are one sixteenth of the font size thick, at least 1 pixel: 32 px
            // text gets 2 px lines.
            double lineWidth = std::max(1.0, f.font.size / 16.0);
            auto line = [&](double y) {
                cairo_rectangle(cr, pos.x, y, pos.width, lineWidth);
                cairo_fill(cr);
            };
            // An underline sits 1.5 px below the baseline, a line-through half the x-height above
            // it, and an overline at the box's top.
            if (f.decoration & litehtml::font_decoration_underline) line(baseline + 1.5);
            if (f.decoration & litehtml::font_decoration_linethrough) line(baseline - f.metrics.x_height / 2.0);
            if (f.decoration & litehtml::font_decoration_overline) line(pos.y);
        }
        cairo_restore(cr);
    }

    // 96 / 72 pixels per point: 12 pt gives 16 px.
    int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 4.0 / 3.0)); }
    int get_default_font_size() const override { return kDefaultFontSize; }
    const char* get_default_font_name() const override { return kDrawingFontFamily; }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        const litehtml::position& p = marker.pos;
        if (!intersects(p, drawn)) return;
        cairo_save(cr);
        applyClips(cr);
        setSource(cr, marker.color);
        double cx = p.x + p.width / 2.0, cy = p.y + p.height / 2.0, r = std::min(p.width, p.height) / 2.0;
        // circle is a stroked ring and square a filled box. Every other type except none, disc
        // included, is a filled disc.
        switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
            cairo_set_line_width(cr, 1);
            // The radius is reduced by half the 1 px line so the ring stays inside the box, with
            // at least 0.5 px left.
            cairo_arc(cr, cx, cy, std::max(0.5, r - 0.5), 0, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case litehtml::list_style_type_square:
            cairo_rectangle(cr, p.x, p.y, p.width, p.height);
            cairo_fill(cr);
            break;
        case litehtml::list_style_type_none:
            break;
        default:
            cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        }
        cairo_restore(cr);
    }

    void load_image(const char* src, const char* base, bool) override {
        std::string url = resolve(src, base);
        // Empty addresses and repeated addresses are ignored, and once kMaxImages distinct
        // addresses have been asked for, no more are queued.
        if (url.empty() || asked.size() >= WebPage::kMaxImages || !asked.insert(url).second) return;
        requests.push_back(url);
    }

    // Words as the Unicode line-breaking rules cut them, so that closing punctuation stays with
    // the character before it; every space is its own piece, as the engine expects.
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& onWord,
                    const std::function<void(const litehtml::tchar_t*)>& onSpace) override {
        if (!text || !*text) return;
        std::string piece;
        // The callback gets UTF-16 ranges, which are converted back to UTF-8 for the engine.
        const bool split = webcheck::splitAtLineBreaks(text, [&](std::u16string_view units, int32_t from, int32_t to, bool space) {
            UErrorCode st = U_ZERO_ERROR;
            int32_t bytes = 0;
            const auto* at = reinterpret_cast<const UChar*>(units.data()) + from;
            // The first call only measures the length in bytes. It leaves an overflow status,
            // which is reset before the real conversion.
            u_strToUTF8(nullptr, 0, &bytes, at, to - from, &st);
            piece.assign(static_cast<std::size_t>(bytes), '\0');
            st = U_ZERO_ERROR;
            // The buffer has exactly bytes characters, so no terminator is written into it; c_str
            // still adds std::string's own terminator.
            u_strToUTF8(piece.data(), bytes, &bytes, at, to - from, &st);
            (space ? onSpace : onWord)(piece.c_str());
        });
        // When the split reports failure, the engine's own splitting is used.
        if (!split) document_container::split_text(text, onWord, onSpace);
    }

    void get_image_size(const char* src, const char* base, litehtml::size& sz) override {
        // Counted like text_width, since each image size adds work to layout.
        countWork();
        auto it = images.find(resolve(src, base));
        // An address with no picture yet gives 0 by 0; a picture that arrives later needs another
        // layout to take effect.
        if (it == images.end() || !it->second) {
            sz.width = sz.height = 0;
            return;
        }
        sz.width = static_cast<int>(std::lround(it->second->size().width));
        sz.height = static_cast<int>(std::lround(it->second->size().height));
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClips(cr);
        // The background is clipped to the border box, rounded when a radius is given, and to the
        // clip box, before the colour and the image are painted.
        if (hasRadius(bg.border_radius)) roundedPath(cr, bg.border_box, bg.border_radius);
        else cairo_rectangle(cr, bg.border_box.x, bg.border_box.y, bg.border_box.width, bg.border_box.height);
        cairo_clip(cr);
        cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
        cairo_clip(cr);
        if (bg.color.alpha > 0) {
            setSource(cr, bg.color);
            cairo_paint(cr);
        }
        if (!bg.image.empty()) {
            auto it = images.find(resolve(bg.image.c_str(), bg.baseurl.c_str()));
            auto pixels = it != images.end() && it->second ? it->second->pixels() : nullptr;
            if (pixels && pixels->width > 0 && bg.image_size.width > 0 && bg.image_size.height > 0) {
                // One pattern over the part of the box being drawn: the cost is that part's,
                // whatever the box's size and the picture's.
                const double w = bg.image_size.width, h = bg.image_size.height;
                const double x0 = bg.position_x, y0 = bg.position_y;
                const litehtml::position& c = bg.clip_box;
                // The area filled is the clip box cut to the rectangle being drawn.
                double left = std::max(c.x, drawn.x), top = std::max(c.y, drawn.y);
                double right = std::min(rightOf(c), rightOf(drawn)), bottom = std::min(bottomOf(c), bottomOf(drawn));
                bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                               bg.repeat == litehtml::background_repeat_repeat_x;
                bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                               bg.repeat == litehtml::background_repeat_repeat_y;
                // On an axis without repeat, the area is also cut to the single tile. For example,
                // a picture 50 wide at x0 = 10 gives a range of at most 10 to 60.
                if (!repeatX) left = std::max(left, x0), right = std::min(right, x0 + w);
                if (!repeatY) top = std::max(top, y0), bottom = std::min(bottom, y0 + h);
                if (right > left && bottom > top) {
                    // The surface uses the pixel buffer directly, with 4 bytes per pixel as the
                    // stride, and is destroyed before this returns.
                    cairo_surface_t* surface = cairo_image_surface_create_for_data(
                        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels->argb.data())),
                        CAIRO_FORMAT_ARGB32, pixels->width, pixels->height, pixels->width * 4);
                    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
                    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                    cairo_matrix_t m;
                    // Maps page space to picture pixels: the page point (x0, y0) lands on pixel
                    // (0, 0). A 100-pixel-wide picture shown 50 wide gives a scale of 2.
                    cairo_matrix_init_scale(&m, pixels->width / w, pixels->height / h);
                    cairo_matrix_translate(&m, -x0, -y0);
                    cairo_pattern_set_matrix(pattern, &m);
                    cairo_set_source(cr, pattern);
                    cairo_rectangle(cr, left, top, right - left, bottom - top);
                    cairo_fill(cr);
                    cairo_pattern_destroy(pattern);
                    cairo_surface_destroy(surface);
                }
            }
        }
        cairo_restore(cr);
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos, bool) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        auto shown = [](const litehtml::border& side) {
            return side.width > 0 && side.style != litehtml::border_style_none &&
                   side.style != litehtml::border_style_hidden && side.color.alpha > 0;
        };
        cairo_save(cr);
        applyClips(cr);
        // Only widths and colours are compared; the left side's style decides below whether the
        // ring is shown.
        bool same = b.left.width == b.top.width && b.left.width == b.right.width && b.left.width == b.bottom.width &&
                    colorOf(b.left.color) == colorOf(b.top.color) && colorOf(b.left.color) == colorOf(b.right.color) &&
                    colorOf(b.left.color) == colorOf(b.bottom.color);
        if (hasRadius(b.radius) && same && shown(b.left)) {
            // A rounded border of one width and colour: the ring between two rounded outlines.
            litehtml::border_radiuses inner = b.radius;
            const double w = b.left.width;
            // Each inner radius is the outer radius less the width, and never below 0. A radius of
            // 10 with width 3 gives 7; with width 12 it gives 0.
            for (int* v : {&inner.top_left_x, &inner.top_left_y, &inner.top_right_x, &inner.top_right_y,
                           &inner.bottom_left_x, &inner.bottom_left_y, &inner.bottom_right_x, &inner.bottom_right_y})
                *v = static_cast<int>(std::max(0.0, *v - w));
            // The even-odd rule leaves the area inside both outlines unpainted, so only the ring
            // between them is filled.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            roundedPath(cr, pos, b.radius);
            // Both paths are copied because roundedPath begins with cairo_new_path, which would
            // drop the previous outline.
            cairo_path_t* outer = cairo_copy_path(cr);
            roundedPath(cr, pos.x + w, pos.y + w, pos.width - 2 * w, pos.height - 2 * w, inner);
            cairo_path_t* innerPath = cairo_copy_path(cr);
            cairo_new_path(cr);
            cairo_append_path(cr, outer);
            cairo_append_path(cr, innerPath);
            setSource(cr, b.left.color);
            cairo_fill(cr);
            cairo_path_destroy(outer);
            cairo_path_destroy(innerPath);
        } else {
            // Each shown side is filled as a rectangle along its edge; the sides overlap at the
            // corners.
            auto fill = [&](const litehtml::border& side, double x, double y, double w, double h) {
                if (!shown(side)) return;
                setSource(cr, side.color);
                cairo_rectangle(cr, x, y, w, h);
                cairo_fill(cr);
            };
            fill(b.top, pos.x, pos.y, pos.width, b.top.width);
            fill(b.bottom, pos.x, bottomOf(pos) - b.bottom.width, pos.width, b.bottom.width);
            fill(b.left, pos.x, pos.y, b.left.width, pos.height);
            fill(b.right, rightOf(pos) - b.right.width, pos.y, b.right.width, pos.height);
        }
        cairo_restore(cr);
    }

    void set_caption(const char* caption) override { title = caption ? caption : ""; }
    void set_base_url(const char* base) override {
        // A relative base is resolved against the current base; an empty base leaves it unchanged.
        if (base && *base) baseUrl = WebView::resolve(baseUrl, base);
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const char*, const litehtml::element::ptr&) override {}
    void set_cursor(const char*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        // Only upper and lower case are changed, using GLib's UTF-8 mapping; other transforms
        // leave the text as it is.
        if (tt == litehtml::text_transform_uppercase || tt == litehtml::text_transform_lowercase) {
            gchar* changed = tt == litehtml::text_transform_uppercase ? g_utf8_strup(text.c_str(), -1)
                                                                       : g_utf8_strdown(text.c_str(), -1);
            if (changed) {
                text = changed;
                g_free(changed);
            }
        }
    }
    // Style sheets of other addresses are not fetched: the page keeps its own styles.
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool validX,
                  bool validY) override {
        clips.push_back({pos, radius, validX, validY});
    }
    void del_clip() override {
        // Removing a clip when none is left is ignored.
        if (!clips.empty()) clips.pop_back();
    }
    void get_client_rect(litehtml::position& client) const override {
        // The viewport at the origin, truncated to whole pixels.
        client = litehtml::position(0, 0, static_cast<int>(viewportWidth), static_cast<int>(viewportHeight));
    }
    std::shared_ptr<litehtml::element> create_element(const char* tag, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>& doc) override {
        if (!tag) return nullptr;
        const std::string_view t = tag;
        // Cells and list elements get their own subclasses so that their span and counter
        // attributes are clamped as well.
        if (t == "td" || t == "th") return std::make_shared<BoundedCell>(doc);
        if (t == "ol" || t == "li") return std::make_shared<BoundedListTag>(doc);
        // The engine's own kinds of element, each with its lengths bounded; those that draw
        // nothing (styles, scripts, the title, links, the base) stay the engine's.
        if (t == "img") return std::make_shared<Bounded<litehtml::el_image>>(doc);
        if (t == "table") return std::make_shared<Bounded<litehtml::el_table>>(doc);
        if (t == "tr") return std::make_shared<Bounded<litehtml::el_tr>>(doc);
        if (t == "p") return std::make_shared<Bounded<litehtml::el_para>>(doc);
        if (t == "a") return std::make_shared<Bounded<litehtml::el_anchor>>(doc);
        if (t == "div") return std::make_shared<Bounded<litehtml::el_div>>(doc);
        if (t == "font") return std::make_shared<Bounded<litehtml::el_font>>(doc);
        if (t == "body") return std::make_shared<Bounded<litehtml::el_body>>(doc);
        if (t == "br") return std::make_shared<Bounded<litehtml::el_break>>(doc);
        if (t == "style" || t == "script" || t == "title" || t == "link" || t == "base") return nullptr;
        return std::make_shared<Bounded<litehtml::html_tag>>(doc);
    }
    void get_media_features(litehtml::media_features& media) const override {
        // The viewport stands for the device, at 96 dpi with 8 bits per colour.
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = static_cast<int>(viewportWidth);
        media.height = media.device_height = static_cast<int>(viewportHeight);
        media.color = 8;
        media.color_index = 256;
        media.monochrome = 0;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        // A fixed language and culture are reported to the engine, whatever the page declares.
        language = "zh";
        culture = "CN";
    }

    // Appends the text of every leaf, depth-first and without separators, skipping script, style
    // and head subtrees.
    void collectText(const litehtml::element::ptr& el, std::string& out) const {
        if (!el) return;
        const char* tag = el->get_tagName();
        if (tag && (!std::strcmp(tag, "script") || !std::strcmp(tag, "style") || !std::strcmp(tag, "head")))
            return;
        if (el->get_children_count() == 0) {
            std::string piece;
            el->get_text(piece);
            out += piece;
            return;
        }
        for (std::size_t i = 0; i < el->get_children_count(); ++i) collectText(el->get_child(static_cast<int>(i)), out);
    }
};

namespace {

// Boxes whose width comes from their content (tables too, and the anonymous ones the engine
// wraps around orphan rows and cells) are laid out again inside each other's layout.
bool sizedByContent(const litehtml::element& el) {
    // Inline blocks, tables of both kinds, floats and absolutely or fixed positioned boxes count
    // as sized by their content.
    switch (el.get_display()) {
    case litehtml::display_inline_block:
    case litehtml::display_inline_table:
    case litehtml::display_table:
        return true;
    default:
        break;
    }
    auto position = el.get_element_position();
    return el.get_float() != litehtml::float_none || position == litehtml::element_position_absolute ||
           position == litehtml::element_position_fixed;
}

// The reason the styled page would take too long to lay out, or empty: each table inside a
// table (by tag or by style) doubles the layout's work, and mixed content-sized boxes nested
// deeply multiply it too. Walked without recursion.
std::string checkLayoutNesting(const litehtml::element::ptr& root) {
    struct Item {
        const litehtml::element* el;
        int tables, boxes;
    };
    // Each item carries the counts of tables and content-sized boxes on its path from the root.
    // For example, three tables nested inside one another give counts 1, 2 and 3.
    std::vector<Item> todo{{root.get(), 0, 0}};
    while (!todo.empty()) {
        Item item = todo.back();
        todo.pop_back();
        auto display = item.el->get_display();
        int tables = item.tables + (display == litehtml::display_table || display == litehtml::display_inline_table);
        int boxes = item.boxes + (sizedByContent(*item.el) ? 1 : 0);
        if (tables > webcheck::Limits::kMaxTableNesting) return "the page nests tables too deeply";
        if (boxes > webcheck::Limits::kMaxBoxNesting) return "the page nests boxes sized to their content too deeply";
        // Children are pushed in reverse so that they are visited in document order.
        for (std::size_t i = item.el->get_children_count(); i-- > 0;)
            if (auto child = item.el->get_child(static_cast<int>(i))) todo.push_back({child.get(), tables, boxes});
    }
    return {};
}

}  // namespace

std::shared_ptr<WebPage> WebPage::create(const std::string& html, const std::string& baseUrl, std::string* error) {
    // Every failure returns null and, when error is given, stores the reason there.
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return std::shared_ptr<WebPage>();
    };
    if (!isValidUtf8(html)) return fail("the page is not UTF-8 text");
    // The engine receives c_str(), so a NUL byte would cut the page short.
    if (html.find('\0') != std::string::npos) return fail("the page is not text");
    if (html.size() > kMaxBytes) return fail("the page is larger than " + std::to_string(kMaxBytes) + " bytes");
    // The text checks run before parsing, so a page they refuse is never handed to the engine.
    if (std::string why = webcheck::precheck(html); !why.empty()) return fail(why);
    if (std::string why = webcheck::checkTree(html); !why.empty()) return fail(why);
    // Key is needed to construct a WebPage, so only code that can make a Key, such as create, can
    // build one.
    auto page = std::make_shared<WebPage>(Key{}, baseUrl);
    // The document keeps a plain pointer to impl_ as its container; the page owns both.
    page->impl_->document = litehtml::document::createFromUTF8(html.c_str(), page->impl_.get(), &styleContext());
    if (!page->impl_->document || !page->impl_->document->root()) return fail("the page has no document");
    if (std::string why = checkLayoutNesting(page->impl_->document->root()); !why.empty()) return fail(why);
    return page;
}

WebPage::WebPage(Key, const std::string& baseUrl) : impl_(std::make_unique<Impl>()) { impl_->baseUrl = baseUrl; }

// The document goes before the container whose fonts it deletes.
WebPage::~WebPage() { impl_->document.reset(); }

const std::string& WebPage::title() const { return impl_->title; }
const std::string& WebPage::baseUrl() const { return impl_->baseUrl; }

Size WebPage::layout(float width, float viewportHeight, bool (*stop)()) {
    // After a failed layout, every later call returns an empty size without work.
    if (impl_->failed) return {};
    impl_->stop = stop;
    // The viewport is at least 1 by 1.
    impl_->viewportWidth = std::max(1.0f, width);
    impl_->viewportHeight = std::max(1.0f, viewportHeight);
    impl_->work = 0;
    impl_->counting = true;
    try {
        // Media queries are evaluated again for the new viewport before rendering.
        impl_->document->media_changed();
        impl_->document->render(static_cast<int>(impl_->viewportWidth));
    } catch (const Impl::TooMuchWork&) {
        // The engine's state is left half-way: the page is not drawn or asked again.
        impl_->failed = true;
        impl_->laidOut = {};
    }
    // Counting is turned off here so that measuring outside layout can never throw.
    impl_->counting = false;
    impl_->stop = nullptr;
    if (impl_->failed) return {};
    // The width is at least the viewport's. With width 320, a 500-wide document gives 500 and a
    // 200-wide one gives 320.
    impl_->laidOut = {std::max(impl_->viewportWidth, static_cast<float>(impl_->document->width())),
                      static_cast<float>(impl_->document->height())};
    return impl_->laidOut;
}

bool WebPage::layoutFailed() const { return impl_->failed; }

std::size_t WebPage::layoutWork() const { return impl_->work; }

Size WebPage::size() const { return impl_->laidOut; }

// Any successful layout leaves a width of at least 1, so this is 0 only before the first layout or
// after a failed one.
float WebPage::laidOutWidth() const { return impl_->laidOut.width > 0 ? impl_->viewportWidth : 0; }

void WebPage::draw(GraphicsContext& context, const Rect& visible) {
    if (impl_->failed) return;
    // The origin is rounded down and the size up, plus one, so partly covered pixels are drawn. A
    // visible x of 10.5 with width 20.2 gives x 10 and width 22.
    litehtml::position clip(static_cast<int>(std::floor(visible.x())), static_cast<int>(std::floor(visible.y())),
                            static_cast<int>(std::ceil(visible.width())) + 1,
                            static_cast<int>(std::ceil(visible.height())) + 1);
    // The clip stack is emptied before and after, so clips the engine left unbalanced cannot reach
    // another draw.
    impl_->clips.clear();
    impl_->drawn = clip;
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    // Drawn at offset 0, 0, so page coordinates are the context's coordinates.
    impl_->document->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
    cairo_restore(cr);
    impl_->clips.clear();
}

std::vector<std::string> WebPage::takeImageRequests() {
    std::vector<std::string> out;
    // The queue is handed over and emptied; addresses already asked for are never queued again.
    out.swap(impl_->requests);
    return out;
}

std::size_t WebPage::imageBytes() const { return impl_->imageBytes; }

bool WebPage::setImage(const std::string& url, const ImagePtr& image) {
    if (!image || !image->hasPixels()) return false;
    auto pixels = image->pixels();
    // Counted as 4 bytes per pixel.
    std::size_t bytes = static_cast<std::size_t>(pixels->width) * static_cast<std::size_t>(pixels->height) * 4;
    std::size_t before = 0;
    if (auto it = impl_->images.find(url); it != impl_->images.end() && it->second)
        before = static_cast<std::size_t>(it->second->pixels()->width) * it->second->pixels()->height * 4;
    // Past the page's budget the picture is not shown: the page keeps what fits.
    if (impl_->imageBytes - before + bytes > kMaxImageBytes) return false;
    impl_->imageBytes = impl_->imageBytes - before + bytes;
    impl_->images[url] = image;
    return true;
}

std::optional<std::string> WebPage::linkAt(Point point) const {
    if (impl_->failed) return std::nullopt;
    auto root = impl_->document->root();
    if (!root) return std::nullopt;
    // The point is rounded down to whole pixels.
    int x = static_cast<int>(std::floor(point.x)), y = static_cast<int>(std::floor(point.y));
    // Walks up from the element at the point. The nearest a element decides: one without an href
    // gives no link, even when an outer one has an href.
    for (auto el = root->get_element_by_point(x, y, x, y); el; el = el->parent()) {
        const char* tag = el->get_tagName();
        if (tag && !std::strcmp(tag, "a")) {
            const char* href = el->get_attr("href");
            if (href && *href) return impl_->resolve(href, nullptr);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

namespace {

// Where an element stands: its own box, or for an inline element (which has none) the boxes
// of what it holds.
Rect frameOf(const litehtml::element::ptr& el) {
    // An element with a box of its own returns that box. Otherwise it returns the union of its
    // children's non-empty frames, found recursively, or an empty Rect when there are none.
    litehtml::position p = el->get_placement();
    if (p.width > 0 && p.height > 0)
        return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.width),
                static_cast<float>(p.height)};
    Rect all;
    bool any = false;
    for (std::size_t i = 0; i < el->get_children_count(); ++i) {
        Rect r = frameOf(el->get_child(static_cast<int>(i)));
        if (r.isEmpty()) continue;
        all = any ? all.unionWith(r) : r;
        any = true;
    }
    return all;
}

}  // namespace

std::vector<WebPage::Link> WebPage::links() const {
    std::vector<Link> out;
    if (impl_->failed) return out;
    auto root = impl_->document->root();
    if (!root) return out;
    // Only a elements with a non-empty href are listed. The href is resolved against the page's
    // base, and each link gets its text and its frame.
    for (const auto& el : root->select_all("a")) {
        const char* href = el->get_attr("href");
        if (!href || !*href) continue;
        Link link;
        link.href = impl_->resolve(href, nullptr);
        impl_->collectText(el, link.text);
        link.frame = frameOf(el);
        out.push_back(std::move(link));
    }
    return out;
}

std::string WebPage::text() const {
    std::string out;
    if (impl_->failed) return out;
    impl_->collectText(impl_->document->root(), out);
    return out;
}

std::vector<std::string> WebPage::lines() const {
    if (impl_->failed) return {};
    // Every piece of text with where it stands; pieces on one line share their top.
    std::map<int, std::map<int, std::string>> rows;
    std::vector<litehtml::element::ptr> todo{impl_->document->root()};
    while (!todo.empty()) {
        auto el = todo.back();
        todo.pop_back();
        if (!el) continue;
        const char* tag = el->get_tagName();
        if (tag && (!std::strcmp(tag, "script") || !std::strcmp(tag, "style") || !std::strcmp(tag, "head"))) continue;
        if (el->get_children_count() == 0) {
            std::string piece;
            el->get_text(piece);
            litehtml::position p = el->get_placement();
            // Empty pieces and those with no width are left out; pieces at the same position are
            // joined.
            if (!piece.empty() && p.width > 0) rows[p.y][p.x] += piece;
            continue;
        }
        for (std::size_t i = 0; i < el->get_children_count(); ++i) todo.push_back(el->get_child(static_cast<int>(i)));
    }
    std::vector<std::string> out;
    for (const auto& [y, row] : rows) {
        std::string line;
        for (const auto& [x, piece] : row) line += piece;
        out.push_back(line);
    }
    return out;
}

}  // namespace plat

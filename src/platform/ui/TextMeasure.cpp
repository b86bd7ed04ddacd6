/*
 * Text measurement, hit testing and caret geometry over Pango. Every public function takes the
 * detail mutex, builds a layout with createLayout, reads from it and unrefs it before returning.
 * LineBlock decides how many wrapped lines a label shows, and builds a separate ellipsized layout
 * for the last line when text is cut. releaseFontPages gives back memory pages of mapped font
 * files.
 */
#include "platform/ui/TextMeasure.h"

#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/ui/TextEngine.h"

namespace plat::text {
namespace detail {

// A function-local static, so it is made on first use, before any layout is built.
std::mutex& mutex() {
    static std::mutex m;
    return m;
}

namespace {

// Built once on first use and never freed. The font map is released at once because the context
// holds its own reference. Turning off glyph-position rounding keeps fractional advances, so
// widths scale linearly with the font size.
PangoContext* sharedContext() {
    static PangoContext* ctx = [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72.0);
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, opts);
        cairo_font_options_destroy(opts);
        pango_context_set_round_glyph_positions(c, FALSE);
        g_object_unref(map);  // the context keeps it
        return c;
    }();
    return ctx;
}

}  // namespace

PangoLayout* createLayout(const std::string& text, const Font& font, const LayoutOptions& o) {
    PangoLayout* layout = pango_layout_new(sharedContext());
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, kDrawingFontFamily);
    // An absolute size in Pango units, so font.size points become font.size layout units at this
    // resolution.
    pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));

    // A negative width leaves the layout unwrapped. Every mode other than CharWrap wraps by word,
    // breaking inside a word only when it does not fit.
    if (o.width >= 0) {
        pango_layout_set_width(layout, static_cast<int>(std::lround(o.width * PANGO_SCALE)));
        pango_layout_set_wrap(layout, o.mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        if (truncates(o.mode)) {
            PangoEllipsizeMode e = o.mode == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                                   : o.mode == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                             : PANGO_ELLIPSIZE_END;
            pango_layout_set_ellipsize(layout, e);
            // A height of -1 gives each paragraph at most one line, so truncating modes ellipsize
            // instead of wrapping.
            pango_layout_set_height(layout, -1);  // one line
        }
    }
    PangoAlignment a = o.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                       : o.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, a);
    return layout;
}

// With n at or past the line count, or 0 or less, this is the whole logical height. Otherwise it
// is the bottom of line n. Example: n = 2 steps once and returns the second line's bottom edge.
float linesHeight(PangoLayout* layout, int n) {
    int count = pango_layout_get_line_count(layout);
    if (n <= 0 || n >= count) {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return static_cast<float>(logical.height) / PANGO_SCALE;
    }
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    for (int i = 0; i < n - 1; ++i) pango_layout_iter_next_line(it);
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    pango_layout_iter_free(it);
    return static_cast<float>(y1) / PANGO_SCALE;
}

float linesWidth(PangoLayout* layout, int n) {
    int count = pango_layout_get_line_count(layout);
    // Logical widths are used, and n past the line count is cut to the count.
    int limit = n <= 0 ? count : std::min(n, count);
    int widest = 0;
    for (int i = 0; i < limit; ++i) {
        PangoRectangle logical;
        pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, i), nullptr, &logical);
        widest = std::max(widest, logical.width);
    }
    return static_cast<float>(widest) / PANGO_SCALE;
}

namespace {

// The widest of the first n lines (none when n <= 0).
float widestOf(PangoLayout* layout, int n) { return n > 0 ? linesWidth(layout, n) : 0; }

// The loop stops at the last line when index runs past it, so the top of the last line is
// returned.
float lineTopOf(PangoLayout* layout, int index) {
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    for (int i = 0; i < index && pango_layout_iter_next_line(it); ++i) {
    }
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    pango_layout_iter_free(it);
    return static_cast<float>(y0) / PANGO_SCALE;
}

// What the last line shown holds: the rest of its paragraph, a forced line break in it made an
// en space of the same byte length (so offsets into the text hold). `more`: text follows it.
std::string restOfParagraph(const std::string& text, std::size_t from, bool& more) {
    std::string rest = text.substr(std::min(from, text.size()));
    // The paragraph ends at the first of these three breaks.
    std::size_t end = std::min({rest.find('\n'), rest.find('\r'), rest.find("\xE2\x80\xA9")});
    // more is set only when something other than whitespace follows the break, so a trailing
    // newline adds no ellipsis.
    more = end != std::string::npos && rest.find_first_not_of(" \t\r\n", end) != std::string::npos;
    if (end != std::string::npos) rest.resize(end);
    for (std::size_t at = rest.find("\xE2\x80\xA8"); at != std::string::npos; at = rest.find("\xE2\x80\xA8", at))
        rest[at + 2] = '\x82';
    return rest;
}

}  // namespace

LineBlock::LineBlock(const std::string& text, const Font& font, float width, float maxHeight, LineBreakMode mode,
                     int maxLines, TextAlignment alignment) {
    LayoutOptions o;
    // A width of 0 or less means no wrapping.
    o.width = width > 0 ? width : -1;
    // The truncating modes are wrapped by word here, so wrapped_ never holds an ellipsis.
    o.mode = mode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
    o.alignment = alignment;
    wrapped_ = createLayout(text, font, o);
    const int count = pango_layout_get_line_count(wrapped_);
    int keep = maxLines > 0 ? std::min(maxLines, count) : count;
    if (maxHeight > 0)
        while (keep > 1 && linesHeight(wrapped_, keep) > maxHeight + 0.001f) --keep;
    lines_ = std::max(keep, 1);
    height_ = linesHeight(wrapped_, lines_);
    lastTop_ = lineTopOf(wrapped_, lines_ - 1);
    // last_ is only built when lines were cut, a width is set, and the mode truncates. Otherwise
    // the block simply stops after lines_ lines and last_ stays null.
    if (lines_ < count && width > 0 && truncates(mode)) {
        // start_index is a byte offset into the text, so lastStart_ is one too.
        lastStart_ = static_cast<std::size_t>(pango_layout_get_line_readonly(wrapped_, lines_ - 1)->start_index);
        LayoutOptions lo;
        lo.width = width;
        lo.mode = mode;
        lo.alignment = alignment;
        bool more = false;
        std::string rest = restOfParagraph(text, lastStart_, more);
        lastLength_ = rest.size();
        // Later paragraphs left out: the line says so even where its own text fits.
        if (more) rest += "\u2026";
        last_ = createLayout(rest, font, lo);
        // The width counts the lines above the last from wrapped_, plus last_'s one line.
        width_ = std::max(widestOf(wrapped_, lines_ - 1), widestOf(last_, 1));
    } else {
        width_ = widestOf(wrapped_, lines_);
    }
}

LineBlock::~LineBlock() {
    // last_ exists only on the truncating path; wrapped_ is always made.
    if (last_) g_object_unref(last_);
    g_object_unref(wrapped_);
}

}  // namespace detail

namespace {

// Rounds up but ignores float noise: 17.0004 gives 17 and 17.2 gives 18.
float up(float v) { return std::ceil(v - 0.001f); }

}  // namespace

Size measure(const std::string& text, const Font& font) {
    // Empty text returns early, without the lock.
    if (text.empty()) return {0, 0};
    std::lock_guard lock(detail::mutex());
    PangoLayout* layout = detail::createLayout(text, font, {});
    Size s{up(detail::linesWidth(layout, 0)), up(detail::linesHeight(layout, 0))};
    g_object_unref(layout);
    return s;
}

Size measure(const std::string& text, const Font& font, Size constraint, LineBreakMode mode) {
    if (text.empty()) return {0, 0};
    // Wrapping modes measure as a block of any number of lines; the others take one line.
    if (mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap) return block(text, font, constraint, mode, 0).size;
    std::lock_guard lock(detail::mutex());
    detail::LayoutOptions o;
    o.mode = mode;
    o.width = constraint.width > 0 ? constraint.width : -1;
    PangoLayout* layout = detail::createLayout(text, font, o);
    float width = detail::linesWidth(layout, 1);
    if (constraint.width > 0) width = std::min(width, constraint.width);
    Size s{up(width), up(detail::linesHeight(layout, 1))};
    g_object_unref(layout);
    return s;
}

Block block(const std::string& text, const Font& font, Size box, LineBreakMode mode, int maxLines) {
    if (text.empty()) return {};
    std::lock_guard lock(detail::mutex());
    detail::LineBlock b(text, font, box.width, box.height, mode, maxLines);
    float width = b.width();
    if (box.width > 0) width = std::min(width, box.width);
    // truncated is true exactly when LineBlock built an ellipsized last line.
    return {{up(width), up(b.height())}, b.lines(), b.last() != nullptr};
}

float lineHeight(const Font& font) {
    std::lock_guard lock(detail::mutex());
    // A fixed one-character sample, so the height is the same for any text in this font.
    PangoLayout* layout = detail::createLayout("8", font, {});
    float h = up(detail::linesHeight(layout, 1));
    g_object_unref(layout);
    return h;
}

int lineCount(const std::string& text, const Font& font, float width, LineBreakMode mode) {
    if (text.empty()) return 0;
    std::lock_guard lock(detail::mutex());
    detail::LayoutOptions o;
    o.width = width > 0 ? width : -1;
    // The mode is passed as is. With a width set, a truncating mode ellipsizes each paragraph to
    // one line, so the count is then the number of paragraphs.
    o.mode = mode;
    PangoLayout* layout = detail::createLayout(text, font, o);
    int n = pango_layout_get_line_count(layout);
    g_object_unref(layout);
    return n;
}

std::optional<std::size_t> indexAt(const std::string& text, const Font& font, float width, Point point,
                                   LineBreakMode mode) {
    if (text.empty() || point.x < 0 || point.y < 0) return std::nullopt;
    std::lock_guard lock(detail::mutex());
    detail::LayoutOptions o;
    o.mode = mode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
    o.width = width > 0 ? width : -1;
    PangoLayout* layout = detail::createLayout(text, font, o);
    int index = 0, trailing = 0;
    // The coordinates are in points, relative to a left-aligned layout. The returned index is a
    // byte offset, and a point outside the text gives nullopt.
    const bool inside = pango_layout_xy_to_index(layout, static_cast<int>(std::lround(point.x * PANGO_SCALE)),
                                                 static_cast<int>(std::lround(point.y * PANGO_SCALE)), &index,
                                                 &trailing);
    g_object_unref(layout);
    if (!inside) return std::nullopt;
    return static_cast<std::size_t>(index);
}

namespace {

// A layout as drawText makes it for an editable text; index clamped to the text and to a
// character's start.
PangoLayout* editingLayout(const std::string& text, const Font& font, float width, TextAlignment alignment) {
    detail::LayoutOptions o;
    o.width = width > 0 ? width : -1;
    o.alignment = alignment;
    // The mode stays at the default WordWrap.
    return detail::createLayout(text, font, o);
}

int byteIndex(const std::string& text, std::size_t index) {
    index = std::min(index, text.size());
    while (index > 0 && index < text.size() && (static_cast<unsigned char>(text[index]) & 0xc0) == 0x80) --index;
    return static_cast<int>(index);
}

float points(int pango) { return static_cast<float>(pango) / PANGO_SCALE; }

}  // namespace

Rect caretAt(const std::string& text, const Font& font, float width, std::size_t index, TextAlignment alignment) {
    std::lock_guard lock(detail::mutex());
    PangoLayout* layout = editingLayout(text, font, width, alignment);
    PangoRectangle strong{};
    // Pango cuts a text at its first invalid byte: the caret stays within what it kept.
    const int kept = static_cast<int>(std::strlen(pango_layout_get_text(layout)));
    pango_layout_get_cursor_pos(layout, std::min(byteIndex(text, index), kept), &strong, nullptr);
    g_object_unref(layout);
    // The strong cursor, as a rect of zero width with the line's height.
    return {points(strong.x), points(strong.y), 0, points(strong.height)};
}

std::vector<Rect> rangeRects(const std::string& text, const Font& font, float width, std::size_t from, std::size_t to,
                             TextAlignment alignment) {
    std::vector<Rect> out;
    const int first = byteIndex(text, from), last = byteIndex(text, to);
    if (first >= last) return out;
    std::lock_guard lock(detail::mutex());
    PangoLayout* layout = editingLayout(text, font, width, alignment);
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        const int start = std::max(first, line->start_index), end = std::min(last, line->start_index + line->length);
        // continue in a do-while jumps to the condition, so lines outside the range still advance
        // the iterator.
        if (start >= end) continue;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        int* ranges = nullptr;
        int n = 0;
        // One line can give several x ranges, for example across mixed text directions. Each
        // becomes its own rect with the full line height.
        pango_layout_line_get_x_ranges(line, start, end, &ranges, &n);
        for (int i = 0; i < n; ++i)
            out.push_back({points(ranges[2 * i]), points(logical.y), points(ranges[2 * i + 1] - ranges[2 * i]),
                           points(logical.height)});
        g_free(ranges);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    g_object_unref(layout);
    return out;
}

std::pair<std::size_t, std::size_t> lineAt(const std::string& text, const Font& font, float width, std::size_t index) {
    std::lock_guard lock(detail::mutex());
    PangoLayout* layout = editingLayout(text, font, width, TextAlignment::Left);
    int line = 0, x = 0;
    pango_layout_index_to_line_x(layout, byteIndex(text, index), FALSE, &line, &x);
    PangoLayoutLine* l = pango_layout_get_line_readonly(layout, line);
    std::size_t first = l ? static_cast<std::size_t>(l->start_index) : 0;
    std::size_t last = l ? first + static_cast<std::size_t>(l->length) : text.size();
    g_object_unref(layout);
    // A wrapped line's last space belongs to it, but the caret after it is the next line's start.
    last = std::min(last, text.size());
    // Example: "hello world" wrapped after "hello " gives a first line [0, 6), trimmed to [0, 5).
    // The last line of the text is never trimmed.
    if (last > first && last < text.size() && text[last - 1] == ' ') --last;
    return {first, last};
}

namespace {

bool isFontFile(std::string path) {
    for (auto& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The suffix is checked on a lowercased copy, so ".TTF" matches, and the path must be longer
    // than the suffix.
    for (const char* suffix : {".ttf", ".ttc", ".otf", ".otc"})
        if (path.size() > 4 && path.compare(path.size() - 4, 4, suffix) == 0) return true;
    return false;
}

}  // namespace

// Reads the process's own memory maps and advises the kernel to drop the pages of read-only,
// private mappings whose path ends in a font suffix. Pages of such file-backed mappings are read
// back from the file on the next access. Without a maps file it does nothing.
void releaseFontPages() {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        int pathAt = 0;
        // %n does not count towards the sscanf result. A line with no path leaves pathAt at 0 and
        // is skipped, along with any line that has too few fields.
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &from, &to, perms, &pathAt) < 3 || pathAt <= 0) continue;
        std::string path = line + pathAt;
        while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
        // Only a private mapping never written: its pages are the file's, and nothing is lost.
        if (perms[1] != '-' || perms[3] != 'p' || to <= from || !isFontFile(path)) continue;
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
    std::fclose(maps);
}

}  // namespace plat::text

// Fontconfig keeps its caches for the life of the process, as does the D-Bus connection SDL
// opens for the desktop's sound; the leak checker of sanitizer builds is told so. (Only the
// sanitizer runtime calls this; a program has one, so the window's entry lives here too.)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libcairo.so\nleak:libdbus-1.so\n";
}

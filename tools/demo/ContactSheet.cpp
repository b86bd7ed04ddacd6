/*
 * Draws every added entry's PNG into one grid image with a numbered caption under each. write
 * loads all pictures first, because the row height comes from the tallest thumbnail, and then
 * paints the cells row by row. The result goes to path plus ".part" and is renamed onto path. On
 * any failure, every surface made so far is destroyed and the reason goes to *error.
 */
#include "ContactSheet.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Every picture is scaled to this width and keeps its proportions: a 1080×1920 picture becomes
// 240×426.67.
constexpr double kThumbWidth = 240;   // pixels; the step pictures keep their proportions
constexpr double kGap = 16;
// Room under each thumbnail for a caption of at most two lines at 15 pixels.
constexpr double kCaptionHeight = 54;
constexpr const char* kFont = "WenQuanYi Micro Hei";

// Draws text in a box width wide with its top left at (x, y). The text is centred, wrapped at word
// or character breaks and cut with an ellipsis after its second line. The font description is
// freed once the layout holds it, and the layout is released after drawing.
void drawText(cairo_t* cr, const std::string& text, double x, double y, double width, double size, bool bold) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, kFont);
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_height(layout, -2);  // at most two lines
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace

// Columns below 1 become 1, so write never divides by zero columns.
std::shared_ptr<ContactSheet> ContactSheet::create(int columns) {
    auto sheet = std::make_shared<ContactSheet>(Passkey{});
    sheet->columns_ = std::max(1, columns);
    return sheet;
}

bool ContactSheet::write(const std::string& path, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Refused before any surface exists; this also keeps count, and so columns, above zero.
    if (entries_.empty()) return fail("no pictures");
    std::vector<cairo_surface_t*> pictures;
    double thumbHeight = 0;
    for (const auto& e : entries_) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(e.picture.c_str());
        // A failed load returns an error surface rather than null, so it is checked by its status
        // and still destroyed, together with every picture loaded before it.
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(s) <= 0) {
            cairo_surface_destroy(s);
            for (auto* p : pictures) cairo_surface_destroy(p);
            return fail("cannot read " + e.picture);
        }
        const double h = kThumbWidth * cairo_image_surface_get_height(s) / cairo_image_surface_get_width(s);
        thumbHeight = std::max(thumbHeight, h);
        pictures.push_back(s);
    }
    const int count = static_cast<int>(entries_.size());
    const int columns = std::min(columns_, count);
    // Rounded-up division: 7 pictures in 5 columns fill 2 rows; 3 pictures give one row that is
    // only 3 columns wide.
    const int rows = (count + columns - 1) / columns;
    const double cellWidth = kThumbWidth + kGap, cellHeight = thumbHeight + kCaptionHeight + kGap;
    // With 5 columns and 2 rows of thumbnails 426.67 high: width 16 + 5 × 256 = 1296, height 16 +
    // 2 × 496.67 = 1009 after truncation.
    const int width = static_cast<int>(kGap + columns * cellWidth);
    const int height = static_cast<int>(kGap + rows * cellHeight);

    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    for (int i = 0; i < count; ++i) {
        const double x = kGap + (i % columns) * cellWidth, y = kGap + (i / columns) * cellHeight;
        cairo_surface_t* s = pictures[static_cast<std::size_t>(i)];
        const double k = kThumbWidth / cairo_image_surface_get_width(s);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, k, k);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
        cairo_set_line_width(cr, 1);
        // The frame spans the row's height, not the picture's own, so frames in a row line up; the
        // half-pixel offset puts the one-pixel line on whole pixels.
        cairo_rectangle(cr, x - 0.5, y - 0.5, kThumbWidth + 1, thumbHeight + 1);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        const std::string caption = std::to_string(i + 1) + ". " + entries_[static_cast<std::size_t>(i)].caption;
        drawText(cr, caption, x, y + thumbHeight + 6, kThumbWidth, 15, false);
    }
    cairo_destroy(cr);
    for (auto* p : pictures) cairo_surface_destroy(p);

    std::error_code ec;
    const std::filesystem::path target(path);
    // A failure to make the directories is not reported here; the write below then fails instead.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // The temporary sits beside the target, so a failed write leaves any existing target as it
    // was.
    const std::string temporary = path + ".part";
    const cairo_status_t written = cairo_surface_write_to_png(sheet, temporary.c_str());
    cairo_surface_destroy(sheet);
    if (written != CAIRO_STATUS_SUCCESS) {
        std::filesystem::remove(temporary, ec);
        return fail("cannot write " + path);
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return fail("cannot write " + path);
    }
    return true;
}

#pragma once
// Internal: the Pango set-up shared by measurement and drawing. Include from .cpp files only.
#include <mutex>
#include <string>

#include <pango/pangocairo.h>

#include "platform/ui/Font.h"

namespace plat::text::detail {

// Pango is not thread-safe; every call below runs under this lock.
std::mutex& mutex();

struct LayoutOptions {
    float width = -1;  // points; below 0: no wrapping
    LineBreakMode mode = LineBreakMode::WordWrap;
    int maxLines = 0;  // 0: any number; used for truncation of the last line
    TextAlignment alignment = TextAlignment::Left;
};

// A new layout (g_object_unref it) from the process-wide font map at 72 dpi without hinting,
// so one point is one unit and sizes do not depend on the drawing scale.
PangoLayout* createLayout(const std::string& text, const Font& font, const LayoutOptions& options);

// Height in points of the first n lines (all when n <= 0), and the widest of them.
float linesHeight(PangoLayout* layout, int n);
float linesWidth(PangoLayout* layout, int n);

}  // namespace plat::text::detail

#pragma once
// Internal: the Pango set-up shared by measurement and drawing. Include from .cpp files only.
#include <cstddef>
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
    TextAlignment alignment = TextAlignment::Left;
};

// The modes that cut a line with an ellipsis instead of wrapping it.
inline bool truncates(LineBreakMode m) {
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateMiddle || m == LineBreakMode::TruncateTail;
}

// A new layout (g_object_unref it) from the process-wide font map at 72 dpi without hinting,
// so one point is one unit and sizes do not depend on the drawing scale.
PangoLayout* createLayout(const std::string& text, const Font& font, const LayoutOptions& options);

// Height in points of the first n lines (all when n <= 0), and the widest of them.
float linesHeight(PangoLayout* layout, int n);
float linesWidth(PangoLayout* layout, int n);

// A text of several lines as a label shows it; text::block measures it and drawText draws it.
// Wrapped to width (0 or less: only at line breaks) by character in CharWrap mode and by word
// in every other; at most maxLines lines (0: any number) and as many whole lines as maxHeight
// holds (0 or less: any), never fewer than one. When a truncating mode leaves text out, the
// last line shown holds the rest of its paragraph on one line, ellipsized by the mode (and
// closed by an ellipsis when later paragraphs are left out).
class LineBlock {
public:
    LineBlock(const std::string& text, const Font& font, float width, float maxHeight, LineBreakMode mode,
              int maxLines, TextAlignment alignment = TextAlignment::Left);
    ~LineBlock();
    LineBlock(const LineBlock&) = delete;
    LineBlock& operator=(const LineBlock&) = delete;

    PangoLayout* wrapped() const { return wrapped_; }  // every line, none ellipsized
    PangoLayout* last() const { return last_; }        // the ellipsized last line, or null
    int lines() const { return lines_; }               // lines shown
    // The bytes of the text last() shows: [lastStart, lastStart + lastLength).
    std::size_t lastStart() const { return lastStart_; }
    std::size_t lastLength() const { return lastLength_; }
    float lastTop() const { return lastTop_; }            // top of the last line shown
    // The lines shown in points: the widest and their height (not rounded).
    float width() const { return width_; }
    float height() const { return height_; }

private:
    PangoLayout* wrapped_ = nullptr;
    PangoLayout* last_ = nullptr;
    int lines_ = 0;
    std::size_t lastStart_ = 0, lastLength_ = 0;
    float lastTop_ = 0, width_ = 0, height_ = 0;
};

}  // namespace plat::text::detail

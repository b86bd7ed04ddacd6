#pragma once
// Text measurement through Pango, in points. Sizes are rounded up to whole points, as the
// phone's measuring calls do, so layouts built from them are stable.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace plat::text {

// One line, never wrapped (line breaks in the text still start new lines).
Size measure(const std::string& text, const Font& font);

// Wrapped to constraint.width (0 or less: no limit) by word or character; lines that do not
// fit into constraint.height (0 or less: no limit) are left out. Truncating and clipping
// modes measure one line cut to the width.
Size measure(const std::string& text, const Font& font, Size constraint,
             LineBreakMode mode = LineBreakMode::WordWrap);

// A text of several lines as a label shows it in a box: wrapped to box.width (0 or less: only at
// line breaks) by character in CharWrap mode and by word in every other, at most maxLines lines
// (0: any number) and as many whole lines as box.height holds (0 or less: any), at least one.
// When a truncating mode leaves text out, the last line shown holds the rest, ellipsized by the
// mode. A drawn text whose numberOfLines is not 1 is laid out by the same rule in its box.
struct Block {
    Size size;                // rounded up to whole points
    int lines = 0;            // lines shown
    bool ellipsized = false;  // the last line shown is cut by the mode
};
Block block(const std::string& text, const Font& font, Size box, LineBreakMode mode, int maxLines);

// Height of one line of the font (rounded up) and the number of lines the text takes when
// wrapped to width.
float lineHeight(const Font& font);
int lineCount(const std::string& text, const Font& font, float width,
              LineBreakMode mode = LineBreakMode::WordWrap);

// The byte index of the character under a point of the text laid out from (0, 0), wrapped to
// width; nullopt when the point is off every line's ink box.
std::optional<std::size_t> indexAt(const std::string& text, const Font& font, float width, Point point,
                                   LineBreakMode mode = LineBreakMode::WordWrap);

// Where an editing caret goes, for text laid out from (0, 0) as drawText lays it: wrapped to
// width by word (0 or less: one unwrapped line), aligned within that width. caretAt answers the
// insertion point before byte `index` as a zero-width rect one line high; rangeRects the boxes
// covering bytes [from, to), one a line; lineAt the bytes [first, last) of the line holding
// byte `index` (its break or line feed left out).
Rect caretAt(const std::string& text, const Font& font, float width, std::size_t index,
             TextAlignment alignment = TextAlignment::Left);
std::vector<Rect> rangeRects(const std::string& text, const Font& font, float width, std::size_t from, std::size_t to,
                             TextAlignment alignment = TextAlignment::Left);
std::pair<std::size_t, std::size_t> lineAt(const std::string& text, const Font& font, float width, std::size_t index);

// Lets go of the font files' pages mapped into the process (the text libraries map each font
// file whole, read-only, and each glyph they read maps the pages about it too): they stay in
// the system's page cache and come back a page at a time when a glyph not drawn yet is read.
// For an idle moment after drawing that readied what the next screens show.
void releaseFontPages();

}  // namespace plat::text

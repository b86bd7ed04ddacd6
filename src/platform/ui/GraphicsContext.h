#pragma once
// Drawing calls over a Cairo context, in points. Views draw their own content through it.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;

namespace plat {

class Image;

struct TextStyle {
    Font font = Font::system(17);
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    int numberOfLines = 1;  // 0: any number
    // Bytes [underlineFrom, underlineTo) of the text are underlined (an input method's
    // composition); nothing when they are equal.
    std::size_t underlineFrom = 0, underlineTo = 0;
    // Bytes [from, to) drawn in their own colour, optionally underlined (links).
    struct Run {
        std::size_t from = 0, to = 0;
        Color color = Color::black();
        bool underline = false;
    };
    std::vector<Run> runs;
};

class GraphicsContext {
public:
    explicit GraphicsContext(cairo_t* cr) : cr_(cr) {}
    cairo_t* cairo() const { return cr_; }

    void save();
    void restore();
    void translate(float x, float y);
    void concat(const AffineTransform& t);
    void clipRect(const Rect& r);
    void clipRoundedRect(const Rect& r, float radius);

    void fillRect(const Rect& r, Color c);
    void fillRoundedRect(const Rect& r, float radius, Color c);
    // A border of the width inside the rectangle.
    void strokeRoundedRect(const Rect& r, float radius, float width, Color c);
    void strokeLine(Point from, Point to, float width, Color c);

    // Draws the image into the rectangle: stretched by its cap insets, or as a placeholder
    // (a plain box of the image's size with its name) when it has no pixels.
    void drawImage(const Image& image, const Rect& r);
    void drawPlaceholder(const std::string& name, const Rect& r);
    // Lays the text out in the box's width (lines, truncation, alignment) from its top.
    void drawText(const std::string& text, const Rect& box, const TextStyle& style);

private:
    cairo_t* cr_;
};

}  // namespace plat

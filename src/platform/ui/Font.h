#pragma once
// A font: a family name (empty for the system font), a size in points and a bold flag. Every
// font is drawn and measured with WenQuanYi Micro Hei, so Chinese text has real glyphs; the
// name is kept for what the screens asked for.
#include <string>

namespace plat {

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

enum class LineBreakMode {
    WordWrap = 0,
    CharWrap,
    Clip,
    TruncateHead,
    TruncateTail,
    TruncateMiddle,
};

struct Font {
    std::string name;  // empty: the system font
    float size = 17;
    bool bold = false;

    static Font system(float size) { return {"", size, false}; }
    static Font boldSystem(float size) { return {"", size, true}; }
    static Font named(std::string name, float size);  // a name containing "Bold" is bold
    static float systemFontSize() { return 14; }
    static float labelFontSize() { return 17; }
    static float buttonFontSize() { return 15; }

    bool isSystem() const { return name.empty(); }
    bool operator==(const Font&) const = default;
};

// The one family that draws every font.
inline constexpr const char* kDrawingFontFamily = "WenQuanYi Micro Hei";

}  // namespace plat

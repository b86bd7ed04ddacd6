#pragma once
// A read-only text: font, colours, optional shadow, alignment, number of lines and how lines
// break, shrinking to fit. The text block is centred vertically in the bounds.
#include <optional>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {

class Label : public View {
public:
    static std::shared_ptr<Label> create(const Rect& frame = {});
    explicit Label(Key, const Rect& frame = {});
    const char* className() const override { return "Label"; }
    void addToFingerprint(Fingerprint& f) const override;

    // Absent and empty differ only for callers that ask; both show nothing.
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> c) { highlightedTextColor_ = c; noteScreenChange(); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; noteScreenChange(); }
    std::optional<Color> shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> c) { shadowColor_ = c; noteScreenChange(); }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { shadowOffset_ = s; noteScreenChange(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; noteScreenChange(); }
    int numberOfLines() const { return numberOfLines_; }  // 0: any number
    void setNumberOfLines(int n) { numberOfLines_ = n; noteScreenChange(); }
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode m) { lineBreakMode_ = m; noteScreenChange(); }
    // A one-line text wider than the label shrinks, down to minimumFontSize, until it fits; what
    // still does not fit is cut by the line-break mode.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool a);
    float minimumFontSize() const { return minimumFontSize_; }  // 0: the font's own size
    void setMinimumFontSize(float size);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; noteScreenChange(); }

    // The font the text is drawn in now: the font, or the shrunk one that fits the width.
    Font fittedFont() const;
    // The colour the text is drawn in now.
    Color currentTextColor() const;
    // The size the text takes within size (its lines limited by numberOfLines).
    Size sizeThatFits(Size size) const override;
    // Where the text block sits inside bounds.
    Rect textRect() const;

    std::string displayedText() const override { return text_.value_or(""); }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    std::optional<std::string> text_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_, shadowColor_;
    Size shadowOffset_{0, -1};
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    float minimumFontSize_ = 0;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
    bool highlighted_ = false, adjustsFontSize_ = false, enabled_ = true;
};

}  // namespace plat

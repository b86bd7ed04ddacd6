/*
 * Draws a read-only string with optional shadow, and size fitting. Each setter notes a screen
 * change and asks for a redraw. fittedFont picks the drawn size; textRect places the text block
 * vertically centred in the bounds; draw paints within that block, with the shadow first and the
 * text on top. currentTextColor folds the enabled and highlighted states into one colour.
 */
#include "platform/ui/Label.h"

#include <algorithm>

#include "platform/ui/Fingerprint.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {

std::shared_ptr<Label> Label::create(const Rect& frame) { return std::make_shared<Label>(Key{}, frame); }

// Labels do not take touches, so a tap passes to what lies under them.
Label::Label(Key, const Rect& frame) : View(Key{}, frame) { setUserInteractionEnabled(false); }

void Label::setText(std::optional<std::string> text) {
    noteScreenChange();
    // An equal text returns before the animation note and redraw. The screen change is still
    // noted, since it is called before the check.
    if (text == text_) return;
    text_ = std::move(text);
    ViewAnimation::noteChange(*this, "contents");
    setNeedsDisplay();
}

void Label::setFont(const Font& font) {
    noteScreenChange();
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(Color c) {
    noteScreenChange();
    textColor_ = c;
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool a) {
    noteScreenChange();
    adjustsFontSize_ = a;
    setNeedsDisplay();
}

void Label::setMinimumFontSize(float size) {
    noteScreenChange();
    // Negative sizes clamp to 0, which fittedFont reads as "shrink no lower than the font's own
    // size".
    minimumFontSize_ = std::max(size, 0.0f);
    setNeedsDisplay();
}

Font Label::fittedFont() const {
    const std::string& t = text_.value_or("");
    const float width = bounds().width();
    // Shrinking applies only to a single-line label with text and a positive width. Otherwise the
    // set font is used as is.
    if (!adjustsFontSize_ || numberOfLines_ != 1 || t.empty() || width <= 0) return font_;
    // The floor never exceeds the font size, so a minimum larger than the font cannot enlarge the
    // text. Example: a 17-point font with minimum 12 and text 140 wide in 100 steps 16.5, 16, …
    // and stops at the first size that fits, or at 12.
    const float floor = minimumFontSize_ > 0 ? std::min(minimumFontSize_, font_.size) : font_.size;
    Font f = font_;
    // Half-point steps: measurements are whole points, finer steps change nothing.
    while (f.size > floor && text::measure(t, f).width > width) f.size = std::max(floor, f.size - 0.5f);
    return f;
}

Color Label::currentTextColor() const {
    // A disabled label is dimmed to 44% of its colour's alpha. Being disabled takes precedence
    // over the highlight colour.
    if (!enabled_) return textColor_.withAlpha(textColor_.alpha * 0.44f);
    if (highlighted_ && highlightedTextColor_) return *highlightedTextColor_;
    return textColor_;
}

Size Label::sizeThatFits(Size size) const {
    const std::string& t = text_.value_or("");
    if (t.empty()) return {0, 0};
    // A single line ignores the offered size and reports the text's natural width.
    if (numberOfLines_ == 1) return text::measure(t, font_);
    return text::block(t, font_, {size.width > 0 ? size.width : 0, 0}, lineBreakMode_, numberOfLines_).size;
}

Rect Label::textRect() const {
    Rect b = bounds();
    const std::string& t = text_.value_or("");
    // Empty text gives a zero-sized rectangle at the vertical middle, so callers still get a
    // usable position.
    if (t.empty()) return {b.x(), b.y() + b.height() / 2, 0, 0};
    Size s;
    if (numberOfLines_ == 1) {
        s = text::measure(t, fittedFont());
        // A single line never reports wider than the bounds. What is left over is cut at draw time
        // by the line-break mode.
        s.width = std::min(s.width, b.width());
    } else {
        // As many lines as the bounds hold (at least one), as draw lays them out.
        s = text::block(t, font_, {b.width(), std::max(b.height(), 1.0f)}, lineBreakMode_, numberOfLines_).size;
    }
    float x = b.x();
    if (alignment_ == TextAlignment::Center) x = b.x() + (b.width() - s.width) / 2;
    if (alignment_ == TextAlignment::Right) x = b.maxX() - s.width;
    return {x, b.y() + (b.height() - s.height) / 2, s.width, s.height};
}

void Label::draw(GraphicsContext& ctx, const Rect&) {
    const std::string& t = text_.value_or("");
    if (t.empty()) return;
    Rect b = bounds();
    Rect r = textRect();
    TextStyle style;
    style.font = fittedFont();
    style.alignment = alignment_;
    style.lineBreakMode = lineBreakMode_;
    style.numberOfLines = numberOfLines_;
    style.color = currentTextColor();
    // The drawing box spans the full bounds width and takes only its vertical extent from
    // textRect, so drawText's own alignment sets the horizontal position.
    Rect box{b.x(), r.y(), b.width(), r.height()};
    if (shadowColor_) {
        TextStyle shadow = style;
        shadow.color = *shadowColor_;
        ctx.drawText(t, box.offset(shadowOffset_.width, shadowOffset_.height), shadow);
    }
    ctx.drawText(t, box, style);
}

void Label::addToFingerprint(Fingerprint& f) const {
    View::addToFingerprint(f);
    f.add(textColor_);
    // Beyond View's data, only the text colour and the highlighted and enabled flags go into the
    // fingerprint.
    f.add2(highlighted_ ? 1.f : 0.f, enabled_ ? 1.f : 0.f);
}

}  // namespace plat

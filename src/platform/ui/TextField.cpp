#include "platform/ui/TextField.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Fingerprint.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {
namespace {
constexpr float kClearButtonSize = 19;
constexpr float kClearButtonMargin = 6;

// One dot per code point from text_input::characters, so a character of two UTF-16 units still
// shows as a single dot.
std::string dots(const std::string& text) {
    std::string out;
    for (std::size_t i = 0, n = text_input::characters(text).size(); i < n; ++i) out += "\u25CF";
    return out;
}
}  // namespace

std::shared_ptr<TextField> TextField::create(const Rect& frame) { return std::make_shared<TextField>(Key{}, frame); }

TextField::TextField(Key, const Rect& frame) : EditableText<Control>(Key{}, frame) {
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

std::shared_ptr<TextField> TextField::fromNotification(const Notification& n) {
    return std::dynamic_pointer_cast<TextField>(text_input::viewOf(n));
}

void TextField::setPlaceholder(std::string p) {
    // Each setter calls noteScreenChange before the field changes, even when the new value equals
    // the old one.
    noteScreenChange();
    placeholder_ = std::move(p);
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s) {
    noteScreenChange();
    borderStyle_ = s;
    setNeedsDisplay();
}

void TextField::setBackground(ImagePtr image) {
    noteScreenChange();
    background_ = std::move(image);
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool s) {
    noteScreenChange();
    secure_ = s;
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode m) {
    noteScreenChange();
    clearMode_ = m;
    setNeedsDisplay();
}

void TextField::setLeftView(ViewPtr v) {
    noteScreenChange();
    // The old view is removed only while it is still this field's subview, so a view already moved
    // elsewhere is left where it is.
    if (leftView_ && leftView_->superview().get() == this) leftView_->removeFromSuperview();
    leftView_ = std::move(v);
    attachSideViews();
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode m) {
    noteScreenChange();
    leftMode_ = m;
    setNeedsLayout();
}

void TextField::setRightView(ViewPtr v) {
    noteScreenChange();
    if (rightView_ && rightView_->superview().get() == this) rightView_->removeFromSuperview();
    rightView_ = std::move(v);
    attachSideViews();
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode m) {
    noteScreenChange();
    rightMode_ = m;
    setNeedsLayout();
}

bool TextField::shows(TextFieldViewMode mode) const {
    switch (mode) {
        case TextFieldViewMode::Never: return false;
        case TextFieldViewMode::WhileEditing: return editing_;
        case TextFieldViewMode::UnlessEditing: return !editing_;
        case TextFieldViewMode::Always: return true;
    }
    // Reached only for a value outside the four listed modes.
    return false;
}

// ---- what is asked and announced ----

bool TextField::shouldBeginEditing() {
    auto d = delegate_.lock();
    // A delegate that is unset or already destroyed counts as agreement, here and in every other
    // should* call.
    return !d || d->textFieldShouldBeginEditing(*this);
}

bool TextField::shouldEndEditing() {
    auto d = delegate_.lock();
    return !d || d->textFieldShouldEndEditing(*this);
}

bool TextField::shouldChangeText(Range range, const std::string& replacement) {
    auto d = delegate_.lock();
    return !d || d->textFieldShouldChangeCharacters(*this, range, replacement);
}

void TextField::didBeginEditing() {
    // Order: relayout and redraw first, then the delegate, then the control's actions, and the
    // notification last. A listener at any step sees the field already marked as editing or not
    // editing.
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(control::EditingDidBegin);
    NotificationCenter::defaultCenter().post(TextFieldTextDidBeginEditingNotification, notificationObject());
}

void TextField::didEndEditing() {
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(control::EditingDidEnd);
    NotificationCenter::defaultCenter().post(TextFieldTextDidEndEditingNotification, notificationObject());
}

void TextField::didChangeText() {
    sendActionsForControlEvents(control::EditingChanged);
    NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, notificationObject());
}

// ---- keys ----

bool TextField::returnKey() {
    if (!editing_) return false;
    auto d = delegate_.lock();
    return !d || d->textFieldShouldReturn(*this);
}

// Returns false with nothing changed when the text is already empty, when the delegate refuses, or
// when a field not yet editing cannot become first responder. Otherwise it empties the text and
// the selection, then reports the change. Asking the delegate is not done through
// shouldChangeText.
bool TextField::clear() {
    noteScreenChange();
    if (text_.empty()) return false;
    // Holds a strong reference until the call returns, so the field outlives any release of its
    // last owner during the delegate or responder calls.
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock(); d && !d->textFieldShouldClear(*this)) return false;
    if (!editing_ && !becomeFirstResponder()) return false;
    text_.clear();
    selection_ = {};
    textReplaced();
    didChangeText();
    return true;
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
    // Read before the base call, which may change the tracking state. A touch released outside the
    // field, or on a disabled field, does nothing here.
    bool inside = !touches.empty() && isTracking() && pointInside(touches.front()->locationInView(this), &event);
    Point p = touches.empty() ? Point{} : touches.front()->locationInView(this);
    Control::touchesEnded(touches, event);
    if (!inside || !isEnabled()) return;
    // A tap on the clear button clears the field; a tap anywhere else starts editing.
    if (showsClearButton() && clearButtonRect().contains(p))
        clear();
    else
        becomeFirstResponder();
}

// ---- geometry ----

bool TextField::showsClearButton() const { return !text_.empty() && shows(clearMode_); }

// The button sits just left of a visible right view and is centred vertically. Example: bounds 200
// × 31 at the origin with no right view gives x = 200 − 6 − 19 = 175 and y = (31 − 19) / 2 = 6.
Rect TextField::clearButtonRect() const {
    if (!showsClearButton()) return {};
    Rect b = bounds();
    float right = b.maxX() - (rightView_ && shows(rightMode_) ? rightView_->frame().width() : 0);
    return {right - kClearButtonMargin - kClearButtonSize, b.y() + (b.height() - kClearButtonSize) / 2,
            kClearButtonSize, kClearButtonSize};
}

Rect TextField::textRect() const {
    Rect b = bounds();
    // Padding: 0 with no border, 7 for RoundedRect, and 2 for Line and Bezel.
    float pad = borderStyle_ == TextBorderStyle::None ? 0 : borderStyle_ == TextBorderStyle::RoundedRect ? 7 : 2;
    float left = b.x() + pad, right = b.maxX() - pad;
    if (leftView_ && shows(leftMode_)) left = std::max(left, b.x() + leftView_->frame().width());
    if (rightView_ && shows(rightMode_)) right = std::min(right, b.maxX() - rightView_->frame().width());
    // The text stops 2 points short of the clear button. Example: a RoundedRect field 200 wide
    // with the button at x 175 gets right = min(193, 173) = 173, so the text rect is 166 wide
    // starting at 7.
    if (showsClearButton()) right = std::min(right, clearButtonRect().x() - 2);
    // Clamped at zero width when side views and the button overlap.
    return {left, b.y(), std::max(0.0f, right - left), b.height()};
}

void TextField::attachSideViews() {
    // Subviews need the field's shared owner; a field still being made gets them on layout.
    if (weak_from_this().expired()) return;
    if (leftView_ && leftView_->superview().get() != this) addSubview(leftView_);
    if (rightView_ && rightView_->superview().get() != this) addSubview(rightView_);
}

void TextField::layoutSubviews() {
    attachSideViews();
    Rect b = bounds();
    if (leftView_) {
        Size s = leftView_->frame().size;
        // Each side view keeps its own size. It is pinned to its edge, centred vertically, and
        // hidden rather than removed when its mode says not to show.
        leftView_->setFrame({b.x(), b.y() + (b.height() - s.height) / 2, s.width, s.height});
        leftView_->setHidden(!shows(leftMode_));
    }
    if (rightView_) {
        Size s = rightView_->frame().size;
        rightView_->setFrame({b.maxX() - s.width, b.y() + (b.height() - s.height) / 2, s.width, s.height});
        rightView_->setHidden(!shows(rightMode_));
    }
}

std::string TextField::displayedText() const {
    if (text_.empty()) return placeholder_;
    return secure_ ? dots(text_) : text_;
}

void TextField::draw(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    // A background image replaces every border style.
    if (background_) {
        ctx.drawImage(*background_, b);
    } else if (borderStyle_ == TextBorderStyle::RoundedRect) {
        ctx.fillRoundedRect(b, 5, Color::white());
        ctx.strokeRoundedRect(b, 5, 0.5f, Color::rgb(204, 204, 204));
    } else if (borderStyle_ == TextBorderStyle::Line) {
        ctx.strokeRoundedRect(b, 0, 1, Color::black());
    } else if (borderStyle_ == TextBorderStyle::Bezel) {
        ctx.strokeRoundedRect(b, 0, 1, Color::gray());
    }
    TextStyle style;
    style.font = font_;
    style.alignment = alignment_;
    style.lineBreakMode = LineBreakMode::Clip;
    const Line at = lineLayout();
    const Rect& line = at.line;
    const bool selecting = editing_ && selection_.length > 0 && !text_.empty();
    // An empty field shows the placeholder in its own colour, with no clipping and no selection
    // band.
    if (text_.empty()) {
        style.color = Color::white(0.7f, 1);
        ctx.drawText(placeholder_, line, style);
    } else {
        const std::string shown = shownText();
        std::vector<Rect> band;
        if (selecting)
            for (Rect b : text::rangeRects(shown, font_, 0, shownIndex(selection_.location), shownIndex(selection_.end())))
                band.push_back({at.originX + b.x(), line.y(), b.width(), line.height()});
        ctx.save();
        // The clip keeps slid text, and the band, inside the line.
        ctx.clipRect(line);
        // The band is drawn before the text, so the text goes over it.
        drawCaret(ctx, band);
        style.color = isEnabled() ? textColor_ : textColor_.withAlpha(textColor_.alpha * 0.44f);
        // Marked text is underlined only when not secure, where the dots would not share the
        // text's byte offsets.
        if (!secure_) std::tie(style.underlineFrom, style.underlineTo) = markedBytes();
        if (at.slid) {
            // Slid: drawn from its own start, the line cutting it.
            style.alignment = TextAlignment::Left;
            ctx.drawText(shown, {at.originX, line.y(), line.maxX() - at.originX, line.height()}, style);
        } else {
            ctx.drawText(shown, line, style);
        }
        ctx.restore();
    }
    // Without a selection the caret is drawn after the clip is restored.
    if (!selecting) drawCaret(ctx, {});
    if (showsClearButton()) {
        Rect c = clearButtonRect();
        ctx.fillRoundedRect(c, c.width() / 2, Color::rgb(179, 179, 179));
        Rect x = c.inset(6, 6);
        ctx.strokeLine({x.minX(), x.minY()}, {x.maxX(), x.maxY()}, 1.5f, Color::white());
        ctx.strokeLine({x.maxX(), x.minY()}, {x.minX(), x.maxY()}, 1.5f, Color::white());
    }
}

std::string TextField::shownText() const { return secure_ ? dots(text_) : text_; }

// Turns a caret in UTF-16 units into a byte offset in shownText. Example: text "ab", caret 1: the
// prefix is "a", giving byte 1, or 1 × 3 = 3 bytes of dots when secure.
std::size_t TextField::shownIndex(std::size_t caret) const {
    const std::string before = utf16Substr(text_, 0, caret);
    return secure_ ? text_input::characters(before).size() * std::string("\u25CF").size() : before.size();
}

// Mutates slide_, although const, so the slide lasts between draws and the text moves only when
// the caret would leave the room. Width is measured on the placeholder when the text is empty.
TextField::Line TextField::lineLayout() const {
    const Rect r = textRect();
    const float lh = text::lineHeight(font_);
    Line at{{r.x(), r.y() + (r.height() - lh) / 2, r.width(), lh}, r.x()};
    const std::string shown = text_.empty() ? placeholder_ : shownText();
    const float width = text::caretAt(shown, font_, 0, shown.size()).x();
    const float room = at.line.width() - kCaretWidth;
    // When not editing, or when the text fits, the slide resets and the alignment places the
    // origin.
    if (!editing_ || text_.empty() || width <= room) {
        slide_ = 0;
        if (alignment_ == TextAlignment::Center) at.originX = at.line.x() + (at.line.width() - width) / 2;
        if (alignment_ == TextAlignment::Right) at.originX = at.line.maxX() - width;
        return at;
    }
    // Slides only as far as keeps the caret inside, and never past the text's end.
    const float caret = text::caretAt(shown, font_, 0, shownIndex(selection_.end())).x();
    if (caret - slide_ > room) slide_ = caret - room;
    if (caret - slide_ < 0) slide_ = caret;
    // Example: room 100, text width 300, caret at 250 gives slide 150. The caret then moving back
    // to 120 gives 120 − 150 < 0, so slide becomes 120. The clamp keeps the slide within 0 to 200,
    // so the text's end never leaves a gap.
    slide_ = std::clamp(slide_, 0.0f, std::max(0.0f, width - room));
    at.originX = at.line.x() - slide_;
    at.slid = true;
    return at;
}

std::optional<Rect> TextField::caretRect() const {
    // No caret is shown while not editing or while a selection is drawn as a band.
    if (!editing_ || selection_.length > 0) return std::nullopt;
    const Line at = lineLayout();
    const std::string shown = text_.empty() ? std::string() : shownText();
    float x = at.originX + text::caretAt(shown, font_, 0, text_.empty() ? 0 : shownIndex(selection_.location)).x();
    // The caret is kept within the line even when rounding puts it just past an edge.
    x = std::clamp(x, at.line.x(), std::max(at.line.x(), at.line.maxX() - kCaretWidth / 2));
    return Rect{x - kCaretWidth / 2, at.line.y(), kCaretWidth, at.line.height()};
}

void TextField::addToFingerprint(Fingerprint& f) const {
    EditableText::addToFingerprint(f);
    f.add(placeholder_);
}

}  // namespace plat

/*
 * A scrolling, editable multi-line text view built on EditableText over ScrollView. It measures
 * and lays out text at a width inset by kInsetX on each side, and sizes its scroll content to the
 * wrapped height plus kInsetY above and below. EditableText's UTF-16 selection is mapped to byte
 * offsets to place the caret, the selection band and the line lookups. The editing hooks ask a
 * weakly held delegate, and a missing delegate allows everything; the view announces changes to
 * the delegate and through the default notification center. After a replacement or a resize the
 * content size is redone first, because the offset clamping and caret scrolling read it.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextMeasure.h"

namespace plat {

std::shared_ptr<TextView> TextView::create(const Rect& frame) { return std::make_shared<TextView>(Key{}, frame); }

// The content size is set at once, so an empty view already holds one line plus the insets.
TextView::TextView(Key, const Rect& frame) : EditableText<ScrollView>(Key{}, frame) {
    font_ = Font::system(12);
    setBackgroundColor(Color::white());
    updateContentSize();
}

std::shared_ptr<TextView> TextView::fromNotification(const Notification& n) {
    return std::dynamic_pointer_cast<TextView>(text_input::viewOf(n));
}

// ScrollView gets the delegate too, so scroll callbacks reach it; the typed copy serves the text
// calls.
void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    ScrollView::setDelegate(d);
    textDelegate_ = std::move(d);
}

void TextView::textReplaced() {
    // This must come first: the min and max offsets used below follow the new content size.
    updateContentSize();
    // Text that shrank leaves no offset past its end; while editing the caret stays in sight.
    const float y = std::clamp(contentOffset().y, minContentOffset().y, maxContentOffset().y);
    if (y != contentOffset().y) setContentOffset(Point{contentOffset().x, y});
    caretMoved();
    setNeedsDisplay();
}

// Example: bounds 200 wide give a text width of 190. Below 10 the width is 0, which the measuring
// calls take as no wrap limit.
float TextView::textWidth() const { return std::max(0.0f, bounds().width() - 2 * kInsetX); }

std::optional<Rect> TextView::caretRect() const {
    // With a selection there is no caret; draw paints the selection band instead.
    if (!editing_ || selection_.length > 0) return std::nullopt;
    Rect c = text::caretAt(text_, font_, textWidth(), bytesOf(selection_).first, alignment_);
    // The caret's centre is held between the two insets, so a caret at the end of a full line
    // stays inside the bounds. Half of kCaretWidth is then taken off to centre it.
    float x = std::clamp(kInsetX + c.x(), kInsetX, std::max(kInsetX, bounds().width() - kInsetX)) - kCaretWidth / 2;
    return Rect{x, kInsetY + c.y(), kCaretWidth, c.height()};
}

void TextView::caretMoved() {
    if (!editing_) return;
    // The scroll follows the selection's end, where typing continues.
    Rect c = text::caretAt(text_, font_, textWidth(), bytesOf(Range{selection_.end(), 0}).first, alignment_);
    // Worked example: a line at c.y 30 with maxY 45 gives bottom 61; in a view 50 high at offset
    // 0, y becomes 11.
    const float top = c.y(), bottom = c.maxY() + 2 * kInsetY, height = bounds().height();
    float y = contentOffset().y;
    if (bottom > y + height) y = bottom - height;
    // The top is checked after the bottom, so a line taller than the view shows its top.
    if (top < y) y = top;
    y = std::clamp(y, minContentOffset().y, maxContentOffset().y);
    if (y != contentOffset().y) setContentOffset(Point{contentOffset().x, y});
}

Range TextView::lineAround(std::size_t caret) const {
    // The UTF-16 caret goes to bytes for lineAt, and the byte bounds come back as a UTF-16 start
    // and length.
    const auto [first, last] = text::lineAt(text_, font_, textWidth(), bytesOf(Range{caret, 0}).first);
    const std::size_t from = utf16Length(std::string_view(text_).substr(0, first));
    return {from, utf16Length(std::string_view(text_).substr(first, last - first))};
}

void TextView::setEditable(bool e) {
    editable_ = e;
    // Making the view read-only while it has focus ends the edit at once.
    if (!e && isFirstResponder()) finishEditing();
}

void TextView::updateContentSize() {
    float width = textWidth();
    // Empty text still gets one line's height, so the caret has room; height 0 means no height
    // limit.
    float height = text_.empty() ? text::lineHeight(font_) : text::measure(text_, font_, {width, 0}).height;
    // The content is exactly as wide as the bounds, so only vertical scrolling happens.
    setContentSize({bounds().width(), height + 2 * kInsetY});
}

void TextView::layoutSubviews() {
    updateContentSize();
    // A new size may hide the caret; a layout for anything else leaves the offset where the
    // wheel or a drag put it.
    if (bounds().size != laidOutSize_) caretMoved();
    laidOutSize_ = bounds().size;
}

// ---- what is asked and announced ----

bool TextView::shouldBeginEditing() {
    auto d = textDelegate_.lock();
    // With no live delegate, the answer is yes; the two checks below follow the same rule.
    return !d || d->textViewShouldBeginEditing(*this);
}

bool TextView::shouldEndEditing() {
    auto d = textDelegate_.lock();
    return !d || d->textViewShouldEndEditing(*this);
}

bool TextView::shouldChangeText(Range range, const std::string& replacement) {
    auto d = textDelegate_.lock();
    return !d || d->textViewShouldChangeText(*this, range, replacement);
}

void TextView::didBeginEditing() {
    // The delegate hears first, then the notification is posted.
    if (auto d = textDelegate_.lock()) d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidBeginEditingNotification, notificationObject());
}

void TextView::didEndEditing() {
    if (auto d = textDelegate_.lock()) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidEndEditingNotification, notificationObject());
}

void TextView::didChangeText() {
    if (auto d = textDelegate_.lock()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, notificationObject());
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event) {
    // Only a touch that ends inside the view starts editing; the first touch decides.
    if (touches.empty() || !pointInside(touches.front()->locationInView(this), &event)) return;
    becomeFirstResponder();
}

void TextView::draw(GraphicsContext& ctx, const Rect&) {
    std::vector<Rect> band;
    if (editing_ && selection_.length > 0) {
        const auto [from, to] = bytesOf(selection_);
        for (Rect r : text::rangeRects(text_, font_, textWidth(), from, to, alignment_))
            band.push_back({r.x() + kInsetX, r.y() + kInsetY, r.width(), r.height()});
    }
    // The band goes under the text, the caret over it.
    if (!band.empty() || text_.empty()) drawCaret(ctx, band);
    if (text_.empty()) return;
    Size content = contentSize();
    TextStyle style;
    style.font = font_;
    style.color = textColor_;
    style.alignment = alignment_;
    // An unlimited number of lines with word wrap matches the layout used for the content size and
    // the caret, so the drawn lines line up with them.
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    // The input method's marked bytes are drawn underlined.
    std::tie(style.underlineFrom, style.underlineTo) = markedBytes();
    ctx.drawText(text_, {kInsetX, kInsetY, bounds().width() - 2 * kInsetX, content.height - 2 * kInsetY}, style);
    // With no band, the caret is drawn after the text so it lies on top.
    if (band.empty()) drawCaret(ctx, band);
}

}  // namespace plat

#include "platform/ui/TextView.h"

#include <algorithm>
#include <tuple>

#include "platform/foundation/Value.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextMeasure.h"

namespace plat {

std::shared_ptr<TextView> TextView::create(const Rect& frame) { return std::make_shared<TextView>(Key{}, frame); }

TextView::TextView(Key, const Rect& frame) : EditableText<ScrollView>(Key{}, frame) {
    font_ = Font::system(12);
    setBackgroundColor(Color::white());
    updateContentSize();
}

std::shared_ptr<TextView> TextView::fromNotification(const Notification& n) {
    return std::dynamic_pointer_cast<TextView>(text_input::viewOf(n));
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    ScrollView::setDelegate(d);
    textDelegate_ = std::move(d);
}

void TextView::textReplaced() {
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setEditable(bool e) {
    editable_ = e;
    if (!e && isFirstResponder()) finishEditing();
}

void TextView::updateContentSize() {
    float width = std::max(0.0f, bounds().width() - 2 * kInsetX);
    float height = text_.empty() ? text::lineHeight(font_) : text::measure(text_, font_, {width, 0}).height;
    setContentSize({bounds().width(), height + 2 * kInsetY});
}

void TextView::layoutSubviews() { updateContentSize(); }

// ---- what is asked and announced ----

bool TextView::shouldBeginEditing() {
    auto d = textDelegate_.lock();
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
    if (touches.empty() || !pointInside(touches.front()->locationInView(this), &event)) return;
    becomeFirstResponder();
}

void TextView::draw(GraphicsContext& ctx, const Rect&) {
    if (text_.empty()) return;
    Size content = contentSize();
    TextStyle style;
    style.font = font_;
    style.color = textColor_;
    style.alignment = alignment_;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    std::tie(style.underlineFrom, style.underlineTo) = markedBytes();
    ctx.drawText(text_, {kInsetX, kInsetY, bounds().width() - 2 * kInsetX, content.height - 2 * kInsetY}, style);
}

}  // namespace plat

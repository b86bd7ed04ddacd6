#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/foundation/Value.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextMeasure.h"

namespace plat {

std::shared_ptr<TextView> TextView::create(const Rect& frame) { return std::make_shared<TextView>(frame); }

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::white());
    updateContentSize();
}

TextView::~TextView() { Keyboard::release(*this); }

std::shared_ptr<TextView> TextView::fromNotification(const Notification& n) {
    return std::dynamic_pointer_cast<TextView>(text_input::viewOf(n));
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    ScrollView::setDelegate(d);
    textDelegate_ = std::move(d);
}

void TextView::setText(std::string text) {
    text_ = std::move(text);
    selection_ = {utf16Length(text_), 0};
    marked_.reset();
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setFont(const Font& f) {
    font_ = f;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setTextColor(Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    setNeedsDisplay();
}

void TextView::setEditable(bool e) {
    editable_ = e;
    if (!e && isFirstResponder()) finishEditing();
}

void TextView::setSelectedRange(Range r) {
    std::size_t n = utf16Length(text_);
    r.location = std::min(r.location, n);
    r.length = std::min(r.length, n - r.location);
    selection_ = r;
}

void TextView::updateContentSize() {
    float width = std::max(0.0f, bounds().width() - 2 * kInsetX);
    float height = text_.empty() ? text::lineHeight(font_) : text::measure(text_, font_, {width, 0}).height;
    setContentSize({bounds().width(), height + 2 * kInsetY});
}

void TextView::layoutSubviews() { updateContentSize(); }

// ---- first responder ----

bool TextView::isFirstResponder() const { return Keyboard::firstResponder().get() == this; }

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto keep = weak_from_this().lock();
    if (auto d = textDelegate_.lock(); d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!Keyboard::makeWayFor(*this)) return false;
    editing_ = true;
    selection_ = {utf16Length(text_), 0};
    Keyboard::take(*this, inputView_);
    if (auto d = textDelegate_.lock()) d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidBeginEditingNotification, notificationObject());
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto d = textDelegate_.lock(); d && !d->textViewShouldEndEditing(*this)) return false;
    finishEditing();
    return true;
}

bool TextView::endEditing(bool force) {
    bool resigned = false;
    if (isFirstResponder()) {
        if (force) {
            finishEditing();
            resigned = true;
        } else {
            resigned = resignFirstResponder();
        }
    }
    return View::endEditing(force) || resigned;
}

void TextView::finishEditing() {
    auto keep = weak_from_this().lock();
    editing_ = false;
    marked_.reset();
    Keyboard::release(*this);
    if (auto d = textDelegate_.lock()) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidEndEditingNotification, notificationObject());
}

void TextView::willMoveToWindow(Window* newWindow) {
    if (!newWindow && isFirstResponder()) finishEditing();
}

// ---- keys ----

bool TextView::change(Range range, const std::string& replacement, std::optional<Range> marked) {
    auto keep = weak_from_this().lock();
    std::size_t n = utf16Length(text_);
    range.location = std::min(range.location, n);
    range.length = std::min(range.length, n - range.location);
    if (auto d = textDelegate_.lock(); d && !d->textViewShouldChangeText(*this, range, replacement)) return false;
    text_ = text_input::replace(text_, range, replacement);
    setSelectedRange({range.location + utf16Length(replacement), 0});
    marked_ = marked;
    updateContentSize();
    setNeedsDisplay();
    if (auto d = textDelegate_.lock()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, notificationObject());
    return true;
}

bool TextView::insertText(const std::string& text) {
    if (!editing_) return false;
    return change(marked_.value_or(selection_), text, std::nullopt);
}

bool TextView::deleteBackward() {
    if (!editing_) return false;
    if (marked_) {
        std::string m = utf16Substr(text_, marked_->location, marked_->length);
        return setMarkedText(utf16Substr(m, 0, text_input::characterBefore(m, utf16Length(m)).location));
    }
    Range r = selection_.length > 0 ? selection_ : text_input::characterBefore(text_, selection_.location);
    if (r.length == 0) return false;
    return change(r, "", std::nullopt);
}

bool TextView::setMarkedText(const std::string& marked) {
    if (!editing_) return false;
    Range range = marked_.value_or(selection_);
    std::optional<Range> next;
    if (!marked.empty()) next = Range{std::min(range.location, utf16Length(text_)), utf16Length(marked)};
    return change(range, marked, next);
}

bool TextView::unmarkText() {
    if (!marked_) return false;
    marked_.reset();
    return true;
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
    ctx.drawText(text_, {kInsetX, kInsetY, bounds().width() - 2 * kInsetX, content.height - 2 * kInsetY}, style);
}

}  // namespace plat

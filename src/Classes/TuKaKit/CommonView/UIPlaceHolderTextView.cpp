/*
 * Builds the text view with a hidden hint label and subscribes it to text-change notices. Each
 * notice shows or hides the hint, trims the text to the limit and reports the length to the
 * delegate. Each draw copies the hint and its colour into the label.
 */
#include "Classes/TuKaKit/CommonView/UIPlaceHolderTextView.h"

#include "platform/foundation/Value.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/TextInput.h"

std::shared_ptr<UIPlaceHolderTextView> UIPlaceHolderTextView::create(const plat::Rect& frame) {
    auto v = std::make_shared<UIPlaceHolderTextView>(Passkey{}, frame);
    if (!v->placeHolderLabel_) {
        // The label sits 8 points in from the left, top and right, with a height of 0 until
        // sizeToFit runs in draw.
        auto label = plat::Label::create({8, 8, frame.width() - 16, 0});
        label->setLineBreakMode(plat::LineBreakMode::WordWrap);
        label->setNumberOfLines(0);
        label->setFont(v->font());
        label->setBackgroundColor(std::nullopt);
        label->setAlpha(0);
        label->setTag(kPlaceHolderTag);
        v->placeHolderLabel_ = label;
        v->addSubview(label);
    }
    // setup needs shared_from_this, which cannot be used inside the constructor, so it runs only
    // after make_shared.
    v->setup();
    // This text view takes an input method's composition as marked text.
    v->supportsMarkedText_ = true;
    return v;
}

UIPlaceHolderTextView::UIPlaceHolderTextView(Passkey, const plat::Rect& frame) : plat::TextView(Key{}, frame) {}

UIPlaceHolderTextView::~UIPlaceHolderTextView() {
    observer_.reset();
    delegate_.reset();
}

void UIPlaceHolderTextView::setup() {
    placeholder_.clear();
    placeholderColor_ = plat::Color::lightGray();
    textLimit_ = kNoLimit;
    std::weak_ptr<UIPlaceHolderTextView> weak = std::static_pointer_cast<UIPlaceHolderTextView>(shared_from_this());
    observer_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::TextViewTextDidChangeNotification,
        plat::weakCall(weak, [](auto& self, const plat::Notification& n) { self.textChanged(n); }));
}

void UIPlaceHolderTextView::textChanged(const plat::Notification&) {
    if (placeholder_.empty()) return;
    if (placeHolderLabel_) placeHolderLabel_->setAlpha(text().empty() ? 1 : 0);
    bool composing = supportsMarkedText_ && markedRange().has_value();
    // With a limit of 5 and text 6 UTF-16 units long, the text is cut to its first 5 units. While
    // marked text exists, nothing is cut.
    if (!composing && textLimit_ != kNoLimit && plat::utf16Length(text()) > textLimit_)
        setText(plat::utf16Substr(text(), 0, textLimit_));
    // The delegate hears the length after any cut.
    if (auto d = delegate_.lock())
        d->placeHolderTextView(*this, static_cast<std::int32_t>(plat::utf16Length(text())));
}

void UIPlaceHolderTextView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    if (!placeholder_.empty() && placeHolderLabel_) {
        placeHolderLabel_->setTextColor(placeholderColor_);
        placeHolderLabel_->setText(placeholder_);
        placeHolderLabel_->sizeToFit();
        // Keeps the hint behind the typed text.
        sendSubviewToBack(placeHolderLabel_.get());
    }
    if (text().empty() && !placeholder_.empty())
        if (auto label = viewWithTag(kPlaceHolderTag)) label->setAlpha(1);
    plat::TextView::draw(context, rect);
}

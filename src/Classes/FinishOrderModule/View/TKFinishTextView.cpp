/*
 * Builds the framed box and makes it the delegate of its own placeholder text view. Each text
 * change is copied into content_. Begin and end of editing are passed on to the box's weakly held
 * delegate, and a lone newline ends editing instead of being typed.
 */
#include "Classes/FinishOrderModule/View/TKFinishTextView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

// build runs after make_shared because it needs shared_from_this to set the box as its text view's
// delegate.
std::shared_ptr<TKFinishTextView> TKFinishTextView::create(const plat::Rect& frame) {
    auto box = std::make_shared<TKFinishTextView>(Passkey{}, frame);
    box->build();
    return box;
}

TKFinishTextView::~TKFinishTextView() {
    if (textView_) textView_->setDelegate({});
}

void TKFinishTextView::build() {
    const plat::Rect b = bounds();
    finishTextBgImageView_ = plat::ImageView::create(b);
    finishTextBgImageView_->layer().setBorderColor(plat::Color::gray().withAlpha(0.6f));
    finishTextBgImageView_->layer().setBorderWidth(1);
    finishTextBgImageView_->layer().setCornerRadius(4);
    addSubview(finishTextBgImageView_);

    textViewIconImageView_ = plat::ImageView::create({10, 6, 26, 25});
    textViewIconImageView_->setImage(TKGlobal::imageNamed("finish_icon_unnormal"));
    addSubview(textViewIconImageView_);

    // The text starts at x 42, past the icon's right edge at 36, and leaves 8 points on the right
    // and 1 at the top and bottom. A 270 × 65 box gives a 220 × 63 text area.
    textView_ = UIPlaceHolderTextView::create({42, 1, b.width() - 50, b.height() - 2});
    textView_->setDelegate(std::static_pointer_cast<plat::TextViewDelegate>(
        std::static_pointer_cast<TKFinishTextView>(shared_from_this())));
    textView_->setKeyboardType(plat::KeyboardType::Twitter);
    textView_->setReturnKeyType(plat::ReturnKeyType::Done);
    textView_->setFont(plat::Font::system(16));
    textView_->setTextColor(redColor());
    textView_->setBackgroundColor(plat::Color::clear());
    textView_->setPlaceholderColor(plat::Color::gray());
    if (auto label = textView_->placeHolderLabel()) label->setFont(plat::Font::system(16));
    addSubview(textView_);
    content_.clear();
}

void TKFinishTextView::setPlaceHolder(const std::string& text) {
    textView_->setPlaceholder(text);
    textView_->setNeedsDisplay();
}

bool TKFinishTextView::textViewShouldBeginEditing(plat::TextView&) {
    if (auto d = delegate_.lock()) d->textBeginEdit();
    return true;
}

bool TKFinishTextView::textViewShouldChangeText(plat::TextView& textView, plat::Range, const std::string& replacement) {
    // Only a replacement that is exactly "\n" is caught, as the return key sends; longer pasted
    // text that contains newlines passes.
    if (replacement == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

void TKFinishTextView::textViewDidChange(plat::TextView& textView) { content_ = textView.text(); }

void TKFinishTextView::textViewDidEndEditing(plat::TextView& textView) {
    // The delegate gets the text view's text at the moment editing ends.
    if (auto d = delegate_.lock()) d->textEditDone(textView.text());
}

/*
 * Builds the comment box: a stretched background image with a grey placeholder label, and a
 * transparent text view on top whose delegate is the box itself. The delegate callbacks hide the
 * placeholder once the trimmed text is non-empty. They also refuse edits that are a lone return or
 * that would push the text past 140 UTF-16 units.
 */
#include "Classes/FinishOrderModule/View/TKCommentInputView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Value.h"

std::shared_ptr<TKCommentInputView> TKCommentInputView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKCommentInputView>(Passkey{}, frame);
    // Without the image, the box has no background image but is still built.
    if (auto image = TKGlobal::imageNamed("pay_input"))
        v->setImage(image->resizable({20, 0, 20, 0}, plat::ImageResizingMode::Stretch));
    v->setUserInteractionEnabled(true);
    // Before system 7 the placeholder sits 4 points lower, and the text view starts at x 0, y 2
    // instead of x 4, y 0.
    const bool seven = plat::Device::current().systemVersionNumber() >= 7.0;

    v->placeHolderLabel_ = plat::Label::create({8, seven ? 8.0f : 12.0f, 180, 13});
    v->placeHolderLabel_->setText(kPlaceholder);
    v->placeHolderLabel_->setFont(plat::Font::system(13));
    v->placeHolderLabel_->setTextColor(plat::Color::rgb(0xBB, 0xBB, 0xBB));
    v->addSubview(v->placeHolderLabel_);

    v->commentTextView_ = plat::TextView::create({seven ? 4.0f : 0.0f, seven ? 0.0f : 2.0f, 193, 55});
    v->commentTextView_->setFont(plat::Font::system(13));
    v->commentTextView_->setTextColor(plat::Color::rgb(0x44, 0x44, 0x44));
    v->commentTextView_->setBackgroundColor(plat::Color::clear());
    v->commentTextView_->setDelegate(std::static_pointer_cast<plat::TextViewDelegate>(v));
    v->addSubview(v->commentTextView_);
    return v;
}

void TKCommentInputView::active() { commentTextView_->becomeFirstResponder(); }

void TKCommentInputView::reset() { commentTextView_->resignFirstResponder(); }

void TKCommentInputView::textViewDidChange(plat::TextView& textView) {
    placeHolderLabel_->setHidden(!trim(textView.text()).empty());
}

bool TKCommentInputView::textViewShouldChangeText(plat::TextView& textView, plat::Range range,
                                                  const std::string& replacement) {
    // Set on any attempted edit, including one refused below.
    hasInputText_ = true;
    // Only a replacement that is exactly one newline is refused, which is what stops the return
    // key.
    if (replacement == "\n") return false;
    if (!replacement.empty()) {
        const std::size_t length = plat::utf16Length(textView.text());
        const std::size_t replaced = std::min(range.length, length);
        // Counts the length after removing the replaced range. With 138 units, a 2-unit selection
        // and a 4-unit replacement give 140, which is allowed; a 5-unit replacement gives 141,
        // which is refused. Deletions skip this check.
        if (length - replaced + plat::utf16Length(replacement) > kMaxLength) return false;
    }
    return true;
}

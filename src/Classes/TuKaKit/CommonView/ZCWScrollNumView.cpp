/*
 * Lays out numberSize digit windows from right to left and drives them together. didConfigFinish
 * builds the windows from the current properties and shows numberValue_ in them. setNumber
 * prepares a strip in each window that has to roll. It then commits every window inside one
 * animation block and records the new value. copyOf gives each window its own copy of the digit
 * background template, so the template itself is never added to a window.
 */
#include "Classes/TuKaKit/CommonView/ZCWScrollNumView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// A fresh copy of a template view and its subviews: geometry, look, and what image views
// and labels show.
std::shared_ptr<plat::View> copyOf(const plat::View& from) {
    std::shared_ptr<plat::View> to;
    // Image views and labels keep what they show; a view of any other class becomes a plain view
    // with only the shared properties below.
    if (auto* image = dynamic_cast<const plat::ImageView*>(&from)) {
        auto v = plat::ImageView::create();
        v->setImage(image->image());
        v->setHighlightedImage(image->highlightedImage());
        to = v;
    } else if (auto* label = dynamic_cast<const plat::Label*>(&from)) {
        auto v = plat::Label::create();
        v->setText(label->text());
        v->setFont(label->font());
        v->setTextColor(label->textColor());
        v->setTextAlignment(label->textAlignment());
        v->setNumberOfLines(label->numberOfLines());
        to = v;
    } else {
        to = plat::View::create();
    }
    to->setBounds(from.bounds());
    to->setCenter(from.center());
    to->setTransform(from.transform());
    to->setAlpha(from.alpha());
    to->setHidden(from.isHidden());
    to->setTag(from.tag());
    to->setBackgroundColor(from.backgroundColor());
    to->setContentMode(from.contentMode());
    to->setClipsToBounds(from.clipsToBounds());
    to->setUserInteractionEnabled(from.isUserInteractionEnabled());
    to->layer().setCornerRadius(from.layer().cornerRadius());
    to->layer().setBorderWidth(from.layer().borderWidth());
    to->layer().setBorderColor(from.layer().borderColor());
    // The recursion copies the whole subtree, so the template's subviews are copied too.
    for (auto& sub : from.subviews()) to->addSubview(copyOf(*sub));
    return to;
}

}  // namespace

std::shared_ptr<ZCWScrollNumView> ZCWScrollNumView::create(const plat::Rect& frame) {
    return std::make_shared<ZCWScrollNumView>(Passkey{}, frame);
}

ZCWScrollNumView::ZCWScrollNumView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}

unsigned ZCWScrollNumView::digitFromNum(unsigned number, unsigned index) {
    // For 472 and index 1, one division gives 47, which yields 7. For index 5, the loop stops once
    // the number reaches 0, which yields 0.
    for (unsigned i = 0; i < index && number > 0; ++i) number /= 10;
    return number % 10;
}

void ZCWScrollNumView::didConfigFinish() {
    // Built once; a second call starts over rather than stacking windows.
    for (auto& v : numberViews_) v->removeFromSuperview();
    // The old windows are removed from the view and from the list.
    numberViews_.clear();

    const plat::Size size = bounds().size;
    if (backgroundView_) {
        backgroundView_->setFrame({0, 0, size.width, size.height});
        addSubview(backgroundView_);
    }
    // With no windows there is nothing to lay out, and this return also keeps w from dividing by
    // zero.
    if (numberSize_ == 0) return;
    const float n = static_cast<float>(numberSize_), s = splitSpaceWidth_, p = topAndBottomPadding_;
    // Gaps of width s sit between, left of and right of the windows. Width 100, n = 4, s = 2 gives
    // w = 22.5. Window 0 then sits at x = 75.5 and window 3 at x = 2.
    const float w = (size.width - (n + 1) * s) / n;
    for (unsigned i = 0; i < numberSize_; ++i) {
        const float x = size.width - static_cast<float>(i + 1) * (w + s);
        auto digit = ZCWScrollDigitView::create({x, p, w, size.height - 2 * p});
        if (digitBackgroundView_) digit->setBackgroundView(copyOf(*digitBackgroundView_));
        digit->setDigitFont(digitFont_);
        digit->didConfigFinish();
        // Shows the matching digit of numberValue_.
        digit->setDigitAndCommit(digitIndex(i));
        // The colour is set after didConfigFinish, because the window's label exists only from
        // then on.
        if (digitColor_ && digit->label()) digit->label()->setTextColor(*digitColor_);
        numberViews_.push_back(digit);
        addSubview(digit);
    }
}

void ZCWScrollNumView::setNumber(unsigned number, int animationType, double animationTime) {
    const int type = animationType;
    for (unsigned i = 0; i < numberViews_.size(); ++i) {
        const unsigned d = digitFromNum(number, i);
        const bool changed = d != digitFromNum(numberValue_, i);
        // A window is prepared only if its digit changed, or always for kRandom, and only for
        // types below 5.
        if (!((changed || type == kRandom) && type < 5)) continue;
        auto& window = *numberViews_[i];
        switch (type) {
        // When both arguments are the same digit, setDigit builds a one-line strip, so
        // commitChange does not move it.
        case kReplace: window.setDigit(d, d); break;
        case kFromZero: window.setDigit(d, 0); break;
        case kFromLast: window.setDigitFromLast(d); break;
        case kRandom: window.setRandomScrollDigit(d, randomLength_); break;
        case kFast: window.setDigitFast(d); break;
        default: break;  // negative types prepare nothing
        }
    }
    plat::ViewAnimation::beginAnimations();
    plat::ViewAnimation::setAnimationDuration(animationTime);
    // Every window is committed, but one-line strips end where they start; only prepared strips
    // roll to their last line.
    for (auto& window : numberViews_) window->commitChange();
    plat::ViewAnimation::commitAnimations();
    // Recorded after the commit, so the next call compares its digits against this number.
    numberValue_ = number;
}

/*
 * Turns a tap anywhere on the image into one call to its delegate.
 */
#include "Classes/TuKaKit/CommonView/TKTapImageView.h"

std::shared_ptr<TKTapImageView> TKTapImageView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKTapImageView>(Passkey{}, frame);
    v->setUserInteractionEnabled(true);
    v->addGestureRecognizer(plat::TapGestureRecognizer::create(v, &TKTapImageView::tapAction));
    return v;
}

void TKTapImageView::tapAction(plat::GestureRecognizer&) {
    // A delegate that is gone, or answers false, gets no call.
    auto d = delegate_.lock();
    if (d && d->answersTkImageViewTapAction()) d->tkImageViewTapAction();
}

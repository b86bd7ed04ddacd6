/*
 * Keeps a current and a last title view and left and right button on the bar, so that a page
 * change can animate old and new together. Adding an item drops the older last one, moves the
 * current one to last and attaches the new one. The pre and commit steps set the position and
 * alpha of both sets, and postAnimation detaches the last set.
 */
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"

#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

namespace {

// Detaches the view if it has a superview and releases the bar's reference; a null pointer leaves
// the bar untouched.
template <typename T>
void drop(std::shared_ptr<T>& view) {
    if (view && view->superview()) view->removeFromSuperview();
    view.reset();
}

void setAlphaOf(const plat::ViewPtr& view, float alpha) {
    if (view) view->setAlpha(alpha);
}

}  // namespace

std::shared_ptr<TKNavigationBarView> TKNavigationBarView::create(const plat::Rect& frame) {
    auto bar = std::make_shared<TKNavigationBarView>(Passkey{}, frame);
    bar->setImage(TKGlobal::imageNamed("mainmenu_navbar_bg"));
    // The picture's own white under it: an opaque bar spares drawing what lies beneath it.
    bar->setBackgroundColor(plat::Color::white());
    bar->setUserInteractionEnabled(true);
    TKCommonView::setShadowForNavigaterBarView(*bar);
    return bar;
}

TKNavigationBarView::TKNavigationBarView(Passkey, const plat::Rect& frame) : plat::ImageView(Key{}, frame) {}

void TKNavigationBarView::removeTitleView() { drop(titleView_); }
void TKNavigationBarView::removeLastTitleView() { drop(lastTitleView_); }

void TKNavigationBarView::preAnimationAddTitleView(const plat::ViewPtr& view) {
    // Drops the older last title first, so that only the outgoing and incoming titles stay
    // attached.
    removeLastTitleView();
    lastTitleView_ = std::move(titleView_);
    if (lastTitleView_) setTitleView(lastTitleView_, 1);
    titleView_ = view;
    if (titleView_) {
        // The new title starts in the right slot (x = width - 40, which is 280 on a 320-wide bar);
        // its alpha is not changed here.
        setTitleView(titleView_, 2);
        addSubview(titleView_);
    }
}

void TKNavigationBarView::setTitleViewMiddle() {
    if (titleView_) setTitleView(titleView_, 1);
}

void TKNavigationBarView::addLeftBarButton(const std::shared_ptr<plat::Button>& button) {
    removeLastLeftBarButton();
    // The old left button stays on the bar as the last one until postAnimation or the next add
    // drops it.
    lastLeftButton_ = std::move(leftButton_);
    leftButton_ = button;
    if (leftButton_) addSubview(leftButton_);
}

void TKNavigationBarView::removeLeftBarButton() { drop(leftButton_); }
void TKNavigationBarView::removeLastLeftBarButton() { drop(lastLeftButton_); }

void TKNavigationBarView::addRightBarButton(const std::shared_ptr<plat::Button>& button) {
    removeLastRightBarButton();
    lastRightButton_ = std::move(rightButton_);
    rightButton_ = button;
    if (rightButton_) addSubview(rightButton_);
}

void TKNavigationBarView::removeRightBarButton() { drop(rightButton_); }
void TKNavigationBarView::removeLastRightBarButton() { drop(lastRightButton_); }

void TKNavigationBarView::setButtonAlpha(bool showCurrent) {
    // last is the alpha of the old buttons and the current ones get the complement, so one set is
    // opaque and the other transparent.
    const float last = showCurrent ? 0 : 1;
    setAlphaOf(lastLeftButton_, last);
    setAlphaOf(lastRightButton_, last);
    setAlphaOf(leftButton_, 1 - last);
    setAlphaOf(rightButton_, 1 - last);
}

void TKNavigationBarView::pushPreAnimation() {
    if (lastTitleView_) setTitleView(lastTitleView_, 1);
    setAlphaOf(lastTitleView_, 1);
    if (titleView_) setTitleView(titleView_, 2);
    setAlphaOf(titleView_, 0);
    setButtonAlpha(false);
}

void TKNavigationBarView::popPreAnimation() {
    if (lastTitleView_) setTitleView(lastTitleView_, 1);
    setAlphaOf(lastTitleView_, 1);
    // On pop the incoming title starts in the left slot (x 40), and commit moves the outgoing one
    // to the right, the reverse of push.
    if (titleView_) setTitleView(titleView_, 0);
    setAlphaOf(titleView_, 0);
    setButtonAlpha(false);
}

void TKNavigationBarView::pushCommitAnimation() {
    if (lastTitleView_) setTitleView(lastTitleView_, 0);
    setAlphaOf(lastTitleView_, 0);
    if (titleView_) setTitleView(titleView_, 1);
    setAlphaOf(titleView_, 1);
    setButtonAlpha(true);
}

void TKNavigationBarView::popCommitAnimation() {
    if (lastTitleView_) setTitleView(lastTitleView_, 2);
    setAlphaOf(lastTitleView_, 0);
    if (titleView_) setTitleView(titleView_, 1);
    setAlphaOf(titleView_, 1);
    setButtonAlpha(true);
}

void TKNavigationBarView::postAnimation() {
    drop(lastTitleView_);
    drop(lastLeftButton_);
    drop(lastRightButton_);
}

void TKNavigationBarView::setTitleView(const plat::ViewPtr& view, int titleViewPos) {
    // A null view is ignored. Position 0 centres the view at x 40, position 2 at width - 40, and
    // any other value in the middle; y is half the bar's height, for example 22 on a 44-tall bar.
    if (!view) return;
    const plat::Size size = bounds().size;
    float x = size.width / 2;
    if (titleViewPos == 0) x = 40;
    else if (titleViewPos == 2) x = size.width - 40;
    view->setCenter({x, size.height / 2});
}

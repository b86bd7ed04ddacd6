#include "Classes/MoreModules/TKMyOrderViewController.h"

#include "platform/ui/ViewAnimation.h"

std::shared_ptr<TKMyOrderViewController> TKMyOrderViewController::create(std::string title, RevealBlock revealBlock,
                                       std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKMyOrderViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                      std::move(revealViewController));
    setUp(c);
    return c;
}

void TKMyOrderViewController::popCurrentScreen() {
    if (!screenshot_) return;
    auto v = view();
    if (screenshotView_) screenshotView_->removeFromSuperview();
    screenshotView_ = plat::ImageView::create(v->bounds());
    screenshotView_->setImage(screenshot_);
    screenshot_ = nullptr;
    v->addSubview(screenshotView_);
    auto slid = screenshotView_;
    plat::Rect b = v->bounds();
    plat::ViewAnimation::animate(
        0.2, [slid, b] { slid->setFrame({{b.width(), b.y()}, b.size}); },
        [slid](bool) { slid->removeFromSuperview(); });
}

/*
 * Builds the share bar: a stretched background and three 60-point buttons at x 35, 130 and 225.
 * Each button is routed to a handler that plays the click sound and then passes the press to the
 * delegate, but only if the delegate still exists. Without a delegate, a press only plays the
 * sound.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKShareMenuView.h"

#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"

namespace {

// The background is always 320 wide, whatever the frame; only its height follows the frame.
constexpr float kBarWidth = 320;

void clickSound() { AudioManager::sharedInstance()->startPlayAudioFile("sfx_click"); }

}  // namespace

std::shared_ptr<TKShareMenuView> TKShareMenuView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKShareMenuView>(Passkey{}, frame);
    view->background_ = plat::ImageView::create({0, 0, kBarWidth, frame.height()});
    view->background_->setImage(
        safeStretchableImageWithLeftCapWidth(TKGlobal::imageNamed("mainmenu_bottom_tab"), 0, 8));
    view->addSubview(view->background_);
    view->wechatBtn_ = view->addButton(35, "weixin_normal@2x", &TKShareMenuView::wechatClicked);
    view->weiboBtn_ = view->addButton(130, "sina_weibo_normal@2x", &TKShareMenuView::weiboClicked);
    view->tecentBtn_ = view->addButton(225, "qq_weibo_normal@2x", &TKShareMenuView::tencentClicked);
    return view;
}

std::shared_ptr<plat::Button> TKShareMenuView::addButton(float x, const char* image,
                                                         void (TKShareMenuView::*action)(plat::Control&)) {
    // Each button is 60 x 60 at y 25; in a 105-high bar that leaves 20 points below.
    auto button = plat::Button::create(plat::ButtonType::Custom, {x, kButtonY, kButtonSide, kButtonSide});
    button->setImage(TKGlobal::imageNamed(image), plat::control::Normal);
    // addButton calls shared_from_this, so it may run only once the view is owned by a shared_ptr,
    // as it is in create.
    button->addTarget(std::static_pointer_cast<TKShareMenuView>(shared_from_this()), action,
                      plat::control::TouchUpInside);
    addSubview(button);
    return button;
}

// The delegate may take the bar off its page: the bar keeps itself alive until the call returns.
void TKShareMenuView::wechatClicked(plat::Control&) {
    auto keep = shared_from_this();
    clickSound();
    if (auto d = delegate_.lock()) d->wechatClicked();
}

void TKShareMenuView::weiboClicked(plat::Control&) {
    auto keep = shared_from_this();
    clickSound();
    if (auto d = delegate_.lock()) d->weiboClicked();
}

void TKShareMenuView::tencentClicked(plat::Control&) {
    auto keep = shared_from_this();
    clickSound();
    if (auto d = delegate_.lock()) d->tencentClicked();
}

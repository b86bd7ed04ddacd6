// The share bar the waiting pages' share tip opens, its targets, and the activity page.
#include "Classes/WaitTaxiModules/TKWaitTaxiBaseViewController.h"

#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"
#include "Classes/MoreModules/ActionModule/TKActionViewController.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// Moves only the view's vertical origin and keeps x and size, so an animation that calls it slides
// the view straight up or down.
void setTop(const plat::ViewPtr& view, float top) {
    plat::Rect f = view->frame();
    f.origin.y = top;
    view->setFrame(f);
}

}  // namespace

// Icon type 0 makes this a text item; the detail, picture and title come from the global share
// defaults.
std::shared_ptr<TKSnsContentModel> TKWaitTaxiBaseViewController::builtInSnsContent() {
    auto content = std::make_shared<TKSnsContentModel>();
    content->setIcon_type(0);
    content->setIcon_name(std::string("马上分享"));
    content->setDetail(TKDefaultWbShareContent());
    content->setPic_url(TKDefaultSharePicUrl());
    content->setTitle(std::string(kTKDefaultWbShareTitle));
    return content;
}

// Needs the super view and returns silently without it. The dimming layer and the bar are built
// only on the first tap and reused after. The bar starts just below the bottom edge (y = height)
// and slides up to height - 105. For example, a 480-point host moves it from 480 to 375.
void TKWaitTaxiBaseViewController::shareTipClicked() {
    TukAnalytics::event("d_click_share_real");
    auto host = superView();
    if (!host) return;
    auto self = std::static_pointer_cast<TKWaitTaxiBaseViewController>(shared_from_this());
    const float height = host->bounds().height();
    // The layer covers the whole host in half-transparent black; a tap on it calls hideBackground.
    if (!background_) {
        background_ = plat::View::create(host->bounds());
        background_->setBackgroundColor(plat::Color::black());
        background_->setAlpha(0.5f);
        background_->addGestureRecognizer(
            plat::TapGestureRecognizer::create(self, &TKWaitTaxiBaseViewController::hideBackground));
        host->addSubview(background_);
    }
    // This page is the bar's delegate, so the Weibo, Tencent and WeChat taps come back to the
    // *Clicked methods below.
    if (!shareMenuView_) {
        shareMenuView_ = TKShareMenuView::create({0, height, 320, kShareBarHeight});
        shareMenuView_->setDelegate(std::static_pointer_cast<ShareClickedDelegate>(self));
        host->addSubview(shareMenuView_);
    }
    background_->setHidden(false);
    auto bar = shareMenuView_;
    // The block captures the bar and the height, not the page.
    plat::ViewAnimation::animate(kShareBarDuration, [bar, height] { setTop(bar, height - kShareBarHeight); });
}

// The layer is only hidden and the bar is slid back to y = height, just off screen, so the next
// shareTipClicked reuses both. Without a host or a bar, only the layer is hidden.
void TKWaitTaxiBaseViewController::hideBackground() {
    if (background_) background_->setHidden(true);
    auto host = superView();
    if (!host || !shareMenuView_) return;
    auto bar = shareMenuView_;
    const float height = host->bounds().height();
    plat::ViewAnimation::animate(kShareBarDuration, [bar, height] { setTop(bar, height); });
}

// Only layers still attached to this host are raised. The dimming layer goes first and then the
// bar, so the bar ends above it. Missing or detached layers are skipped.
void TKWaitTaxiBaseViewController::bringShareLayersToFront() {
    auto host = superView();
    if (!host) return;
    for (const plat::ViewPtr& layer : {background_, plat::ViewPtr(shareMenuView_)})
        if (layer && layer->superview() == host) host->bringSubviewToFront(layer.get());
}

// Detaches both layers and drops them, so a later shareTipClicked builds fresh ones.
void TKWaitTaxiBaseViewController::removeShareBar() {
    if (shareMenuView_) shareMenuView_->removeFromSuperview();
    if (background_) background_->removeFromSuperview();
    shareMenuView_.reset();
    background_.reset();
}

// Needs both the navigation controller and the content. The activity page loads the content's
// redirect under its activity title. It is wrapped in its own navigation controller and presented
// modally.
void TKWaitTaxiBaseViewController::activityTipClicked(const std::shared_ptr<TKSnsContentModel>& content) {
    auto nav = navigationController();
    if (!nav || !content) return;
    auto page = TKActionViewController::create();
    page->setContentUrlString(content->redirect());
    page->setNavTitle(content->activity_title());
    page->setIsPrensent(true);
    nav->presentViewController(TKNavViewController::create(page), true);
}

// The share bar is put away before the login or compose screens appear.
void TKWaitTaxiBaseViewController::weiboClicked() {
    hideBackground();
    shareToMicroblog(kSinaWeibo);
}

void TKWaitTaxiBaseViewController::tencentClicked() {
    hideBackground();
    shareToMicroblog(kTencentWeibo);
}

// The helper gets only a weak reference: if the page is gone when it finishes, nothing is
// composed. On success the platform picks sendWeibo or sendTencent; on failure the error code is
// shown.
void TKWaitTaxiBaseViewController::shareToMicroblog(int platform) {
    std::weak_ptr<TKWaitTaxiBaseViewController> weak = selfBase();
    TKSNSHelper::prepareMicroblogShare(
        platform, navigationController(), superView(),
        plat::weakCall(weak,
                       [platform](auto& page) { platform == kSinaWeibo ? page.sendWeibo() : page.sendTencent(); }),
        [](int code) { TKSNSHelper::showErrorCode(code); });
}

void TKWaitTaxiBaseViewController::sendWeibo() { presentCompose(kSinaWeibo); }
void TKWaitTaxiBaseViewController::sendTencent() { presentCompose(kTencentWeibo); }

// Without share content, the text, picture and activity id all go to the compose screen as
// nullopt.
void TKWaitTaxiBaseViewController::presentCompose(int platform) {
    auto nav = navigationController();
    if (!nav) return;
    auto content = shareContent();
    auto compose = TKSendWbViewController::create();
    compose->initFromWaitWithSendMsg(content ? content->detail() : std::nullopt,
                                     content ? content->pic_url() : std::nullopt, platform,
                                     content ? content->activityid() : std::nullopt);
    nav->presentViewController(TKNavViewController::create(compose), true);
}

// The sheet has a cancel button and two choices; its taps come back through
// actionSheetClickedButton.
void TKWaitTaxiBaseViewController::wechatClicked() {
    hideBackground();
    auto self = std::static_pointer_cast<TKWaitTaxiBaseViewController>(shared_from_this());
    auto sheet = plat::ActionSheet::create("分享到微信", std::static_pointer_cast<plat::ActionSheetDelegate>(self),
                                           "取消", std::nullopt, {"分享给好友", "分享到朋友圈"});
    sheet->showInView(superView());
}

// Index 0 shares to a conversation ("wxsession") and 1 to the moments ("wxtimeline"); cancel and
// any other index do nothing. The title, text, page link and icon are fixed defaults; only the
// activity id comes from the share content.
void TKWaitTaxiBaseViewController::actionSheetClickedButton(plat::ActionSheet&, int index) {
    if (index != 0 && index != 1) return;
    auto content = shareContent();
    TKSNSHelper::wxShareTitle(std::string(kTKDefaultWeixinShareTitle), std::string(kTKDefaultWeixinShareContent),
                              TKDefaultSharePageUrl(), TKGlobal::imageNamed("Icon"), navigationController(),
                              std::string(index == 0 ? "wxsession" : "wxtimeline"),
                              content ? content->activityid() : std::nullopt);
}

/*
 * Builds the chat-app tab's single invitation button. A press opens an action sheet whose two
 * choices share the default invitation page, with the app icon as its thumbnail. The first choice
 * sends it to a conversation and the second to the moments. The view is both the button's target
 * and the sheet's delegate, and it holds itself weakly in both roles.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKSNSWxView.h"

#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareToFriendViewController.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"

std::shared_ptr<TKSNSWxView> TKSNSWxView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKSNSWxView>(Passkey{}, frame);
    // The button's centre sits 20 points above the view's centre; for example, a 320 x 200 frame
    // puts it at (160, 80).
    const plat::Point center{frame.size.width / 2, frame.size.height / 2 - 20};
    v->wxButton_ = TKGlobal::createBtnFromCenter(center, "common_button_normal", "common_button_press",
                                                 std::string("邀请微信好友"));
    // The action holds the view weakly, so the button, a subview, does not keep its own parent
    // alive.
    std::weak_ptr<TKSNSWxView> weak = v;
    v->wxButton_->addAction(
        [weak](plat::Control& sender, const plat::Event*) {
            if (auto self = weak.lock()) self->doWxShare(sender);
        },
        plat::control::TouchUpInside);
    v->addSubview(v->wxButton_);
    return v;
}

void TKSNSWxView::doWxShare(plat::Control&) {
    TukAnalytics::event("j_weixin_share_count");
    // The sheet holds the view only weakly as its delegate.
    auto self = std::static_pointer_cast<TKSNSWxView>(shared_from_this());
    auto sheet = plat::ActionSheet::create("分享到微信", std::weak_ptr<plat::ActionSheetDelegate>(self), "取消",
                                           std::nullopt, {"分享给好友", "分享到朋友圈"});
    sheet->showInView(self);
}

void TKSNSWxView::actionSheetClickedButton(plat::ActionSheet&, int index) {
    // Only the two share choices, indices 0 and 1, go on; any other index returns without sharing.
    if (index != 0 && index != 1) return;
    TKSNSHelper::wxShareTitle(std::string(kTKDefaultWeixinShareTitle), std::string(kTKDefaultWeixinShareContent),
                              TKDefaultSharePageUrl(), TKGlobal::imageNamed("Icon@2x.png"), rootVC(),
                              std::string(index == 0 ? "wxsession" : "wxtimeline"), std::nullopt);
}

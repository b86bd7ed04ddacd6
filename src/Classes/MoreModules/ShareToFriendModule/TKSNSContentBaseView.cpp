/*
 * Carries the steps the microblog tabs share: checking sign-in, binding, fetching friends and
 * handing them to the screen. loadMicroblog and fetchFriends each put a progress indicator on the
 * view, ask the social kit for friends, and remove the indicator when the answer comes.
 * bindMicroblog signs in first and then runs fetchFriends. Each kit callback holds the view
 * weakly, so an answer that arrives after the view is gone is dropped, and handFriends passes
 * friends on only while the matching tab is still shown.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKSNSContentBaseView.h"

#include "Classes/MoreModules/ShareToFriendModule/TKShareToFriendViewController.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "platform/ui/ProgressHUD.h"

namespace {

constexpr int kSnsSina = 11;

// Empty when the kit knows no name for the platform.
std::string microblogName(int platform) { return plat::SocialShare::platformName(platform).value_or(""); }

}  // namespace

std::shared_ptr<TKSNSContentBaseView> TKSNSContentBaseView::create(const plat::Rect& frame) {
    return std::make_shared<TKSNSContentBaseView>(Passkey{}, frame);
}

void TKSNSContentBaseView::loadMicroblog(int platform) {
    auto& kit = plat::SocialShare::shared();
    // Not signed in: only the bind button is shown and no request is made.
    if (!kit.isAuthorized(microblogName(platform))) return addBindButton();
    // A bind button left from an earlier visit is taken out of the view while the friends load.
    if (bindButton_) bindButton_->removeFromSuperview();
    plat::ProgressHUD::showOn(shared_from_this(), true);
    std::weak_ptr<TKSNSContentBaseView> weak = std::static_pointer_cast<TKSNSContentBaseView>(shared_from_this());
    kit.requestFriends(microblogName(platform), [weak, platform](const plat::SocialResponse& response) {
        auto self = weak.lock();
        if (!self) return;
        if (response.responseCode == plat::SocialShare::kSuccess) {
            self->handFriends(platform, response);
        } else {
            // A failed request shows the error, signs the kit out and offers binding again; the
            // indicator is removed on both paths.
            if (auto root = self->rootVC()) root->showErrorCode(response.responseCode);
            // An expired sign-in leads the passenger back to binding.
            plat::SocialShare::shared().unbind(microblogName(platform), nullptr);
            self->addBindButton();
        }
        plat::ProgressHUD::hideFor(self, true);
    });
}

void TKSNSContentBaseView::bindMicroblog(int platform) {
    // kSnsSina picks one event name and every other platform number picks the other.
    TukAnalytics::event(platform == kSnsSina ? "j_bind_sinaweibo_click" : "j_bind_qqweibo_click");
    auto root = rootVC();
    std::weak_ptr<TKSNSContentBaseView> weak = std::static_pointer_cast<TKSNSContentBaseView>(shared_from_this());
    // The login's answer is not read: the friends are fetched whether or not the sign-in worked,
    // and that request reports any failure.
    plat::SocialShare::shared().login(microblogName(platform), root, [weak, platform](const plat::SocialResponse&) {
        auto self = weak.lock();
        if (!self) return;
        if (self->bindButton_) self->bindButton_->setHidden(true);
        // Only kSnsSina asks for the social account before the friends; any other platform fetches
        // straight away.
        if (platform != kSnsSina) return self->fetchFriends(platform);
        plat::SocialShare::shared().requestSocialAccount([weak, platform](const plat::SocialResponse&) {
            if (auto self = weak.lock()) self->fetchFriends(platform);
        });
    });
}

void TKSNSContentBaseView::fetchFriends(int platform) {
    plat::ProgressHUD::showOn(shared_from_this(), true);
    std::weak_ptr<TKSNSContentBaseView> weak = std::static_pointer_cast<TKSNSContentBaseView>(shared_from_this());
    plat::SocialShare::shared().requestFriends(microblogName(platform), [weak, platform](const plat::SocialResponse& r) {
        auto self = weak.lock();
        if (!self) return;
        if (r.responseCode == plat::SocialShare::kSuccess) {
            // The bind-success event is logged only when the friends arrive, not at login.
            TukAnalytics::event(platform == kSnsSina ? "j_bind_sinaweibo_success" : "j_bind_qqweibo_success");
            self->handFriends(platform, r);
        } else {
            if (auto root = self->rootVC()) root->showErrorCode(r.responseCode);
            // A failed fetch shows the error and brings the bind button back, without signing the
            // kit out as loadMicroblog does.
            if (self->bindButton_) self->bindButton_->setHidden(false);
        }
        plat::ProgressHUD::hideFor(self, true);
    });
}

void TKSNSContentBaseView::handFriends(int platform, const plat::SocialResponse& response) {
    // The friends come as an object; its values become an array in the object's order and the keys
    // are dropped. Any other data gives an empty array.
    plat::Value friends = plat::Value::array();
    if (response.data.is_object())
        for (const auto& item : response.data.items()) friends.push_back(item.value());
    auto root = rootVC();
    // Friends that come after the passenger went to another tab stay out of it.
    const int tab = platform == kSnsSina ? TKShareToFriendViewController::kSina : TKShareToFriendViewController::kTencent;
    if (!root || root->socialSnsType() != tab) return;
    if (platform == kSnsSina) root->doLoadSinaContactsData(friends);
    else root->doLoadtxContactsData(friends);
}

void TKSNSContentBaseView::addBindButton() {
    if (!bindButton_) {
        // Centred across the view and 20 points above its middle, taken from the bounds at first
        // use.
        const plat::Point center{bounds().size.width / 2, bounds().size.height / 2 - 20};
        bindButton_ = TKGlobal::createBtnFromCenter(center, "common_button_normal", "common_button_press",
                                                    std::string("立即绑定"));
        std::weak_ptr<TKSNSContentBaseView> weak = std::static_pointer_cast<TKSNSContentBaseView>(shared_from_this());
        // The action holds the view weakly: the view holds the button, so a strong capture would
        // keep both alive.
        bindButton_->addAction(
            [weak](plat::Control& sender, const plat::Event*) {
                if (auto self = weak.lock()) self->doTel(sender);
            },
            plat::control::TouchUpInside);
    }
    // Shown and added again each time, since loadMicroblog removes it from the view and
    // bindMicroblog hides it.
    bindButton_->setHidden(false);
    if (!bindButton_->superview()) addSubview(bindButton_);
}

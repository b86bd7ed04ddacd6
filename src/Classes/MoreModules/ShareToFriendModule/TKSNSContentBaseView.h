#pragma once
// Base of the tell-friends screen's tab views. The screen (rootVC, held weakly: the screen
// holds its tabs) runs loadContent each time the tab is chosen or the screen appears. The two
// microblog tabs share the binding and friend-fetching steps kept here. Main thread only.
#include <memory>

#include "platform/sdk/SocialShare.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class TKShareToFriendViewController;

class TKSNSContentBaseView : public plat::View {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    TKSNSContentBaseView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    static std::shared_ptr<TKSNSContentBaseView> create(const plat::Rect& frame);
    const char* className() const override { return "TKSNSContentBaseView"; }

    std::shared_ptr<TKShareToFriendViewController> rootVC() const { return rootVC_.lock(); }
    void setRootVC(std::weak_ptr<TKShareToFriendViewController> root) { rootVC_ = std::move(root); }

    virtual void loadContent() {}
    // The bind button's action.
    virtual void doTel(plat::Control& /*sender*/) {}

    // The microblog tabs' "立即绑定" button (made on first use).
    std::shared_ptr<plat::Button> bindButton() const { return bindButton_; }

protected:
    // The tab of a microblog (platform 11 or 12): the friends when the kit is signed in, else
    // the bind button. A refused friend request signs the kit out and shows the bind button.
    void loadMicroblog(int platform);
    // The bind button's action: signs in, then fetches the friends.
    void bindMicroblog(int platform);
    void addBindButton();

private:
    void fetchFriends(int platform);
    void handFriends(int platform, const plat::SocialResponse& response);

    std::weak_ptr<TKShareToFriendViewController> rootVC_;
    std::shared_ptr<plat::Button> bindButton_;
};

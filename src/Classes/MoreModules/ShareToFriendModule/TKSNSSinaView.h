#pragma once
// The Sina Weibo tab: the bind button, or the friends handed to the tell-friends screen.
#include <memory>

#include "Classes/MoreModules/ShareToFriendModule/TKSNSContentBaseView.h"

class TKSNSSinaView : public TKSNSContentBaseView {
public:
    TKSNSSinaView(Passkey p, const plat::Rect& frame) : TKSNSContentBaseView(p, frame) {}
    static std::shared_ptr<TKSNSSinaView> create(const plat::Rect& frame);
    const char* className() const override { return "TKSNSSinaView"; }

    void loadContent() override { loadMicroblog(11); }
    void doTel(plat::Control&) override { bindMicroblog(11); }
};

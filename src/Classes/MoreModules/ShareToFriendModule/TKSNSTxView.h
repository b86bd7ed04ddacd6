#pragma once
// The Tencent Weibo tab: the bind button, or the friends handed to the tell-friends screen.
#include <memory>

#include "Classes/MoreModules/ShareToFriendModule/TKSNSContentBaseView.h"

class TKSNSTxView : public TKSNSContentBaseView {
public:
    TKSNSTxView(Passkey p, const plat::Rect& frame) : TKSNSContentBaseView(p, frame) {}
    static std::shared_ptr<TKSNSTxView> create(const plat::Rect& frame);
    const char* className() const override { return "TKSNSTxView"; }

    void loadContent() override { loadMicroblog(12); }
    void doTel(plat::Control&) override { bindMicroblog(12); }
};

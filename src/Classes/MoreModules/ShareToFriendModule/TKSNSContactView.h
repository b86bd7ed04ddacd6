#pragma once
// The address-book tab: its content is the screen's address-book list.
#include <memory>

#include "Classes/MoreModules/ShareToFriendModule/TKSNSContentBaseView.h"

class TKSNSContactView : public TKSNSContentBaseView {
public:
    TKSNSContactView(Passkey p, const plat::Rect& frame) : TKSNSContentBaseView(p, frame) {}
    static std::shared_ptr<TKSNSContactView> create(const plat::Rect& frame);
    const char* className() const override { return "TKSNSContactView"; }

    void loadContent() override;
};

#pragma once
// The chat-app tab: one button that offers a share of the invitation page to a friend or to
// the moments.
#include <memory>

#include "Classes/MoreModules/ShareToFriendModule/TKSNSContentBaseView.h"
#include "platform/ui/ActionSheet.h"

class TKSNSWxView : public TKSNSContentBaseView, public plat::ActionSheetDelegate {
public:
    TKSNSWxView(Passkey p, const plat::Rect& frame) : TKSNSContentBaseView(p, frame) {}
    static std::shared_ptr<TKSNSWxView> create(const plat::Rect& frame);
    const char* className() const override { return "TKSNSWxView"; }

    std::shared_ptr<plat::Button> wxButton() const { return wxButton_; }
    void doWxShare(plat::Control& sender);
    void actionSheetClickedButton(plat::ActionSheet& sheet, int index) override;

private:
    std::shared_ptr<plat::Button> wxButton_;
};

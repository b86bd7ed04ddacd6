#pragma once
// The operator's contact text from the configuration. Web addresses in it can be tapped; the
// configured phone number (its first occurrence) becomes a call link only on a device that
// can place calls. Links are orange without underline.
#include <memory>

#include "Classes/MoreModules/TKPushedMoreBaseViewController.h"
#include "platform/ui/LinkLabel.h"

class TKContactUsViewController : public TKPushedMoreBaseViewController, public plat::LinkLabelDelegate {
public:
    explicit TKContactUsViewController(Passkey p) : TKPushedMoreBaseViewController(p) {}
    static std::shared_ptr<TKContactUsViewController> create();
    const char* className() const override { return "TKContactUsViewController"; }

    void viewDidLoad() override;
    std::shared_ptr<plat::LinkLabel> label() const { return label_; }

    bool linkLabelShouldFollowLink(plat::LinkLabel&, const plat::TextLink&) override { return true; }
    std::optional<plat::LinkStyle> linkLabelStyleForLink(plat::LinkLabel&, const plat::TextLink&) override;

private:
    std::shared_ptr<plat::LinkLabel> label_;
};

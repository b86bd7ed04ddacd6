#pragma once
// The settings screen of the side menu.
#include "Classes/MoreModules/TKMoreBaseViewController.h"

class TKSettingViewController : public TKMoreBaseViewController {
public:
    TKSettingViewController(Passkey p, std::string title, RevealBlock revealBlock,
           std::weak_ptr<GHRevealViewController> revealViewController)
        : TKMoreBaseViewController(p, std::move(title), std::move(revealBlock), std::move(revealViewController)) {}
    static std::shared_ptr<TKSettingViewController> create(std::string title, RevealBlock revealBlock,
                                          std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKSettingViewController"; }

protected:
    std::string defaultTitle() const override { return "设置"; }
};

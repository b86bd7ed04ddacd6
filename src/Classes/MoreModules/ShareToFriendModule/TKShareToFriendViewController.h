#pragma once
// The tell-friends screen of the side menu.
#include "Classes/MoreModules/TKMoreBaseViewController.h"

class TKShareToFriendViewController : public TKMoreBaseViewController {
public:
    TKShareToFriendViewController(Passkey p, std::string title, RevealBlock revealBlock,
           std::weak_ptr<GHRevealViewController> revealViewController)
        : TKMoreBaseViewController(p, std::move(title), std::move(revealBlock), std::move(revealViewController)) {}
    static std::shared_ptr<TKShareToFriendViewController> create(std::string title, RevealBlock revealBlock,
                                          std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKShareToFriendViewController"; }

protected:
    std::string defaultTitle() const override { return "告诉好友"; }
};

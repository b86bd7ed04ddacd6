#include "Classes/MoreModules/ShareToFriendModule/TKShareToFriendViewController.h"

std::shared_ptr<TKShareToFriendViewController> TKShareToFriendViewController::create(std::string title, RevealBlock revealBlock,
                                       std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKShareToFriendViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                      std::move(revealViewController));
    setUp(c);
    return c;
}

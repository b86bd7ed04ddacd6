/*
 * The address-book tab, whose content the screen that holds it loads.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKSNSContactView.h"

#include "Classes/MoreModules/ShareToFriendModule/TKShareToFriendViewController.h"

std::shared_ptr<TKSNSContactView> TKSNSContactView::create(const plat::Rect& frame) {
    return std::make_shared<TKSNSContactView>(Passkey{}, frame);
}

void TKSNSContactView::loadContent() {
    // Does nothing once the screen is gone, since rootVC holds it weakly.
    if (auto root = rootVC()) root->doLoadContactsData(nullptr);
}

#include "Classes/MoreModules/SettingModule/TKSettingViewController.h"

std::shared_ptr<TKSettingViewController> TKSettingViewController::create(std::string title, RevealBlock revealBlock,
                                       std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKSettingViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                      std::move(revealViewController));
    setUp(c);
    return c;
}

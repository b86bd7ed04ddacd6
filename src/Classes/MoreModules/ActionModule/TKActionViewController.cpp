#include "Classes/MoreModules/TKActionViewController.h"

std::shared_ptr<TKActionViewController> TKActionViewController::create() { return create({}, {}, {}); }

std::shared_ptr<TKActionViewController> TKActionViewController::create(
    std::string title, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKActionViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                                      std::move(revealViewController));
    setUp(c);
    return c;
}

void TKActionViewController::viewDidLoad() {
    TKMoreBaseViewController::viewDidLoad();
    if (navTitle_ && !navTitle_->empty()) navigationItem().setTitle(*navTitle_);
}

void TKActionViewController::setNavTitle(std::optional<std::string> v) {
    navTitle_ = std::move(v);
    if (isViewLoaded() && navTitle_ && !navTitle_->empty()) navigationItem().setTitle(*navTitle_);
}

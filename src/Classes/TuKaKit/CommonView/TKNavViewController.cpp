#include "Classes/TuKaKit/CommonView/TKNavViewController.h"

std::shared_ptr<TKNavViewController> TKNavViewController::create(const std::shared_ptr<plat::ViewController>& root) {
    auto nav = std::make_shared<TKNavViewController>(Passkey{});
    // The default image is in place before the first screen is shown.
    nav->view();
    setUp(nav, root);
    return nav;
}

void TKNavViewController::viewDidLoad() {
    SimCustomeNavCtrl::viewDidLoad();
    setDefaultNavBarImage(plat::Image::named("mainmenu_navbar_bg"));
}

#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

std::shared_ptr<TKLoginViewController> TKLoginViewController::create() {
    return std::make_shared<TKLoginViewController>(Passkey{});
}

TKLoginViewController::~TKLoginViewController() = default;

void TKLoginViewController::viewDidLoad() {
    view()->setBackgroundColor(plat::Color::white());
    setTitle("登录");
    navigationItem().setTitle("登录");
}

void TKLoginViewController::viewWillAppear(bool) { TKGlobalSetting::sharedInstance()->setShowLogining(true); }

void TKLoginViewController::viewDidDisappear(bool) {
    TKGlobalSetting::sharedInstance()->setShowLogining(false);
    if (auto d = delegate_.lock()) d->loginViewControllerDismiss();
}

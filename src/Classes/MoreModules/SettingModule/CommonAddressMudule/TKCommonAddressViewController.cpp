#include "Classes/MoreModules/SettingModule/CommonAddressMudule/TKCommonAddressViewController.h"

std::shared_ptr<TKCommonAddressViewController> TKCommonAddressViewController::create() {
    return std::make_shared<TKCommonAddressViewController>(Passkey{});
}

void TKCommonAddressViewController::viewDidLoad() {
    view()->setBackgroundColor(plat::Color::white());
    setTitle("常用地址");
    navigationItem().setTitle("常用地址");
}

#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"

std::shared_ptr<TKRealTimeWaitTaxiViewController> TKRealTimeWaitTaxiViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    return std::make_shared<TKRealTimeWaitTaxiViewController>(Passkey{}, std::move(superView),
                                                              std::move(navigationController));
}

TKRealTimeWaitTaxiViewController::TKRealTimeWaitTaxiViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

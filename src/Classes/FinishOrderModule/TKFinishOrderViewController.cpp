#include "Classes/FinishOrderModule/TKFinishOrderViewController.h"

std::shared_ptr<TKFinishOrderViewController> TKFinishOrderViewController::create(plat::ViewPtr superView,
                               std::weak_ptr<plat::NavigationController> navigationController) {
    return std::make_shared<TKFinishOrderViewController>(Passkey{}, std::move(superView), std::move(navigationController));
}

TKFinishOrderViewController::TKFinishOrderViewController(Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"

std::shared_ptr<TKEvaluateDriverViewController> TKEvaluateDriverViewController::create(plat::ViewPtr superView,
                               std::weak_ptr<plat::NavigationController> navigationController) {
    return std::make_shared<TKEvaluateDriverViewController>(Passkey{}, std::move(superView), std::move(navigationController));
}

TKEvaluateDriverViewController::TKEvaluateDriverViewController(Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

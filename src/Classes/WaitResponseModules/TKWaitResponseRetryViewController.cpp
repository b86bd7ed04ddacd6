#include "Classes/WaitResponseModules/TKWaitResponseRetryViewController.h"

std::shared_ptr<TKWaitResponseRetryViewController> TKWaitResponseRetryViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKWaitResponseRetryViewController>(Passkey{}, std::move(superView),
                                                                    std::move(navigationController));
    page->createApiAccess();
    return page;
}

TKWaitResponseRetryViewController::TKWaitResponseRetryViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

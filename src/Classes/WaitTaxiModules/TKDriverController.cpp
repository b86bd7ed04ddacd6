#include "Classes/WaitTaxiModules/TKDriverController.h"

std::shared_ptr<TKDriverController> TKDriverController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController,
    std::optional<std::string> driverID) {
    return std::make_shared<TKDriverController>(Passkey{}, std::move(superView), std::move(navigationController),
                                                std::move(driverID));
}

TKDriverController::TKDriverController(Passkey key, plat::ViewPtr superView,
                                       std::weak_ptr<plat::NavigationController> navigationController,
                                       std::optional<std::string> driverID)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)),
      driverID_(std::move(driverID)) {}

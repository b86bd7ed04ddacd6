#pragma once
// The driver's page, "师傅主页".
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKDriverController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:driverID:
    static std::shared_ptr<TKDriverController> create(plat::ViewPtr superView,
                                                      std::weak_ptr<plat::NavigationController> navigationController,
                                                      std::optional<std::string> driverID);
    TKDriverController(Passkey key, plat::ViewPtr superView,
                       std::weak_ptr<plat::NavigationController> navigationController,
                       std::optional<std::string> driverID);

    const std::optional<std::string>& driverID() const { return driverID_; }

private:
    std::optional<std::string> driverID_;
};

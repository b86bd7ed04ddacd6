#include "Classes/WaitTaxiModules/TKWaitTaxiBaseViewController.h"

#include "Classes/Model/NodeModel/TKDriverModel.h"

TKWaitTaxiBaseViewController::TKWaitTaxiBaseViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

std::string TKWaitTaxiBaseViewController::getNotifyText(const std::shared_ptr<TKDriverModel>& driver) {
    const auto field = [&](const std::optional<std::string>& (TKDriverModel::*get)() const) {
        return driver ? ((*driver).*get)().value_or("") : std::string();
    };
    return "车将到，请到路边等待。" + field(&TKDriverModel::company) + " " + field(&TKDriverModel::card) + " " +
           field(&TKDriverModel::name) + "将为您服务～";
}

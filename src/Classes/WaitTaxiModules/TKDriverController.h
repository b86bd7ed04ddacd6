/*
 * Builds the driver's page, titled 师傅主页 with a back button, and keeps the driver id it was made
 * for, readable through driverID().
 */
#pragma once
// The driver's page: a small stand-in until the page is built. Titled "师傅主页", with a back
// button; it keeps the driver id it was made for.
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKDriverController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:driverID:
    static std::shared_ptr<TKDriverController> create(plat::ViewPtr superView,
                                                      std::weak_ptr<plat::NavigationController> navigationController,
                                                      std::optional<std::string> driverID) {
        auto page = std::make_shared<TKDriverController>(Passkey{}, std::move(superView),
                                                         std::move(navigationController));
        // Set after construction, since the constructor takes no id.
        page->driverID_ = std::move(driverID);
        return page;
    }
    TKDriverController(Passkey key, plat::ViewPtr superView,
                       std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

    // The page answers false when the base asks whether to change the order type's common state.
    bool shouldChangeOrderTypeCommonState() const override { return false; }
    // Each appearance sets the title and back button after the base's own setup.
    void viewWillAppearTK(bool animated) override {
        TKOrderViewController::viewWillAppearTK(animated);
        setTitle("师傅主页");
        setBackButton();
    }
    const std::optional<std::string>& driverID() const { return driverID_; }

private:
    std::optional<std::string> driverID_;
};

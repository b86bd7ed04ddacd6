#pragma once
// The complaints page: a small stand-in until the page is built. Titled "投诉", with a back
// button.
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKComplaintsViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKComplaintsViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
        return std::make_shared<TKComplaintsViewController>(Passkey{}, std::move(superView),
                                                            std::move(navigationController));
    }
    TKComplaintsViewController(Passkey key, plat::ViewPtr superView,
                               std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

    std::int32_t getCommonState() const override { return 15; }
    void viewWillAppearTK(bool animated) override {
        TKOrderViewController::viewWillAppearTK(animated);
        setTitle("投诉");
        setBackButton();
    }
};

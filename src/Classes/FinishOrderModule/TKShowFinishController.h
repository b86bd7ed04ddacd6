#pragma once
// The closed-order view: a small stand-in until the page is built.
#include <cstdint>
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKShowFinishController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKShowFinishController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {}) {
        return std::make_shared<TKShowFinishController>(Passkey{}, std::move(superView), std::move(navigationController));
    }
    TKShowFinishController(Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}
};

#pragma once
// A small stand-in until the page is built: the page that ends an order before boarding, pushed from the wait-for-the-taxi page.
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKFinishOrderViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKFinishOrderViewController> create(plat::ViewPtr superView,
                                      std::weak_ptr<plat::NavigationController> navigationController);
    TKFinishOrderViewController(Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController);
};

#pragma once
// A small stand-in until the page is built: the evaluate-and-pay page, pushed from the wait-for-the-taxi page.
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKEvaluateDriverViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKEvaluateDriverViewController> create(plat::ViewPtr superView,
                                      std::weak_ptr<plat::NavigationController> navigationController);
    TKEvaluateDriverViewController(Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController);
};

#pragma once
// The evaluate-and-pay page: a small stand-in until the page is built.
#include <cstdint>
#include <memory>

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKEvaluateDriverViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKEvaluateDriverViewController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {}) {
        return std::make_shared<TKEvaluateDriverViewController>(Passkey{}, std::move(superView), std::move(navigationController));
    }
    TKEvaluateDriverViewController(Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

    std::int32_t getOrderType() const override { return TKGlobalSetting::sharedInstance()->getOrderType(); }
    std::int32_t getCommonState() const override { return 15; }
};

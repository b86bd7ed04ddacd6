#pragma once
// The reservation's wait for drivers' responses: a small stand-in until the page is built.
#include <cstdint>
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKROWaitResViewController : public TKOrderViewController {
public:
    // initWithSuperView:navigationController:
    static std::shared_ptr<TKROWaitResViewController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {}) {
        return std::make_shared<TKROWaitResViewController>(Passkey{}, std::move(superView), std::move(navigationController));
    }
    TKROWaitResViewController(Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

    std::int32_t getOrderType() const override { return 22; }
    std::int32_t getCommonState() const override { return 13; }

    // The tip the reservation was sent with, in yuan.
    void setCurrentTip(std::int32_t tip) { currentTip_ = tip; }
    std::int32_t currentTip() const { return currentTip_; }

private:
    std::int32_t currentTip_ = 0;
};

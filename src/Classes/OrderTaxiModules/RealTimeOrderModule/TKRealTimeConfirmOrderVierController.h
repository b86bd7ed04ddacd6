#pragma once
// The confirm-and-send page of a real-time order: a small stand-in until the page is built. It
// keeps what the home page hands it, shows its title and back button, and declares its pair to
// the map: with a destination a text order (21) being confirmed (12), otherwise a voice order
// (20, 11).
#include <cstdint>
#include <memory>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKRealTimeConfirmOrderVierController : public TKOrderViewController {
public:
    static constexpr const char* kTitle = "确认叫车";

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKRealTimeConfirmOrderVierController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {}) {
        return std::make_shared<TKRealTimeConfirmOrderVierController>(Passkey{}, std::move(superView),
                                                                     std::move(navigationController));
    }
    TKRealTimeConfirmOrderVierController(Passkey key, plat::ViewPtr superView,
                                         std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

    void viewWillAppearTK(bool animated) override {
        TKOrderViewController::viewWillAppearTK(animated);
        setTitle(std::string(kTitle));
        setBackButton();
        setRightButton(nullptr);
    }

    // The destination of a text or slide call; also the shared state's order destination.
    void setModel(std::shared_ptr<TKAddressModel> model) {
        model_ = model;
        TKGlobalSetting::sharedInstance()->setCommonAddressOrderModel(std::move(model));
    }
    const std::shared_ptr<TKAddressModel>& model() const { return model_; }
    bool textCall() const { return textCall_; }
    void setTextCall(bool v) { textCall_ = v; }
    bool slideCall() const { return slideCall_; }
    void setSlideCall(bool v) { slideCall_ = v; }

    const std::shared_ptr<TKAddrRecommendModel>& innerAddrRecommendModel() const { return innerAddrRecommendModel_; }
    void setInnerAddrRecommendModel(std::shared_ptr<TKAddrRecommendModel> v) { innerAddrRecommendModel_ = std::move(v); }

    std::int32_t getOrderType() const override { return hasDestination() ? 21 : 20; }
    std::int32_t getCommonState() const override { return hasDestination() ? 12 : 11; }

private:
    bool hasDestination() const { return innerAddrRecommendModel_ || model_; }

    std::shared_ptr<TKAddressModel> model_;
    std::shared_ptr<TKAddrRecommendModel> innerAddrRecommendModel_;
    bool textCall_ = false;
    bool slideCall_ = false;
};

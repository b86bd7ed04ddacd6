#pragma once
// The closed-order view: an order that ended without a ride, or that the server closed after a
// complaint or a special case, shown read-only from the shared state (the order history fills
// it). The driver card sits under the bar; the bottom panel shows the closing text with an icon
// for the kind of closing. Its back button returns to the order history.
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKDriverInfoView;

class TKShowFinishController : public TKOrderViewController {
public:
    static constexpr const char* kTitle = "关闭订单";
    static constexpr float kPanelHeight = 62;
    static constexpr float kCardHeight = 80;
    static constexpr float kTextWidth = 200;

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKShowFinishController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKShowFinishController(Passkey key, plat::ViewPtr superView,
                           std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}
    ~TKShowFinishController() override;

    void viewWillAppearTK(bool animated) override;
    void viewWillDisappearTK(bool animated) override;
    // Builds the panel and the card; nothing while the page still has its panel.
    void initStyle();

    const std::shared_ptr<TKDriverInfoView>& driverView() const { return driverView_; }
    // Of the panel built last: the icon (null for a kind without one) and the closing text.
    const std::shared_ptr<plat::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<plat::Label>& textLabel() const { return textLabel_; }

private:
    void createDriverView();

    std::shared_ptr<TKDriverInfoView> driverView_;
    std::shared_ptr<plat::ImageView> iconView_;
    std::shared_ptr<plat::Label> textLabel_;
};

#pragma once
// The order history screen of the side menu.
#include "Classes/MoreModules/TKMoreBaseViewController.h"
#include "platform/ui/ImageView.h"

class TKMyOrderViewController : public TKMoreBaseViewController {
public:
    TKMyOrderViewController(Passkey p, std::string title, RevealBlock revealBlock,
           std::weak_ptr<GHRevealViewController> revealViewController)
        : TKMoreBaseViewController(p, std::move(title), std::move(revealBlock), std::move(revealViewController)) {}
    static std::shared_ptr<TKMyOrderViewController> create(std::string title, RevealBlock revealBlock,
                                          std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKMyOrderViewController"; }

    // Slides this screen's own stored screenshot away (0.2 s), back to the list.
    void popCurrentScreen();
    // The screenshot taken when an order was opened on the home screen.
    void setScreenshot(plat::ImagePtr image) { screenshot_ = std::move(image); }

private:
    plat::ImagePtr screenshot_;
    std::shared_ptr<plat::ImageView> screenshotView_;

protected:
    std::string defaultTitle() const override { return "我的订单"; }
};

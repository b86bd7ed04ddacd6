#include "app/TKRootViewController.h"

#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<TKRootViewController> TKRootViewController::create(
    std::string title, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKRootViewController>(Passkey{}, std::move(revealBlock), std::move(revealViewController));
    c->setTitle(std::move(title));
    return c;
}

void TKRootViewController::viewDidLoad() {
    view()->setBackgroundColor(plat::Color::rgb(236, 236, 236));
    navigationItem().setTitle("途卡打车");
}

void TKRootViewController::popCurrentScreen() {
    removeMaskImageView();
    auto& device = plat::Device::current();
    float height = static_cast<float>(device.screenHeight());
    float y = device.systemVersionNumber() < 7.0 ? -20.0f : 0.0f;
    auto image = TKGlobalSetting::sharedInstance()->currentScreenImg();
    maskImageView_ = plat::ImageView::create({0, y, 320, height});
    maskImageView_->setImage(image);
    if (image) view()->addSubview(maskImageView_);
    std::weak_ptr<TKRootViewController> weak = std::static_pointer_cast<TKRootViewController>(shared_from_this());
    auto mask = maskImageView_;
    plat::ViewAnimation::animate(
        0.2, [mask, height] { mask->setFrame({320, -20, 320, height}); },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeMaskImageView();
            TKGlobalSetting::sharedInstance()->setCurrentScreenImg(nullptr);
        });
}

void TKRootViewController::removeMaskImageView() {
    if (maskImageView_ && maskImageView_->superview()) {
        maskImageView_->removeFromSuperview();
        maskImageView_ = nullptr;
    }
}

void TKRootViewController::presentLoginViewController() {
    auto login = TKLoginViewController::create();
    login->setLoginEnterType(TKLoginViewController::kEnterInvalidToken);
    presentViewController(TKNavViewController::create(login), true);
}

void TKRootViewController::orderViewControllerSwitchToMyOrder() {
    if (auto d = delegate_.lock()) d->rootViewControllerSwitchMyOrder(*this);
}

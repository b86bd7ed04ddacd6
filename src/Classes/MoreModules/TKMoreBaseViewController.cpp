#include "Classes/MoreModules/TKMoreBaseViewController.h"

#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

TKMoreBaseViewController::TKMoreBaseViewController(Passkey, std::string title, RevealBlock revealBlock,
                                                   std::weak_ptr<GHRevealViewController> revealViewController)
    : revealBlock_(std::move(revealBlock)), reveal_(std::move(revealViewController)) {
    setTitle(std::move(title));
}

std::shared_ptr<TKMoreBaseViewController> TKMoreBaseViewController::create(
    std::string title, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKMoreBaseViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                                        std::move(revealViewController));
    setUp(c);
    return c;
}

void TKMoreBaseViewController::setUp(const std::shared_ptr<TKMoreBaseViewController>& c) {
    std::weak_ptr<TKMoreBaseViewController> weak = c;
    c->invalidTokenObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        kInvalidTokenNotification, [weak](const plat::Notification&) {
            if (auto self = weak.lock()) self->invalidToken();
        });
}

void TKMoreBaseViewController::viewDidLoad() {
    view()->setBackgroundColor(plat::Color::white());
    if (title().empty()) setTitle(defaultTitle());
    navigationItem().setTitle(title());
    auto button = plat::Button::create(plat::ButtonType::Custom, {0, 0, 44, 44});
    button->setImage(plat::Image::named("icon_back"));
    std::weak_ptr<TKMoreBaseViewController> weak =
        std::static_pointer_cast<TKMoreBaseViewController>(shared_from_this());
    button->addAction(
        [weak](plat::Control&, const plat::Event*) {
            if (auto self = weak.lock()) self->revealSidebar();
        },
        plat::control::TouchUpInside);
    navigationItem().setLeftBarButtonItem(plat::BarButtonItem::withCustomView(button));
}

void TKMoreBaseViewController::revealSidebar() {
    TKSoundHook::play("sfx_click");
    auto nav = navigationController();
    if (nav && nav->viewControllers().size() > 1) {
        nav->popViewController(true);
        return;
    }
    if (nav) TKGlobalSetting::sharedInstance()->setCurrentScreenImg(plat::render::snapshot(*nav->view()));
    if (auto d = delegate_.lock()) d->moreBaseViewControllerBackClicked(*this);
}

void TKMoreBaseViewController::invalidToken() {
    auto setting = TKGlobalSetting::sharedInstance();
    if (!shouldProcessOffline_ || setting->hasLogin() || setting->showLogining()) return;
    if (auto nav = navigationController()) nav->popToRootViewController(false);
    if (auto d = delegate_.lock()) d->moreBaseViewControllerEnterRootViewController(*this);
}

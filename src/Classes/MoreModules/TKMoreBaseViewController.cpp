/*
 * Runs the side-menu base screen. Construction takes two steps: make_shared, then setUp, which
 * registers the invalid-token observer through a weak pointer. viewDidLoad builds the table and
 * the bar title. viewWillAppear makes the back button on first use and fades in both bar buttons;
 * viewWillDisappear fades them out. The back button pops a pushed screen. On the root screen it
 * stores a picture of the navigation container and tells the delegate. An invalid-token
 * notification returns the screen to its root only for a screen marked shouldProcessOffline while
 * no login exists or is showing.
 */
#include "Classes/MoreModules/TKMoreBaseViewController.h"

#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKWarmUp.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

TKMoreBaseViewController::TKMoreBaseViewController(Passkey, std::string title, RevealBlock revealBlock,
                                                   std::weak_ptr<GHRevealViewController> revealViewController)
    : revealBlock_(std::move(revealBlock)), reveal_(std::move(revealViewController)) {
    setTitle(std::move(title));
}

TKMoreBaseViewController::~TKMoreBaseViewController() {
    invalidTokenObserver_.reset();
    // The buttons sit on the navigation bar, not in this screen's view, so they must be taken off
    // explicitly or they would stay on the bar after the screen is gone.
    for (auto& button : {backButton_, rightButton_})
        if (button) button->removeFromSuperview();
}

std::shared_ptr<TKMoreBaseViewController> TKMoreBaseViewController::create(
    std::string title, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKMoreBaseViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                                        std::move(revealViewController));
    // setUp needs an owning shared_ptr to form the weak pointer, which the constructor cannot
    // provide.
    setUp(c);
    return c;
}

void TKMoreBaseViewController::setUp(const std::shared_ptr<TKMoreBaseViewController>& c) {
    std::weak_ptr<TKMoreBaseViewController> weak = c;
    c->invalidTokenObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        kInvalidTokenNotification, [weak](const plat::Notification& n) {
            // The observer holds the screen only weakly; a notification arriving after the screen
            // is freed is ignored.
            if (auto self = weak.lock()) self->invalidTokenNotification(n);
        });
    c->shouldProcessOffline_ = false;
}

void TKMoreBaseViewController::warmUpPage(const std::shared_ptr<TKMoreBaseViewController>& page) {
    const auto& device = plat::Device::current();
    auto root = page->view();
    root->setFrame({0, 0, static_cast<float>(device.screenWidth()), static_cast<float>(device.screenHeight()) - 64});
    TKWarmUp::draw(*root);
    // The opening also draws the page's title in the bar's own font and the bar's back button.
    auto bar = plat::NavigationBar::create();
    // Showing the navigation item on a throwaway bar makes the title render in the bar's font
    // during the warm-up draw.
    bar->showItem(&page->navigationItem(), nullptr, {});
    TKWarmUp::draw(*bar);
    TKWarmUp::draw(*TKBarButtonFader::makeBackButton());
}

void TKMoreBaseViewController::viewDidLoad() {
    createTableView();
    view()->setBackgroundColor(plat::Color::rgb(0xEE, 0xF0, 0xF0));
    // Subclasses supply defaultTitle; the base returns an empty one.
    if (title().empty()) setTitle(defaultTitle());
    navigationItem().setTitle(title());
    // The system back button is hidden because the custom button tagged 4096 takes its place.
    navigationItem().setHidesBackButton(true);
}

void TKMoreBaseViewController::viewWillAppear(bool) {
    // Made on the first appearance and kept afterwards; its action holds the screen weakly, so the
    // button, which the screen owns, does not keep the screen alive.
    if (!backButton_) {
        backButton_ = TKBarButtonFader::makeBackButton();
        std::weak_ptr<TKMoreBaseViewController> weak =
            std::static_pointer_cast<TKMoreBaseViewController>(shared_from_this());
        backButton_->addAction(
            [weak](plat::Control&, const plat::Event*) {
                if (auto self = weak.lock()) self->revealSidebar();
            },
            plat::control::TouchUpInside);
    }
    TKBarButtonFader::fadeIn(navigationController(), backButton_);
    // The right button appears only after setRightBarButton has given one.
    if (rightButton_) TKBarButtonFader::fadeIn(navigationController(), rightButton_);
}

void TKMoreBaseViewController::viewWillDisappear(bool) {
    TKBarButtonFader::fadeOut(backButton_);
    TKBarButtonFader::fadeOut(rightButton_);
}

void TKMoreBaseViewController::setRightBarButton(std::shared_ptr<plat::Button> button) {
    // Counts as on screen while appearing or appeared; otherwise the button is only stored and
    // fades in at the next viewWillAppear.
    TKBarButtonFader::replaceRightButton(rightButton_, std::move(button), navigationController(),
                                         appearance() == Appearance::Appeared || appearance() == Appearance::Appearing);
}

void TKMoreBaseViewController::createTableView() {
    // Calling it again while a table exists does nothing.
    if (tableView_) return;
    auto self = std::static_pointer_cast<TKMoreBaseViewController>(shared_from_this());
    tableView_ = TKBarButtonFader::addGroupedTable(view(), std::weak_ptr<plat::TableViewDataSource>(self),
                                                   std::weak_ptr<plat::TableViewDelegate>(self));
}

void TKMoreBaseViewController::removeTableView() {
    // A table that is held but not in any view is kept as it is.
    if (!tableView_ || !tableView_->superview()) return;
    tableView_->removeFromSuperview();
    tableView_.reset();
}

void TKMoreBaseViewController::revealSidebar() {
    TKSoundHook::play("sfx_click");
    auto nav = navigationController();
    // A pushed screen is popped with animation; only the root screen goes back through the
    // delegate.
    if (nav && nav->viewControllers().size() > 1) {
        nav->popViewController(true);
        return;
    }
    // The picture is stored in the shared state before the delegate is told.
    currentScreen();
    if (auto d = delegate_.lock()) d->moreBaseViewControllerBackClicked(*this);
}

void TKMoreBaseViewController::currentScreen() {
    auto setting = TKGlobalSetting::sharedInstance();
    if (auto nav = navigationController())
        setting->setCurrentScreenImg(setting->saveCurrentScreenImgForNavigation(nav));
}

void TKMoreBaseViewController::invalidTokenNotification(const plat::Notification&) {
    auto setting = TKGlobalSetting::sharedInstance();
    // Proceeds only for a screen marked shouldProcessOffline while no user is logged in and the
    // login is not already showing.
    if (!shouldProcessOffline_ || setting->hasLogin() || setting->showLogining()) return;
    popToRootAndShowMain();
}

void TKMoreBaseViewController::popToRootAndShowMain() {
    // Pops without animation, and only when something sits above the root; the delegate is told in
    // either case.
    if (auto nav = navigationController(); nav && nav->viewControllers().size() >= 2)
        nav->popToRootViewController(false);
    if (auto d = delegate_.lock()) d->moreBaseViewControllerEnterRootViewController(*this);
}

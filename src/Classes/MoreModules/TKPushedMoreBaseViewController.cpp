/*
 * Gives every screen pushed onto a side-menu screen's stack the same shell. The constructor hides
 * the bar's own back item, viewDidLoad builds the grouped table, and viewWillAppear makes the back
 * button once and fades it (and any right button) in. viewWillDisappear fades both out and, once
 * the navigation stack no longer holds the screen, calls beginLeaving, which runs didBeginLeaving
 * at most once. The progress indicator is replaced rather than stacked, and the destructor takes
 * down the table, indicator and buttons.
 */
#include "Classes/MoreModules/TKPushedMoreBaseViewController.h"

#include <algorithm>

#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "platform/ui/NavigationController.h"

TKPushedMoreBaseViewController::TKPushedMoreBaseViewController(Passkey) {
    // The bar's own back item is hidden so the only back control is the faded button made in
    // viewWillAppear.
    navigationItem().setHidesBackButton(true);
    navigationItem().setLeftBarButtonItem(nullptr);
}

TKPushedMoreBaseViewController::~TKPushedMoreBaseViewController() {
    tableView_.reset();
    removeProgressHUD();
    // A button that was never made is null and skipped.
    for (auto& button : {backButton_, rightButton_})
        if (button) button->removeFromSuperview();
}

std::shared_ptr<TKPushedMoreBaseViewController> TKPushedMoreBaseViewController::create() {
    return std::make_shared<TKPushedMoreBaseViewController>(Passkey{});
}

void TKPushedMoreBaseViewController::viewDidLoad() { createTableView(); }

void TKPushedMoreBaseViewController::viewWillAppear(bool) {
    // Made on the first appearance only, so later appearances reuse it and its action is added
    // once.
    if (!backButton_) {
        backButton_ = TKBarButtonFader::makeBackButton();
        // The action holds the screen weakly, so the button does not keep alive the screen that
        // owns it.
        std::weak_ptr<TKPushedMoreBaseViewController> weak =
            std::static_pointer_cast<TKPushedMoreBaseViewController>(shared_from_this());
        backButton_->addAction(
            [weak](plat::Control& sender, const plat::Event*) {
                if (auto self = weak.lock()) self->backClicked(sender);
            },
            plat::control::TouchUpInside);
    }
    TKBarButtonFader::fadeIn(navigationController(), backButton_);
    if (rightButton_) TKBarButtonFader::fadeIn(navigationController(), rightButton_);
}

void TKPushedMoreBaseViewController::viewWillDisappear(bool) {
    TKBarButtonFader::fadeOut(backButton_);
    TKBarButtonFader::fadeOut(rightButton_);
    // Popped: the navigation stack no longer holds the screen, which stays for its slide only.
    auto nav = navigationController();
    // With no navigation controller nothing is compared and beginLeaving is not called here.
    const auto& stack = nav ? nav->viewControllers() : std::vector<plat::ViewControllerPtr>{};
    if (nav && std::none_of(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; }))
        beginLeaving();
}

void TKPushedMoreBaseViewController::beginLeaving() {
    // Repeated calls do nothing, so didBeginLeaving runs only once however often the screen is
    // sent away.
    if (hasBegunToLeave_) return;
    hasBegunToLeave_ = true;
    didBeginLeaving();
}

void TKPushedMoreBaseViewController::setRightBarButton(std::shared_ptr<plat::Button> button) {
    // The last argument is true only while the screen is appearing or has appeared.
    TKBarButtonFader::replaceRightButton(rightButton_, std::move(button), navigationController(),
                                         appearance() == Appearance::Appeared || appearance() == Appearance::Appearing);
}

void TKPushedMoreBaseViewController::createTableView() {
    // Calling it again keeps the existing table.
    if (tableView_) return;
    auto self = std::static_pointer_cast<TKPushedMoreBaseViewController>(shared_from_this());
    // Data source and delegate are handed over as weak pointers, so the table does not own the
    // screen.
    tableView_ = TKBarButtonFader::addGroupedTable(view(), std::weak_ptr<plat::TableViewDataSource>(self),
                                                   std::weak_ptr<plat::TableViewDelegate>(self));
}

void TKPushedMoreBaseViewController::removeTableView() {
    if (!tableView_ || !tableView_->superview()) return;
    tableView_->removeFromSuperview();
    tableView_.reset();
}

void TKPushedMoreBaseViewController::backClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    if (auto nav = navigationController()) nav->popViewController(true);
}

void TKPushedMoreBaseViewController::createProgressHUD(const std::string& labelText) {
    // The previous indicator goes first, so the screen never shows two.
    removeProgressHUD();
    auto nav = navigationController();
    // Placed over the navigation container so it also covers the bar; without one it falls back to
    // this view.
    progressHUD_ = plat::ProgressHUD::showOn(nav ? nav->view() : view(), true);
    progressHUD_->setLabelText(labelText);
}

void TKPushedMoreBaseViewController::removeProgressHUD() {
    // The pointer is dropped even when the indicator was already out of any view.
    if (progressHUD_ && progressHUD_->superview()) progressHUD_->removeFromSuperview();
    progressHUD_.reset();
}

/*
 * Implements what every order-flow page shares: the appearance hooks the page stack calls,
 * builders for bar titles and buttons, and the page's server client, progress HUD and failure
 * toasts. Every bar call goes through the weak link to the page stack, so on a page with no live
 * stack those calls do nothing. The two error flags link the hooks to failure handling:
 * viewDidAppearTK clears them, a transport failure sets the data flag, and commonProcessModel
 * stays silent while that flag is set. beginLeavingTK is a one-way switch that stops timers,
 * delayed calls and reply delivery.
 */
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

#include <algorithm>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextMeasure.h"

namespace {

// Same value in all three channels: grey(0xB3) is rgb(0xB3, 0xB3, 0xB3).
plat::Color grey(int v) { return plat::Color::rgb(v, v, v); }

}  // namespace

std::shared_ptr<TKOrderViewController> TKOrderViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    return std::make_shared<TKOrderViewController>(Passkey{}, std::move(superView), std::move(navigationController));
}

TKOrderViewController::TKOrderViewController(Passkey, plat::ViewPtr superView,
                                             std::weak_ptr<plat::NavigationController> navigationController)
    : superView_(std::move(superView)), navigationController_(std::move(navigationController)) {}

// The client's delegate is cleared on the way out, so a reply arriving later does not reach the
// destroyed page.
TKOrderViewController::~TKOrderViewController() {
    navigationController_.reset();
    navigationBarTK_.reset();
    removeBottomView();
    superView_.reset();
    delegate_.reset();
    removeApiAccess();
}

// ---- hooks ----

void TKOrderViewController::viewWillAppearTK(bool) {
    // A page that answers false leaves the map and the saved order type as the previous page set
    // them.
    if (!shouldChangeOrderTypeCommonState()) return;
    TKMapViewManager::sharedInstance()->setOrderTypeOrderState(getOrderType(), getCommonState());
    TKGlobalSetting::sharedInstance()->saveOrderType(getOrderType(), getCommonState());
}

void TKOrderViewController::viewDidAppearTK(bool) {
    // Both flags are cleared on every appearance, so each appearance allows one more failure
    // toast.
    hasShowNetError_ = false;
    if (auto bar = barView()) bar->setTitleViewMiddle();
    hasShowDataError_ = false;
}

void TKOrderViewController::viewDidDisappearTK(bool keepBarItems) {
    // A page dropped by a jump to the root gets false here and clears the bar's current items as
    // well as the previous ones.
    removeBottomView();
    if (middleView_ && middleView_->superview()) middleView_->removeFromSuperview();
    middleView_.reset();
    removeProgressHUD();
    auto bar = barView();
    if (!bar) return;
    bar->removeLastTitleView();
    bar->removeLastLeftBarButton();
    bar->removeLastRightBarButton();
    if (keepBarItems) return;
    bar->removeTitleView();
    bar->removeLeftBarButton();
    bar->removeRightBarButton();
}

void TKOrderViewController::removeBottomView() {
    // The superview check keeps removal to a panel that was actually attached; the reference is
    // dropped either way.
    if (bottomView_ && bottomView_->superview()) bottomView_->removeFromSuperview();
    bottomView_.reset();
}

void TKOrderViewController::setBottomViewFrame(const plat::Rect& frame) {
    if (bottomView_) bottomView_->setFrame(frame);
}

plat::Point TKOrderViewController::pointOfBottomView(plat::Size size) const {
    // For example, a super view 480 high and a panel 100 high give (0, 380); with no super view
    // the height counts as 0 and y becomes -100.
    const float height = superView_ ? superView_->bounds().height() : 0;
    return {0, height - size.height};
}

// ---- the bar ----

std::shared_ptr<TKNavigationBarView> TKOrderViewController::barView() const {
    // The stack is held weakly, so this is null once the page is off a stack that has been
    // destroyed.
    auto stack = navigationBarTK();
    return stack ? stack->navigationBarView() : nullptr;
}

std::shared_ptr<TKOrderViewControllerDelegate> TKOrderViewController::stackDelegate() const {
    auto stack = navigationBarTK();
    return stack ? stack->delegate().lock() : nullptr;
}

void TKOrderViewController::setTitle(const std::optional<std::string>& text) {
    // The label is built only when a bar exists.
    if (auto bar = barView()) bar->preAnimationAddTitleView(createOrderTitle(text));
}

std::shared_ptr<plat::Label> TKOrderViewController::createOrderTitle(const std::optional<std::string>& text) {
    const plat::Font font = plat::Font::boldSystem(20);
    float width = 30;
    // The measured width is clamped to 30..100 and then padded by 20: a text 150 wide gives a
    // label 120 wide, a text 60 wide gives 80, and no text gives 50. The height is always 42.
    if (text) width = std::clamp(plat::text::measure(*text, font).width, 30.0f, 100.0f);
    auto label = plat::Label::create({0, 0, width + 20, 42});
    label->setFont(font);
    label->setText(text);
    label->setTextAlignment(plat::TextAlignment::Center);
    label->setBackgroundColor(plat::Color::clear());
    label->setTextColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
    label->setShadowColor(plat::Color::white().withAlpha(0.5f));
    label->setShadowOffset({1, 1});
    return label;
}

std::shared_ptr<plat::Label> TKOrderViewController::createForButtonOrderTitle(const std::optional<std::string>& text,
                                                                             const plat::Rect& frame) {
    auto label = plat::Label::create(frame);
    label->setFont(plat::Font::system(14));
    label->setText(text);
    label->setTextAlignment(plat::TextAlignment::Center);
    label->setBackgroundColor(plat::Color::clear());
    // setRightButtonTitle later overrides this colour.
    label->setTextColor(grey(0xB3));
    label->setShadowColor(plat::Color::white().withAlpha(0.5f));
    label->setShadowOffset({1, 1});
    return label;
}

void TKOrderViewController::setTitleImage(plat::ImagePtr image, const plat::Rect& frame) {
    auto view = plat::ImageView::create(frame);
    view->setImage(std::move(image));
    // Unlike setTitle, this goes through addTitleView rather than the pre-animation path. The
    // image view is built even when there is no bar.
    if (auto bar = barView()) bar->addTitleView(view);
}

void TKOrderViewController::setLeftButton(const std::shared_ptr<plat::Button>& button) {
    if (auto bar = barView()) bar->addLeftBarButton(button);
}

std::shared_ptr<plat::Button> TKOrderViewController::setLeftButtonImage(plat::ImagePtr image, float buttonWidth,
                                                                        plat::EdgeInsets imageEdgeInsets) {
    // The button is 44 high, the bar's height. It is returned so the caller can attach its own
    // target.
    auto button = plat::Button::create(plat::ButtonType::Custom, {0, 0, buttonWidth, 44});
    button->setImage(std::move(image), plat::control::Normal);
    button->setImageEdgeInsets(imageEdgeInsets);
    button->setTitleColor(grey(0xB3), plat::control::Normal);
    button->setTitleColor(grey(0x88), plat::control::Highlighted);
    button->setBackgroundImage(TKGlobal::imageNamed("tab_button_left_normal"), plat::control::Normal);
    button->setBackgroundImage(TKGlobal::imageNamed("tab_button_left_press"), plat::control::Highlighted);
    setLeftButton(button);
    return button;
}

void TKOrderViewController::setRightButton(const std::shared_ptr<plat::Button>& button) {
    if (auto bar = barView()) bar->addRightBarButton(button);
}

std::shared_ptr<plat::Button> TKOrderViewController::setRightButtonTitle(const std::optional<std::string>& text,
                                                                         float buttonWidth) {
    // Right-aligned on a 320-wide bar: a width of 60 puts the button at x 260.
    auto button = plat::Button::create(plat::ButtonType::Custom, {320 - buttonWidth, 0, buttonWidth, 44});
    auto label = createForButtonOrderTitle(text, button->bounds());
    // Replaces the factory's 0xB3 grey with 0.6, which is 153 per channel.
    label->setTextColor(plat::Color::fromFloats(0.6f, 0.6f, 0.6f));
    button->addSubview(label);
    button->setBackgroundImage(TKGlobal::imageNamed("tab_button_right_normal"), plat::control::Normal);
    button->setBackgroundImage(TKGlobal::imageNamed("tab_button_right_press"), plat::control::Highlighted);
    setRightButton(button);
    return button;
}

void TKOrderViewController::setBackButton() {
    // The insets leave the image a 13 by 21 area inside the 60 by 44 button (60 − 2·23.5, 44 −
    // 2·11.5).
    auto button = setLeftButtonImage(TKGlobal::imageNamed("icon_back"), 60, {11.5f, 23.5f, 11.5f, 23.5f});
    // shared_from_this needs the page to be owned by a shared_ptr, as create makes it; otherwise
    // it throws.
    button->addTarget(shared_from_this(), &TKOrderViewController::backButtonClicked, plat::control::TouchUpInside);
}

void TKOrderViewController::setBackToMyOrderButton() {
    auto button = setLeftButtonImage(TKGlobal::imageNamed("icon_back"), 60, {11.5f, 23.5f, 11.5f, 23.5f});
    button->addTarget(shared_from_this(), &TKOrderViewController::backToMyOrderButtonClicked,
                      plat::control::TouchUpInside);
}

void TKOrderViewController::backToMyOrderButtonClicked(plat::Control&) {
    auto self = shared_from_this();  // the jump to the root releases this page
    TKSoundHook::play("sfx_click");
    auto setting = TKGlobalSetting::sharedInstance();
    // The snapshot is taken before the delegate switch and before the pop, so it captures the
    // screen as it stands now.
    setting->setCurrentScreenImg(setting->saveCurrentScreenImgForNavigation(navigationController()));
    if (auto delegate = stackDelegate()) delegate->orderViewControllerSwitchToMyOrder(*this);
    if (auto stack = navigationBarTK()) stack->popToRootViewAnimated(false);
}

std::shared_ptr<plat::Button> TKOrderViewController::setRightButtonWithTitle(const std::optional<std::string>& text) {
    auto button = plat::Button::create(plat::ButtonType::Custom, {260, 0, 60, 44});
    button->setTitle(text, plat::control::Normal);
    button->setTitleColor(grey(0xB3), plat::control::Normal);
    button->setTitleColor(grey(0x88), plat::control::Highlighted);
    setRightButton(button);
    return button;
}

void TKOrderViewController::backButtonClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    // At the root the pop does nothing.
    if (auto stack = navigationBarTK()) stack->popViewControllerAnimated(true);
}

// ---- server client, HUD and failures ----

void TKOrderViewController::beginLeavingTK() {
    // Idempotent: a second call returns here, so the stops and cancels run once.
    if (hasBegunToLeave_) return;
    hasBegunToLeave_ = true;
    stopTimer();
    // Subclasses name themselves as the owner of their delayed calls.
    plat::RunLoop::main().cancelAll(this);
    // Under multiple inheritance the complete object's address can differ from this base's
    // address, so delayed calls are cancelled under both.
    plat::RunLoop::main().cancelAll(dynamic_cast<const void*>(this));
    // Requests under way still reach the server (a rating, a reason sent on the way out);
    // their replies go nowhere.
    removeApiAccess();
}

bool TKOrderViewController::isTopPage() const {
    auto stack = navigationBarTK();
    // A page that has begun to leave is no longer in the stack, and a destroyed stack yields null,
    // so both answer false.
    return stack && stack->topOrderViewController().get() == this;
}

void TKOrderViewController::createApiAccess() {
    // The old client is detached first, so its late replies do not arrive.
    removeApiAccess();
    std::weak_ptr<TKApiAccessDelegate> delegate;
    // A leaving page gets a client with an empty delegate: its requests can still be sent, but
    // replies go nowhere.
    if (!hasBegunToLeave_) delegate = weak_from_this();
    apiAccess_ = std::make_shared<TKApiAccess>(delegate);
}

void TKOrderViewController::dropServerRequests() {
    // Cancelling comes before detaching, so in-flight requests are stopped, not just ignored.
    if (apiAccess_) apiAccess_->cancelRequests();
    removeApiAccess();
}

void TKOrderViewController::removeApiAccess() {
    if (!apiAccess_) return;
    // The delegate is cleared before the pointer is dropped, so a client still held elsewhere
    // reports to nobody.
    apiAccess_->setDelegate({});
    apiAccess_.reset();
}

void TKOrderViewController::createProgressHUD(const std::string& labelText) {
    removeProgressHUD();
    plat::ViewPtr host;
    const auto windows = plat::Application::shared().windows();
    // With two or more windows the HUD goes on the second one; otherwise it goes on the navigation
    // controller's view. With neither host, no HUD is shown, and the old one has already been
    // removed.
    if (windows.size() >= 2) host = windows[1];
    else if (auto nav = navigationController()) host = nav->view();
    if (!host) return;
    progressHUD_ = plat::ProgressHUD::showOn(host, true);
    progressHUD_->setDelegate(weak_from_this());
    progressHUD_->setLabelText(labelText);
}

void TKOrderViewController::removeProgressHUD() {
    if (progressHUD_ && progressHUD_->superview()) progressHUD_->removeFromSuperview();
    progressHUD_.reset();
}

bool TKOrderViewController::commonProcessModel(const std::shared_ptr<TKRequestModel>& model) {
    // A null model, an invalid reply with a message, and an invalid reply without one all return
    // false. The toast varies: none while the data flag is set; none for code 104 with a message;
    // the reply's message for other codes; and "联网失败" when there is no model or no valid message.
    // This method reads the flag but never sets it.
    if (model && model->isValid()) return true;
    if (hasShowDataError_) return false;
    if (model && TKGlobal::isValidString(model->errorMsg())) {
        if (model->errorCode() == kSilentErrorCode) return false;
        PromptCenter::sharedInstance()->addType(1, model->errorMsg());
        return false;
    }
    PromptCenter::sharedInstance()->addType(1, std::string(kNoReplyText));
    return false;
}

void TKOrderViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&,
                                                             int) {
    // The HUD is removed even when the toast is suppressed.
    removeProgressHUD();
    if (hasShowDataError_) return;
    // The flag silences later failures in this appearance, including commonProcessModel's toasts,
    // until viewDidAppearTK clears it.
    hasShowDataError_ = true;
    PromptCenter::sharedInstance()->addType(1, std::string(kNetFailureText));
}

void TKOrderViewController::showErrorModel(const std::shared_ptr<TKRequestModel>& model, bool isDialog) {
    // The error flags are not read, so this shows its message even after a failure toast.
    std::string text = kNoReplyText;
    if (model && TKGlobal::isValidString(model->errorMsg())) text = *model->errorMsg();
    if (!isDialog) {
        PromptCenter::sharedInstance()->addType(1, text);
        return;
    }
    TKAlertView::showWithTitle(std::string(), text, {}, std::nullopt, std::nullopt);
}

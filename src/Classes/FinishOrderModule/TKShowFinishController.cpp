/*
 * Builds the closed-order page from the shared global setting. initStyle reads the done order's
 * closing text and kind, and lays out a bottom panel whose icon and label are centred as one
 * block. It then calls createDriverView, which puts the driver card under the navigation bar.
 * Tapping the card's head pushes a driver page for the order-status driver, which is looked up
 * again at tap time. The card lives in the super view, so it is removed when the page disappears
 * or is destroyed.
 */
#include "Classes/FinishOrderModule/TKShowFinishController.h"

#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "Classes/WaitTaxiModules/View/TKDriverInfoView.h"
#include "platform/foundation/Device.h"
#include "platform/ui/TextMeasure.h"

namespace {

// Layout of one closing kind's icon; at build time the frame's x is shifted by the block's left
// edge x0.
struct ClosingIcon {
    const char* image;
    plat::Rect frame;  // x relative to the block's left edge
    float textShift;   // the text's centre moves by this much
};

// The icon for a kind of closing; none for a kind the history never sends here.
std::optional<ClosingIcon> iconFor(std::int32_t harmony) {
    // Only harmony 1, 2 and 3 give an icon; any other value, including the 0 used when there is no
    // done order, gives none and leaves the label where the block puts it.
    switch (harmony) {
    case 1:
        return ClosingIcon{"consult_icon", {0, 22, 21, 18}, 0};
    case 2:
        return ClosingIcon{"complain_icon", {4, 22, 14, 18}, 0};
    case 3:
        // This icon is narrower, and the textShift of -6 moves the label 6 points left of x0 + 30.
        return ClosingIcon{"special_icon@2x", {0, 24, 13, 18}, -6};
    default:
        return std::nullopt;
    }
}

}  // namespace

// Creates the page under shared_ptr ownership, which the shared_from_this call in createDriverView
// requires.
std::shared_ptr<TKShowFinishController> TKShowFinishController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    return std::make_shared<TKShowFinishController>(Passkey{}, std::move(superView), std::move(navigationController));
}

// The card is a subview of the super view rather than of anything this page owns, so it has to be
// taken out here.
TKShowFinishController::~TKShowFinishController() {
    if (driverView_) driverView_->removeFromSuperview();
}

// Sets the title, builds the panel and card unless a panel already exists, sets the back button to
// the order history and clears the right button.
void TKShowFinishController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    setTitle(std::string(kTitle));
    initStyle();
    setBackToMyOrderButton();
    setRightButton(nullptr);
}

void TKShowFinishController::viewWillDisappearTK(bool animated) {
    TKOrderViewController::viewWillDisappearTK(animated);
    if (driverView_) driverView_->removeFromSuperview();
}

void TKShowFinishController::initStyle() {
    // Returns without building when a panel already exists, so repeated appearances do not stack
    // panels, or when there is no super view to add to.
    if (bottomView() || !superView()) return;
    auto setting = TKGlobalSetting::sharedInstance();
    auto done = setting->doneOrder();
    // With no done order or no comp text, the label is given nullopt and the block is centred for
    // zero width.
    const std::optional<std::string> text = done ? done->compTxt() : std::nullopt;

    const plat::Size size{320, kPanelHeight};
    auto panel = TKOrderBottomViewBase::create({pointOfBottomView(size), size});
    auto background = plat::ImageView::create({0, 0, 320, kPanelHeight});
    background->setImage(TKGlobal::imageNamed("mainmenu_bottom_tab"));
    panel->addSubview(background);

    // The icon and the label are centred as one block from the text's one-line width.
    const auto font = plat::Font::system(16);
    const float w = text && !text->empty() ? plat::text::measure(*text, font).width : 0;
    // The 30 is the icon column plus its gap. With text 100 points wide, the block is 130 wide and
    // x0 = (320 - 130) / 2 = 95, so the label starts at 125 and a harmony-1 icon at 95. Missing or
    // empty text gives x0 = 145.
    const float x0 = (320 - (w + 30)) / 2;
    plat::Rect textFrame{x0 + 30, 22, kTextWidth, 22};
    // Cleared so that iconView() reports null for a kind without an icon, instead of keeping an
    // earlier panel's icon.
    iconView_.reset();
    if (const auto icon = iconFor(done ? done->harmony() : 0)) {
        plat::Rect frame = icon->frame;
        frame.origin.x += x0;
        iconView_ = plat::ImageView::create(frame);
        iconView_->setImage(TKGlobal::imageNamed(icon->image));
        background->addSubview(iconView_);
        textFrame.origin.x += icon->textShift;
    }
    textLabel_ = plat::Label::create(textFrame);
    textLabel_->setText(text);
    textLabel_->setTextColor(plat::Color::gray());
    textLabel_->setFont(font);
    textLabel_->setBackgroundColor(plat::Color::clear());
    background->addSubview(textLabel_);

    setBottomView(panel);
    superView()->addSubview(panel);
    createDriverView();
}

void TKShowFinishController::createDriverView() {
    if (driverView_) driverView_->removeFromSuperview();
    // The card's top is 64 points on system 7 or later and 44 before.
    const float top = plat::Device::current().systemVersionNumber() >= 7.0 ? 64 : 44;
    driverView_ = TKDriverInfoView::create({0, top, 320, kCardHeight});
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    // When there is no order status, the card gets a null model.
    driverView_->setModel(status ? status->driver() : nullptr);
    auto host = superView();
    auto bar = barView();
    // When the bar shares the host view, the card goes beneath it so the bar draws over it;
    // otherwise the card is appended on top.
    if (bar && bar->superview().get() == host.get()) host->insertSubviewBelow(driverView_, bar.get());
    else host->addSubview(driverView_);
    // The tap handler holds only a weak reference, so the card, which the page owns, does not keep
    // the page alive; after the page is gone a tap does nothing.
    std::weak_ptr<TKShowFinishController> weak = std::static_pointer_cast<TKShowFinishController>(shared_from_this());
    driverView_->addClickHeadEvent([weak] {
        auto self = weak.lock();
        if (!self) return;
        TukAnalytics::didEvent("tk_result_driver");
        // The driver is read again at tap time, so the driver page gets the current status's
        // driver id, or nullopt when there is no status or no driver.
        auto status = TKGlobalSetting::sharedInstance()->orderStatus();
        auto driver = status ? status->driver() : nullptr;
        auto page = TKDriverController::create(self->superView(), self->navigationController(),
                                               driver ? driver->did() : std::nullopt);
        // Nothing is pushed when there is no navigation stack.
        if (auto stack = self->navigationBarTK()) stack->pushViewController(page, true, self);
    });
}

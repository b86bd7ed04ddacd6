/*
 * Drives the first-launch guide as a one-section table. Its rows are sized from the height texts
 * in arrs_ and filled by DLLaunchCell. viewDidLoad puts the scroll hint inside the table, and puts
 * the skip button and a status-bar strip straight into the key window; tapAction or the destructor
 * takes them out again. The first drag that ends starts a repeating 0.1-s timer running
 * updateSprints, which starts cell animations and, once row kScrollRow is in range, scrolls to
 * endOffset and stops the timer. Several callbacks use shared_from_this, so the controller must be
 * owned by a shared_ptr, as create makes it.
 */
#include "Classes/TuKaKit/CommonView/DLLaunchViewController.h"

#include <cstdlib>

#include "Classes/TuKaKit/CommonView/DLImageCacheMgr.h"
#include "Classes/TuKaKit/CommonView/DLLaunchCell.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "orvan-framework/Library/GCD.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace {

// Once this row lies in the band checked by updateSprints, the guide scrolls itself to endOffset.
constexpr int kScrollRow = 10;
// The row whose cell gets the enter button, and the row brought to the bottom after the automatic
// scroll.
constexpr int kEnterRow = 12;
// Height of the strip over the status bar while the bar is shown.
constexpr float kStatusBarHeight = 20;

}  // namespace

// The Passkey is private, so this is the only way to build the controller, and it always yields a
// shared_ptr. Separators are cleared so the row pictures meet with no lines between them.
std::shared_ptr<DLLaunchViewController> DLLaunchViewController::create(plat::TableViewStyle style) {
    auto c = std::make_shared<DLLaunchViewController>(Passkey{}, style);
    auto table = c->tableView();
    table->setSeparatorColor(plat::Color::clear());
    table->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    return c;
}

DLLaunchViewController::DLLaunchViewController(Passkey, plat::TableViewStyle style)
    : plat::TableViewController(style) {}

DLLaunchViewController::~DLLaunchViewController() {
    // Stopping the timer and the hint sequence first keeps either from calling into a controller
    // that is being destroyed.
    if (updateTimer_) updateTimer_->invalidate();
    if (slideSequence_) slideSequence_->cancel();
    // A skip button left in the window would outlive the guide it belongs to.
    if (skipButton_) skipButton_->removeFromSuperview();
    // The strip was added to the window, not to the guide's view, so it has to be taken out by
    // hand as well.
    if (topBand_) topBand_->removeFromSuperview();
    DLImageCacheMgr::sharedInst()->clearMem();
}

float DLLaunchViewController::endOffset() {
    auto& device = plat::Device::current();
    // The tall case needs an exact pixel size of 640 by 1136, for example 320 by 568 points at
    // scale 2, and gives 1664. Every other screen gives 1752, and a hidden status bar takes 20 off
    // either value.
    bool tall = device.screenWidth() * device.scale() == 640 && device.screenHeight() * device.scale() == 1136;
    float t = tall ? 1664 : 1752;
    if (plat::Application::shared().isStatusBarHidden()) t -= 20;
    return t;
}

void DLLaunchViewController::viewDidLoad() {
    auto table = tableView();
    // The guide's orange; the top strip copies this colour from the table later in this method.
    table->setBackgroundColor(plat::Color::fromFloats(1, 127 / 255.0f, 1 / 255.0f));
    // Row heights in pixels, stored as text, and also the row count (13). rowHeight halves each
    // value to points, so "952" gives a 476-point first row.
    arrs_ = {"952", "374", "332", "256", "132", "160", "232", "166", "158", "252", "732", "154", "524"};
    // With this slow deceleration and bouncing off, the pages glide far and stop flat at the first
    // and last row.
    table->setDecelerationRate(0.99f);
    table->setShowsVerticalScrollIndicator(false);
    table->setShowsHorizontalScrollIndicator(false);
    table->setBounces(false);
    table->setAlwaysBounceVertical(false);
    table->setAlwaysBounceHorizontal(false);

    float tableHeight = table->bounds().height();
    // A 22-point icon ending at x 308, its top 52 points above the table's bottom (516 for a
    // 568-point table). It is a subview of the table, so it moves with the content.
    slideIcon_ = plat::ImageView::create({308 - 22, tableHeight - 30 - 22, 22, 22});
    slideIcon_->setImage(plat::Image::named("slide_icon"));
    table->addSubview(slideIcon_);
    // The hint bobs from the start; the first scroll event fades it out.
    slideAnimate();

    // 50 by 30 points from x 266 to 316, 23 points down; it lives in the window, so it stays put
    // while the pages scroll.
    skipButton_ = plat::Button::create(plat::ButtonType::Custom, {316 - 50, 23, 50, 30});
    auto skip = plat::Image::named("skip_normal");
    // The same picture is used for both states, so a press shows no change.
    skipButton_->setBackgroundImage(skip, plat::control::Normal);
    skipButton_->setBackgroundImage(skip, plat::control::Highlighted);
    // Only a weak pointer goes into the action, so the button, held by the window, does not keep
    // the controller alive.
    std::weak_ptr<DLLaunchViewController> weak =
        std::static_pointer_cast<DLLaunchViewController>(shared_from_this());
    skipButton_->addAction(
        plat::weakCall(weak, [](auto& self, plat::Control&, const plat::Event*) { self.skipGuide(); }),
        plat::control::TouchUpInside);
    // The pages end below the status bar: a strip of the guide's own orange as high as the bar
    // holds it, so text scrolling up leaves under it instead of running through the clock. It
    // is no higher, so that nothing the pages show is hidden beside the skip button, which has
    // no background of its own: the pages show around and through its picture. The strip
    // takes no touches; drags there move the pages.
    const float statusBar = plat::Application::shared().isStatusBarHidden() ? 0 : kStatusBarHeight;
    // 320 points wide and either 20 high or, with the status bar hidden, 0 high and invisible.
    topBand_ = plat::View::create({0, 0, 320, statusBar});
    topBand_->setBackgroundColor(table->backgroundColor());
    topBand_->setUserInteractionEnabled(false);
    // Without a key window neither the strip nor the skip button is shown, and viewDidAppear then
    // finds no superview and does nothing.
    if (auto window = plat::Application::shared().keyWindow()) {
        // The strip goes in first so the skip button is drawn above it.
        window->addSubview(topBand_);
        window->addSubview(skipButton_);
    }
}

void DLLaunchViewController::viewDidAppear(bool) {
    if (!skipButton_) return;
    if (auto window = skipButton_->superview()) {
        // The strip is raised only while it still sits in the button's window; raising it before
        // the button keeps the button on top.
        if (topBand_ && topBand_->superview() == window) window->bringSubviewToFront(topBand_.get());
        window->bringSubviewToFront(skipButton_.get());
    }
}

void DLLaunchViewController::slideAnimate() {
    auto icon = slideIcon_;
    if (!icon) return;
    // Cancelling any running sequence and resetting the transform lets this be called again
    // without two sequences moving the icon.
    if (slideSequence_) slideSequence_->cancel();
    icon->setTransform(plat::AffineTransform::identity());
    std::weak_ptr<plat::View> weakIcon = icon;
    // Each step sets an absolute offset from the icon's place rather than adding to it: 6 points
    // down, then 6 up, a 12-point swing.
    auto moveTo = [weakIcon](float dy) {
        return plat::weakCall(weakIcon, [dy](auto& v) { v.setTransform(plat::AffineTransform::translation(0, dy)); });
    };
    slideSequence_ = plat::AnimationSequencer::create(
        {{0.5, 0, plat::AnimationCurve::EaseOut, moveTo(6)}, {0.5, 0, plat::AnimationCurve::EaseInOut, moveTo(-6)}},
        true);
    // The sequence holds the icon only weakly as its owner.
    slideSequence_->setOwner(weakIcon);
    slideSequence_->run();
}

void DLLaunchViewController::scrollViewDidScroll(plat::ScrollView&) {
    if (!slideIcon_) return;
    auto icon = slideIcon_;
    // Runs on every scroll event, the automatic scroll included, and each event starts another
    // half-second fade to 0. Nothing in this class raises the alpha again.
    plat::ViewAnimation::animate(0.5, [icon] { icon->setAlpha(0); });
}

void DLLaunchViewController::scrollViewDidEndDragging(plat::ScrollView&, bool) {
    // Only the first ended drag creates the timer; later drags leave the running one alone.
    if (isActive_) return;
    std::weak_ptr<DLLaunchViewController> weak =
        std::static_pointer_cast<DLLaunchViewController>(shared_from_this());
    // The default mode: no updates while the table is dragged or decelerates.
    updateTimer_ = plat::RunLoop::main().schedule(
        0.1, true, plat::weakCall(weak, [](auto& self) { self.updateSprints(); }), plat::RunLoopMode::Default);
    isActive_ = true;
}

void DLLaunchViewController::updateSprints() {
    auto table = tableView();
    auto& device = plat::Device::current();
    float w = static_cast<float>(device.screenWidth()), h = static_cast<float>(device.screenHeight());
    // The band runs from one screen height above the screen's top to 0.9 of a height below it; for
    // h 568 that is y -568 to 511.2.
    plat::Rect band{0, -h, w, 1.9f * h};
    auto root = view();
    for (const auto& ip : table->indexPathsForVisibleRows()) {
        auto cell = std::dynamic_pointer_cast<DLLaunchCell>(table->cellForRow(ip));
        if (!cell) continue;
        // The frame goes to the root view and then to window coordinates, so the band test is
        // against the screen, not the content.
        plat::Rect inView = table->convertRectTo(cell->frame(), root.get());
        plat::Rect onScreen = root->convertRectTo(inView, nullptr);
        // A cell counts only if it lies wholly inside the band, not just overlaps it.
        if (!band.contains(onScreen)) continue;
        // isAnimated keeps later ticks from restarting a cell.
        if (!cell->isAnimated()) cell->startAnimation(ip.row);
        if (ip.row != kScrollRow) continue;
        // Dragging is switched off so the passenger cannot fight the one-second scroll.
        table->setScrollEnabled(false);
        std::weak_ptr<plat::TableView> weakTable = table;
        std::weak_ptr<DLLaunchViewController> weak =
            std::static_pointer_cast<DLLaunchViewController>(shared_from_this());
        // For example 1664 on a 640 by 1136 screen with the status bar shown.
        float target = endOffset();
        plat::ViewAnimation::animate(1.0, [table, target] { table->setContentOffset({0, target}); },
                                     [weak, weakTable](bool) {
                                         auto self = weak.lock();
                                         auto t = weakTable.lock();
                                         if (!self || !t) return;
                                         t->setScrollEnabled(true);
                                         t->scrollToRow({0, kEnterRow}, plat::TableViewScrollPosition::Bottom, false);
                                         if (self->updateTimer_) self->updateTimer_->invalidate();
                                     });
    }
}

void DLLaunchViewController::tapAction() {
    TKSoundHook::play("sfx_success");
    if (updateTimer_ && updateTimer_->isValid()) updateTimer_->invalidate();
    // Dropping the pointer after invalidating leaves the destructor no timer to stop.
    updateTimer_.reset();
    // Both views are removed here because the window, not the guide's view, holds them.
    if (skipButton_) skipButton_->removeFromSuperview();
    if (topBand_) topBand_->removeFromSuperview();
    // Nothing is dismissed here; the guide only announces through this notification that it is
    // done.
    plat::NotificationCenter::defaultCenter().post(kTkmmvcNotification);
}

float DLLaunchViewController::rowHeight(int row) const {
    if (row < 0 || row >= static_cast<int>(arrs_.size())) return 0;
    // Rows out of range give 0. The halving is integer division before the cast, so "374" gives
    // 187 and a text that is not a number gives 0.
    return static_cast<float>(std::atoi(arrs_[static_cast<std::size_t>(row)].c_str()) / 2);
}

// Always returns a value: the halved height, or 0 for a row beyond arrs_.
std::optional<float> DLLaunchViewController::tableViewHeightForRow(plat::TableView&, const plat::IndexPath& ip) {
    return rowHeight(ip.row);
}

plat::TableViewCellPtr DLLaunchViewController::tableViewCellForRow(plat::TableView& table,
                                                                   const plat::IndexPath& indexPath) {
    // One identifier per row, so a dequeued cell was always built for this same row and still
    // holds that row's data.
    std::string identifier = "cell+" + std::to_string(indexPath.row);
    auto cell = std::dynamic_pointer_cast<DLLaunchCell>(table.dequeueReusableCell(identifier));
    if (!cell) {
        cell = DLLaunchCell::create(plat::TableViewCellStyle::Default, identifier);
        // Data is loaded only when the cell is first made; a reused cell already holds it.
        cell->loadCellDataAt(indexPath.row, rowHeight(indexPath.row));
        // The enter button is therefore added once, to the row's new cell.
        if (indexPath.row == kEnterRow) addEnterButton(*cell);
    }
    // Set on every return, for reused and new cells alike.
    cell->setSelectionStyle(plat::TableViewCellSelectionStyle::None);
    return cell;
}

void DLLaunchViewController::addEnterButton(plat::TableViewCell& cell) {
    auto picture = DLImageCacheMgr::sharedInst()->imageNamed("Section_12_1.png");
    // If the picture is missing the button gets a zero size.
    plat::Size size = picture ? picture->size() : plat::Size{};
    auto button = plat::Button::create(plat::ButtonType::Custom, {0, 0, size.width, size.height});
    button->setBackgroundImage(picture, plat::control::Normal);
    button->setBackgroundImage(DLImageCacheMgr::sharedInst()->imageNamed("Section_12_1_s.png"),
                               plat::control::Highlighted);
    std::weak_ptr<DLLaunchViewController> weak =
        std::static_pointer_cast<DLLaunchViewController>(shared_from_this());
    button->addAction(plat::weakCall(weak, [](auto& self, plat::Control&, const plat::Event*) { self.tapAction(); }),
                      plat::control::TouchUpInside);
    // The button starts hidden and transparent; one second later it is shown and fades in over
    // half a second.
    button->setHidden(true);
    // Centred above the foot of the row's picture.
    float pictureHeight = 0;
    // For any other cell type the height stays 0, which puts the centre 50 points above the cell's
    // top. A 262-point picture puts the centre at (160, 212), 160 being the middle of a 320-point
    // row.
    if (auto launchCell = dynamic_cast<DLLaunchCell*>(&cell)) pictureHeight = launchCell->backImageView()->frame().height();
    button->setCenter({160, pictureHeight - 50});
    button->setAlpha(0);
    cell.addSubview(button);
    // A weak pointer, so if the button is freed within the second the delayed reveal does nothing.
    std::weak_ptr<plat::Button> weakButton = button;
    performAfter(1.0, [weakButton] {
        auto b = weakButton.lock();
        if (!b) return;
        b->setHidden(false);
        plat::ViewAnimation::animate(0.5, [b] { b->setAlpha(1); });
    });
}

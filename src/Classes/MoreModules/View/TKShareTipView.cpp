/*
 * Builds the pull-out panel and grows it one item at a time. create sets up the stretched
 * background and the handle, and leaves the panel only as tall as the handle. Each public add call
 * passes addItem a layout step for a new conversation view. addItem stacks the view at the bottom
 * of the items, gives it its own pan gesture and grows the frame by its height. It then calls
 * resizeCommonCenter, which works out the open and closed centres from the kept origin and the new
 * height, moves the handle to the bottom, parks the panel closed and stretches the background to
 * just behind the handle.
 */
#include "Classes/MoreModules/View/TKShareTipView.h"

#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

namespace {

// Items keep this much room above the handle.
constexpr float kItemGap = 5;
// The background reaches this far behind the handle.
constexpr float kBehindHandle = 4.5f;

}  // namespace

std::shared_ptr<TKShareTipView> TKShareTipView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKShareTipView>(Passkey{}, frame);
    view->setUp();
    view->setBackgroundColor(plat::Color::clear());
    view->originPoint_ = frame.origin;
    // The background starts with no height; resizeCommonCenter sizes it after each item.
    view->backgroundView_ = plat::ImageView::create({0, 0, 320, 0});
    if (auto image = TKGlobal::imageNamed("share_tip_bg"))
        view->backgroundView_->setImage(image->resizable({30, 4, 25, 4}, plat::ImageResizingMode::Stretch));
    view->insertSubview(view->backgroundView_, 0);
    view->gestureView_ = plat::ImageView::create({0, 0, kHandleWidth, kHandleHeight});
    view->gestureView_->setImage(TKGlobal::imageNamed("drop_down_icon"));
    view->handleView()->addSubview(view->gestureView_);
    // Whatever height the frame carried, the panel starts at handle height, and the items add the
    // rest.
    view->setFrame({frame.origin.x, frame.origin.y, frame.width(), kHandleHeight});
    view->handleView()->setFrame({(frame.width() - kHandleWidth) / 2, 0, kHandleWidth, kHandleHeight});
    return view;
}

void TKShareTipView::addItem(const std::function<void(TKConversationView&)>& layOut) {
    // y is the handle's top, which is also the items' bottom. The first item (y 0) sits at the top
    // and adds its height plus kItemGap. Each later item starts kItemGap above the handle,
    // directly under the previous item, and adds only its own height, so the gap appears once,
    // above the handle. With items 40 and 30 high, the height goes 17, then 62, then 92, and the
    // second item sits at y 40.
    const float y = bounds().height() - kHandleHeight;
    auto item = TKConversationView::create({0, y > 0 ? y - kItemGap : y, 320, 0});
    layOut(*item);
    const float grow = item->frame().height() + (y > 0 ? 0 : kItemGap);
    auto pan = plat::PanGestureRecognizer::create();
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    // Each item gets its own single-touch pan, so dragging an item moves the panel the same way
    // the handle does.
    pan->addTarget(std::static_pointer_cast<TKShareTipView>(shared_from_this()), &TKShareTipView::handlePan);
    item->addGestureRecognizer(pan);
    addSubview(item);
    plat::Rect f = frame();
    f.size.height += grow;
    setFrame(f);
    resizeCommonCenter();
}

void TKShareTipView::addItemWithText(const std::optional<std::string>& text, bool isHideButton,
                                     std::function<void()> buttonClick) {
    addItem([&](TKConversationView& item) { item.setContentText(text, isHideButton, std::move(buttonClick)); });
}

void TKShareTipView::addItemWithSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model, bool isHideButton,
                                                std::function<void()> buttonClick) {
    addItem([&](TKConversationView& item) {
        item.setContentSnsContentModel(model, isHideButton, std::move(buttonClick));
    });
}

void TKShareTipView::addActivityItemWithSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model,
                                                        std::function<void()> buttonClick) {
    addItem([&](TKConversationView& item) { item.setActivitySnsContentModel(model, std::move(buttonClick)); });
}

void TKShareTipView::handlePan(plat::GestureRecognizer& recognizer) { handleDrag(recognizer); }

void TKShareTipView::resizeCommonCenter() {
    const float h = bounds().height(), g = kHandleHeight;
    // The open centre puts the top at the origin. The closed centre leaves only the handle's g
    // points below the origin. For origin y 64 and height 92, that gives an open y of 110 and a
    // closed y of 64 − 46 + 17 = 35; x stays at 160 for the 320-point width.
    setOpenedCenter({160, originPoint_.y + h / 2});
    setClosedCenter({160, originPoint_.y - h / 2 + g});
    handleView()->setFrame({(bounds().width() - kHandleWidth) / 2, h - g, kHandleWidth, kHandleHeight});
    // Every resize, and so every added item, snaps the panel closed, even if it was open.
    setCenter(closedCenter());
    plat::Rect b = backgroundView_->frame();
    // The background runs 4.5 points into the handle, so the handle's artwork overlaps it.
    b.size.height = h - g + kBehindHandle;
    backgroundView_->setFrame(b);
    // Items are added after the handle; this keeps the handle above them.
    bringSubviewToFront(handleView().get());
}

std::vector<std::shared_ptr<TKConversationView>> TKShareTipView::items() const {
    std::vector<std::shared_ptr<TKConversationView>> out;
    // Only conversation views count, in subview order, so the background and handle are skipped.
    for (const auto& v : subviews())
        if (auto item = std::dynamic_pointer_cast<TKConversationView>(v)) out.push_back(item);
    return out;
}

std::vector<std::string> TKShareTipView::itemTexts() const {
    std::vector<std::string> out;
    for (const auto& item : items()) {
        auto label = item->detailLabel();
        out.push_back(label ? label->text().value_or("") : std::string());
    }
    return out;
}

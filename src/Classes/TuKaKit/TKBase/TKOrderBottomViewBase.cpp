/*
 * Builds the base bottom panel, with a background picture filling its bounds, and makes the grey
 * labels, orange rolling-number views and 1-point dividers that subclass panels lay out. The two
 * title factories are static and hand back unattached views. addVerticalDevideLine and
 * addBottomTabBackground add their views to the panel itself.
 */
#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

std::shared_ptr<TKOrderBottomViewBase> TKOrderBottomViewBase::create(const plat::Rect& frame) {
    // The background is added only after make_shared returns, so the panel is already owned when
    // its subviews go in.
    auto panel = std::make_shared<TKOrderBottomViewBase>(Passkey{}, frame);
    panel->addBottomTabBackground();
    return panel;
}

TKOrderBottomViewBase::TKOrderBottomViewBase(Passkey key, const plat::Rect& frame) : TKViewBase(key, frame) {}

void TKOrderBottomViewBase::addBottomTabBackground() {
    // The background is sized from the bounds at this moment; it is not resized here if the
    // panel's frame changes later.
    const plat::Size size = bounds().size;
    bottomTabBgImageView_ = plat::ImageView::create({0, 0, size.width, size.height});
    bottomTabBgImageView_->setImage(TKGlobal::imageNamed("mainmenu_bottom_tab"));
    addSubview(bottomTabBgImageView_);
}

void TKOrderBottomViewBase::removeBackgroundImage() {
    if (bottomTabBgImageView_) bottomTabBgImageView_->setImage(nullptr);
}

std::shared_ptr<plat::Label> TKOrderBottomViewBase::createBottomMiddleGrayTitle(
    const std::optional<std::string>& text, const plat::Rect& frame) {
    auto label = plat::Label::create(frame);
    label->setText(text);
    label->setBackgroundColor(plat::Color::clear());
    label->setFont(plat::Font::system(14));
    label->setTextAlignment(plat::TextAlignment::Left);
    label->setTextColor(plat::Color::rgb(0x61, 0x61, 0x61));
    return label;
}

std::shared_ptr<ZCWScrollNumView> TKOrderBottomViewBase::createBottomOringeTitle(
    const std::optional<std::string>& /*text*/, const plat::Rect& frame, int numberSize, float splitSpaceWidth) {
    // Every setter runs before didConfigFinish, the last call. For example, numberSize -3 gives 0
    // and 4 gives 4.
    auto view = ZCWScrollNumView::create(frame);
    // A negative count would wrap to billions of digit windows.
    view->setNumberSize(numberSize > 0 ? static_cast<unsigned>(numberSize) : 0u);
    view->setBackgroundColor(plat::Color::clear());
    view->setDigitColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
    view->setDigitFont(plat::Font::system(24));
    view->setSplitSpaceWidth(splitSpaceWidth);
    view->didConfigFinish();
    return view;
}

void TKOrderBottomViewBase::addVerticalDevideLine(plat::Point origin, float height) {
    // For example, origin (100, 5) and height 34 give the frame {100, 5, 1, 34}.
    auto line = plat::ImageView::create({origin.x, origin.y, 1, height});
    line->setImage(TKGlobal::imageNamed("vertical_devide_line"));
    addSubview(line);
}

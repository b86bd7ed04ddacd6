/*
 * Styles a custom button as a reason item. The title sits 50 points from the left, clearing a 28 ×
 * 25 icon at x 10. The icon is centred vertically: a 41-point-tall frame puts it at y 8.
 */
#include "Classes/FinishOrderModule/View/TKOptionItemButton.h"

std::shared_ptr<TKOptionItemButton> TKOptionItemButton::create(const plat::Rect& frame) {
    auto button = std::make_shared<TKOptionItemButton>(Key{}, frame);
    button->setTitleColor(plat::Color::rgb(180, 180, 180), plat::control::Normal);
    button->setContentHorizontalAlignment(plat::ContentHorizontalAlignment::Left);
    button->setTitleEdgeInsets({0, 50, 0, 0});
    button->titleLabel()->setFont(plat::Font::system(16));
    button->iconImageView_ = plat::ImageView::create({10, (frame.height() - 25) / 2, 28, 25});
    button->addSubview(button->iconImageView_);
    return button;
}

void TKOptionItemButton::setIconImage(plat::ImagePtr image) { iconImageView_->setImage(std::move(image)); }

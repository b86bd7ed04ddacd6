/*
 * Lays out the driver page header once, at creation, from the view's width: a background image, a
 * white frame around the avatar, name and detail labels, a star row, and two figure cells split by
 * a thin divider. Each element's y follows from the bottom of the one above it.
 * loadUIWithDriverModel only fills these views, so build must run first, which create ensures.
 */
#include "Classes/WaitTaxiModules/View/TKDriverHeaderView.h"

#include <algorithm>

#include "Classes/Model/RequestModel/TKDriverDetailModel.h"
#include "platform/sdk/ImageDownloader.h"

std::shared_ptr<TKDriverHeaderView> TKDriverHeaderView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKDriverHeaderView>(Key{}, frame);
    view->build();
    return view;
}

TKDriverHeaderView::TKDriverHeaderView(Key key, const plat::Rect& frame) : plat::View(key, frame) {}

void TKDriverHeaderView::build() {
    const float width = bounds().size.width;
    auto background = plat::ImageView::create(bounds());
    background->setImage(plat::Image::named("driver_header_bg"));
    addSubview(background);

    // The 64-pt white frame holds a 60-pt avatar inset by 2, leaving a 2-pt white border on every
    // side.
    auto frame = plat::View::create({(width - 64) / 2, 15, 64, 64});
    frame->setBackgroundColor(plat::Color::white());
    frame->layer().setCornerRadius(5);
    addSubview(frame);
    avatarImageView_ = plat::ImageView::create({2, 2, 60, 60});
    avatarImageView_->layer().setCornerRadius(5);
    avatarImageView_->setClipsToBounds(true);
    frame->addSubview(avatarImageView_);

    nameLabel_ = plat::Label::create({0, frame->frame().maxY() + 9, width, 20});
    nameLabel_->setFont(plat::Font::boldSystem(16));
    nameLabel_->setTextColor(plat::Color::white());
    nameLabel_->setBackgroundColor(plat::Color::clear());
    nameLabel_->setTextAlignment(plat::TextAlignment::Center);
    addSubview(nameLabel_);

    detailLabel_ = plat::Label::create({0, nameLabel_->frame().maxY() + 5, width, 16});
    detailLabel_->setFont(plat::Font::system(13));
    detailLabel_->setTextColor(plat::Color::white());
    detailLabel_->setBackgroundColor(plat::Color::clear());
    detailLabel_->setTextAlignment(plat::TextAlignment::Center);
    addSubview(detailLabel_);

    // The stars are two layers on the same 90 by 18 rect: a background image, and above it a
    // clipping view that starts at zero width and reveals the coloured star image as
    // loadUIWithDriverModel widens it.
    const plat::Rect stars{(width - 90) / 2, detailLabel_->frame().maxY() + 7, 90, 18};
    auto starBackground = plat::ImageView::create(stars);
    starBackground->setImage(plat::Image::named("star_background"));
    addSubview(starBackground);
    starImageView_ = plat::View::create({stars.origin.x, stars.origin.y, 0, 18});
    starImageView_->setClipsToBounds(true);
    auto starContent = plat::ImageView::create({0, 0, 90, 18});
    starContent->setImage(plat::Image::named("star_content"));
    starImageView_->addSubview(starContent);
    addSubview(starImageView_);

    const float cellsY = stars.maxY() + 9;
    // The cells and the divider use fixed x positions (0 and 160) rather than the measured width;
    // the divider sits on their shared edge, 14 pt below the cells' top and 13 tall.
    orderCell_ = TKDriverHeaderCell::create({0, cellsY, 160, 40});
    rankCell_ = TKDriverHeaderCell::create({160, cellsY, 160, 40});
    addSubview(orderCell_);
    addSubview(rankCell_);
    auto divider = plat::View::create({160, stars.maxY() + 23, 1, 13});
    divider->setBackgroundColor(plat::Color::rgb(0xE0, 0xE0, 0xE0));
    addSubview(divider);
}

void TKDriverHeaderView::loadUIWithDriverModel(const std::shared_ptr<TKDriverDetailModel>& reply) {
    // A null reply is swapped for a default-constructed model, so the texts below come from that
    // model's values through value_or instead of dereferencing null.
    const auto model = reply ? reply : std::make_shared<TKDriverDetailModel>();
    plat::ImageDownloader::shared().setImageWithURL(avatarImageView_, model->head_url().value_or(""), "driver_default");
    nameLabel_->setText(model->name().value_or(""));
    detailLabel_->setText(model->company().value_or("") + " " + model->license().value_or(""));
    plat::Rect stars = starImageView_->frame();
    // Five stars fill the row; a score beyond them is not drawn past it.
    stars.size.width = static_cast<float>(std::clamp(model->score(), 0, 5)) * 18;
    starImageView_->setFrame(stars);
    // The optional counts are passed on as they are; a missing one shows as an empty number beside
    // its title.
    orderCell_->loadUIWithIcon("order_icon", "订单", model->orderCount());
    rankCell_->loadUIWithIcon("rank_icon", "排名", model->rank());
}

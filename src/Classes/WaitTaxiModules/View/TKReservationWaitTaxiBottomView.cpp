/*
 * Builds the reservation countdown panel once in create: the base tab background, a grey title, a
 * stretched number box, and an orange 30-pt label centred on the box. setDifferenceSeconds only
 * rewrites that label's text, so it relies on initStyle having run first.
 */
#include "Classes/WaitTaxiModules/View/TKReservationWaitTaxiBottomView.h"

#include <fmt/format.h>

#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

std::shared_ptr<TKReservationWaitTaxiBottomView> TKReservationWaitTaxiBottomView::create(const plat::Rect& frame) {
    auto panel = std::make_shared<TKReservationWaitTaxiBottomView>(Passkey{}, frame);
    panel->addBottomTabBackground();
    panel->initStyle();
    return panel;
}

void TKReservationWaitTaxiBottomView::initStyle() {
    const plat::Rect titleFrame{75, 13, 110, 34};
    addSubview(createBottomMiddleGrayTitle(std::string("距离出发还有"), titleFrame));

    // The box starts 15 pt before the title's right edge: x = 75 + 110 − 15 = 170, so it spans 170
    // to 250.
    const plat::Rect boxFrame{titleFrame.origin.x + titleFrame.size.width - 15, 13, 80, 34};
    auto box = plat::ImageView::create(boxFrame);
    auto image = TKGlobal::imageNamed("common_number_contentbox_label");
    // Half the image width as the left cap stretches only the centre column; a missing image gives
    // a cap of 0.
    const int halfWidth = image ? static_cast<int>(image->size().width / 2) : 0;
    box->setImage(safeStretchableImageWithLeftCapWidth(image, halfWidth, 0));
    addSubview(box);

    differenceTimeLabel_ = plat::Label::create({0, 0, boxFrame.size.width, boxFrame.size.height});
    differenceTimeLabel_->setCenter(box->center());
    differenceTimeLabel_->setTextAlignment(plat::TextAlignment::Center);
    differenceTimeLabel_->setTextColor(plat::Color::rgb(255, 127.5f, 0));
    differenceTimeLabel_->setBackgroundColor(plat::Color::clear());
    differenceTimeLabel_->setFont(plat::Font::system(30));
    addSubview(differenceTimeLabel_);
}

void TKReservationWaitTaxiBottomView::setDifferenceSeconds(int seconds) {
    // Example: 5400 s gives "01:30", and 90000 s gives "25:00" because hours are not wrapped at
    // 24; leftover seconds are dropped.
    differenceTimeLabel_->setText(fmt::format("{:02d}:{:02d}", seconds / 3600, (seconds / 60) % 60));
}

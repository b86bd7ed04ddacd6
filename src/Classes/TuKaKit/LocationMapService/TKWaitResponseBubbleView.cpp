/*
 * Lays out the waiting sentence as five labels in a row over the TKBubbleBaseView background.
 * create builds the background before the labels. The two 18-point number labels start empty and
 * are filled by the setters.
 */
#include "Classes/TuKaKit/LocationMapService/TKWaitResponseBubbleView.h"

#include <string>

#include "Classes/TuKaKit/LocationMapService/TKNumberText.h"

std::shared_ptr<TKWaitResponseBubbleView> TKWaitResponseBubbleView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKWaitResponseBubbleView>(Passkey{}, frame);
    view->buildBackground();
    view->buildLabels();
    return view;
}

void TKWaitResponseBubbleView::buildLabels() {
    // The 18-point numbers sit at half the offset used by the 15-point text.
    const float y = getLabelOffsetY(), numberY = y / 2;
    textLabel1_ = createLabelWithColor(grey(), {9, y, 50, 35}, 15);
    textLabel1_->setText("已推送");
    // Each label starts a few points left of the one before it ends, which closes the gaps between
    // them.
    textLabel2_ = createLabelWithColor(orange(), {textLabel1_->frame().maxX() - 3, numberY, 35, 35}, 18);
    textLabel2_->setFont(plat::Font::boldSystem(18));
    textLabel2_->setText("");
    textLabel3_ = createLabelWithColor(grey(), {textLabel2_->frame().maxX() - 5, y, 90, 35}, 15);
    textLabel3_->setText("辆车  请等待");
    textLabel4_ = createLabelWithColor(orange(), {textLabel3_->frame().maxX() - 5, numberY, 30, 35}, 18);
    textLabel4_->setFont(plat::Font::boldSystem(18));
    textLabel4_->setText("");
    textLabel5_ = createLabelWithColor(grey(), {textLabel4_->frame().maxX(), y, 16, 35}, 15);
    textLabel5_->setText("秒");
    for (const auto& label : {textLabel1_, textLabel2_, textLabel3_, textLabel4_, textLabel5_}) addSubview(label);
}

void TKWaitResponseBubbleView::setTaxiCount(std::int32_t count) {
    if (count < 0) return;
    // The count can only rise. With "12" shown, 9 is ignored and 15 replaces it, while 0 always
    // resets. An empty label reads as 0, so the first count is always taken.
    if (count != 0 && intValueOfText(textLabel2_->text()) > count) return;
    textLabel2_->setText(std::to_string(count));
}

void TKWaitResponseBubbleView::setRemainsSeconds(std::int32_t seconds) {
    if (seconds < 0) return;
    textLabel4_->setText(std::to_string(seconds));
}

/*
 * Shows the distance number, "公里  ", the minutes number and "分钟", with a spinner and "距离获取中"
 * placed over the same area. Each setter stores the raw text and logs it. It then shows the
 * spinner while neither value has been handed in, or else the labels. Distance passes through
 * getTextForDistance, and minutes through intValueOfText.
 */
#include "Classes/TuKaKit/LocationMapService/TKWaitTaxiBubbleView.h"

#include <cstdio>

#include "Classes/TuKaKit/LocationMapService/TKNumberText.h"
#include "orvan-framework/Library/OVLoger.h"

std::shared_ptr<TKWaitTaxiBubbleView> TKWaitTaxiBubbleView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKWaitTaxiBubbleView>(Passkey{}, frame);
    view->buildBackground();
    view->buildViews();
    return view;
}

void TKWaitTaxiBubbleView::buildViews() {
    const float y = getLabelOffsetY(), numberY = y / 2;
    textLabel2_ = createLabelWithColor(orange(), {9, numberY, 30, 35}, 18);
    textLabel2_->setFont(plat::Font::boldSystem(18));
    textLabel2_->setText("");
    addSubview(textLabel2_);

    activityViewDistance_ = plat::ActivityIndicator::create(plat::ActivityIndicatorStyle::Gray);
    const plat::Rect distance = textLabel2_->frame();
    // The spinner is centred 5 left of the distance label's middle, at x 19.
    activityViewDistance_->setCenter({distance.midX() - 5, distance.origin.y + distance.size.height / 2});
    addSubview(activityViewDistance_);

    textLabel3_ = createLabelWithColor(grey(), {textLabel2_->frame().maxX() - 20, y, 70, 35}, 15);
    textLabel3_->setText("公里  ");
    addSubview(textLabel3_);

    // The loading label begins 15 inside the distance label's right edge, at x 24, and runs to 5
    // short of the bubble's right edge.
    const float loadingX = textLabel2_->frame().maxX() - 15;
    loadingLabel_ = createLabelWithColor(plat::Color::rgb(0x61, 0x61, 0x61),
                                         {loadingX, y, bounds().size.width - loadingX - 5, 35}, 15);
    loadingLabel_->setText("距离获取中");
    addSubview(loadingLabel_);

    textLabel4_ = createLabelWithColor(orange(), {textLabel3_->frame().maxX() - 20, numberY, 20, 35}, 18);
    textLabel4_->setFont(plat::Font::boldSystem(18));
    textLabel4_->setText("");
    addSubview(textLabel4_);

    textLabel5_ = createLabelWithColor(grey(), {textLabel4_->frame().maxX() - 1, y, 31, 35}, 15);
    textLabel5_->setText("分钟");
    addSubview(textLabel5_);
}

void TKWaitTaxiBubbleView::setDistance(const std::optional<std::string>& distance) {
    // Any value that is present, even an empty string, ends loading, because shouldShowLoading
    // looks only at whether the optionals are set.
    innerDistance_ = distance;
    OVLoger::GetInstance()->addLog(distance, __FILE__, "-[TKWaitTaxiBubbleView setDistance:]", 119, 0, true);
    // Once one value has arrived, the other number label stays as it was, at first empty.
    if (shouldShowLoading()) {
        showLoading(true);
        return;
    }
    showLoading(false);
    textLabel2_->setText(getTextForDistance(distance));
}

void TKWaitTaxiBubbleView::setEstimatedMinite(const std::optional<std::string>& minutes) {
    innerEstimate_ = minutes;
    OVLoger::GetInstance()->addLog(minutes, __FILE__, "-[TKWaitTaxiBubbleView setEstimatedMinite:]", 136, 0, true);
    if (shouldShowLoading()) {
        showLoading(true);
        return;
    }
    showLoading(false);
    // "12.5" shows 12, and an absent or non-numeric text shows 0.
    textLabel4_->setText(std::to_string(intValueOfText(minutes)));
}

void TKWaitTaxiBubbleView::showLoading(bool loading) {
    activityViewDistance_->setHidden(!loading);
    if (loading)
        activityViewDistance_->startAnimating();
    else
        activityViewDistance_->stopAnimating();
    loadingLabel_->setHidden(!loading);
    for (const auto& label : {textLabel1_, textLabel2_, textLabel3_, textLabel4_, textLabel5_})
        if (label) label->setHidden(loading);
}

// A negative distance also falls into type 0. Infinity from a huge text is above 99, so it is type
// 2.
std::int32_t TKWaitTaxiBubbleView::getDistanceViewTypeByDistance(float distance) {
    if (distance < 10) return 0;
    if (distance >= 10 && distance < 99) return 1;
    if (distance > 99) return 2;
    return 3;
}

std::string TKWaitTaxiBubbleView::getTextForDistance(const std::optional<std::string>& distance) {
    const float d = floatValueOfText(distance);
    switch (getDistanceViewTypeByDistance(d)) {
    case 0: {
        char text[64];
        // Very negative values stay bounded: the buffer holds any float's "%.1f".
        std::snprintf(text, sizeof text, "%.01f", static_cast<double>(d));
        return text;
    }
    case 1:
        // Truncates toward zero: 45.8 shows "45".
        return std::to_string(static_cast<int>(d));
    case 2:
        return "99+";
    default:
        // Exactly 99 km: the label is never left empty.
        return "99";
    }
}

/*
 * Runs the boarding button of the wait-for-the-taxi panel. create adds the base tab background,
 * then builds the button in its far-distance style, matching innerIsShortDistance_ starting false.
 * setIsShortDistance swaps the images and title colour. A tap either confirms at once or, when
 * far, shows a two-button alert whose answer comes back through alertViewClickedIndex. Every
 * confirmation reaches the delegate through confirm.
 */
#include "Classes/WaitTaxiModules/View/TKRealTimeWaitTaxiBottomView.h"

#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "platform/foundation/WeakCall.h"

std::shared_ptr<TKRealTimeWaitTaxiBottomView> TKRealTimeWaitTaxiBottomView::create(const plat::Rect& frame) {
    auto panel = std::make_shared<TKRealTimeWaitTaxiBottomView>(Passkey{}, frame);
    panel->addBottomTabBackground();
    panel->build();
    return panel;
}

TKRealTimeWaitTaxiBottomView::TKRealTimeWaitTaxiBottomView(Passkey key, const plat::Rect& frame)
    : TKOrderBottomViewBase(key, frame) {}

void TKRealTimeWaitTaxiBottomView::build() {
    hasOnTrainButton_ = plat::Button::create(plat::ButtonType::Custom, {15, 9.5f, 290, 41});
    hasOnTrainButton_->titleLabel()->setFont(plat::Font::boldSystem(17));
    hasOnTrainButton_->setTitle(std::string("我已上车"), plat::control::Normal);
    // The weak pointer needs the panel already owned by a shared_ptr, which create ensures by
    // calling build after make_shared.
    std::weak_ptr<TKRealTimeWaitTaxiBottomView> weak =
        std::static_pointer_cast<TKRealTimeWaitTaxiBottomView>(shared_from_this());
    hasOnTrainButton_->addAction(plat::weakCall(weak, [](auto& self, plat::Control& sender,
                                                         const plat::Event*) { self.onTrainClicked(sender); }),
                                 plat::control::TouchUpInside, this);
    // setIsShortDistance skips unchanged values, so without this call a panel that stays far would
    // never get its button images.
    applyStyle(false);
    addSubview(hasOnTrainButton_);
}

void TKRealTimeWaitTaxiBottomView::applyStyle(bool isShort) {
    // Short distance pairs the common_button images with a white title; otherwise the grey images
    // carry an orange title.
    const char* normal = isShort ? "common_button_normal" : "gray_button_normal";
    const char* pressed = isShort ? "common_button_press" : "gray_button_pressed";
    // A left cap of 8 keeps the ends fixed while the middle stretches to the 290-pt button width.
    hasOnTrainButton_->setBackgroundImage(safeStretchableImageWithLeftCapWidth(plat::Image::named(normal), 8, 0),
                                          plat::control::Normal);
    hasOnTrainButton_->setBackgroundImage(safeStretchableImageWithLeftCapWidth(plat::Image::named(pressed), 8, 0),
                                          plat::control::Highlighted);
    hasOnTrainButton_->setTitleColor(isShort ? plat::Color::white() : plat::Color::rgb(0xFF, 0x7F, 0x01),
                                     plat::control::Normal);
}

void TKRealTimeWaitTaxiBottomView::setIsShortDistance(bool isShort) {
    if (isShort == innerIsShortDistance_) return;
    innerIsShortDistance_ = isShort;
    applyStyle(isShort);
}

void TKRealTimeWaitTaxiBottomView::onTrainClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    if (innerIsShortDistance_) {
        TukAnalytics::event("d_onboard_highlight_real");
        confirm();
        return;
    }
    TukAnalytics::event("d_onboard_no_highlight_real");
    std::weak_ptr<TKAlertViewDelegate> self =
        std::static_pointer_cast<TKRealTimeWaitTaxiBottomView>(shared_from_this());
    // Button 0 is "还未上车" and 1 is "确认上车"; the escape index is set to 0 only when showWithTitle
    // reports the alert was shown.
    if (TKAlertView::showWithTitle(std::string(), std::string(kConfirmMessage), self, std::string("还未上车"),
                                   std::string("确认上车")))
        TKAlertView::setEscapeIndex(0);
}

std::optional<bool> TKRealTimeWaitTaxiBottomView::alertViewClickedIndex(int index) {
    if (index == 1) confirm();
    return true;
}

void TKRealTimeWaitTaxiBottomView::confirm() {
    // With no delegate set, or one already destroyed, the confirmation is dropped silently.
    if (auto d = delegate_.lock()) d->realTimeWaitTaxiBottomViewConfirmBoard(*this);
}

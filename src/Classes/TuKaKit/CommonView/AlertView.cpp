/*
 * Builds the toast box and lays it out for each message. create makes the square and then build
 * adds the icon view and the label, so the two subviews exist before setType is called. setType
 * first sets the box's frame, either centred on a host view or at a fixed spot that depends on the
 * keyboard. It then picks the icon by type and places the icon and label inside the box.
 */
#include "Classes/TuKaKit/CommonView/AlertView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

namespace {
constexpr float kBoxSide = 140;
constexpr float kIconSide = 58;
}  // namespace

std::shared_ptr<AlertView> AlertView::create() {
    auto box = std::make_shared<AlertView>(Passkey{});
    box->build();
    return box;
}

// The box starts as a 140 x 140 square at the origin, and setType moves it later.
AlertView::AlertView(Passkey) : plat::ImageView(Key{}, {0, 0, kBoxSide, kBoxSide}) {}

void AlertView::build() {
    setBackgroundColor(plat::Color::black().withAlpha(0.7f));
    layer().setCornerRadius(7);
    imageViewTip_ = plat::ImageView::create({0, 0, kIconSide, kIconSide});
    addSubview(imageViewTip_);
    labelTip_ = plat::Label::create();
    labelTip_->setFont(plat::Font::boldSystem(16));
    labelTip_->setTextAlignment(plat::TextAlignment::Center);
    labelTip_->setNumberOfLines(3);
    labelTip_->setTextColor(plat::Color::white());
    labelTip_->setBackgroundColor(plat::Color::clear());
    addSubview(labelTip_);
}

plat::Rect AlertView::alertViewFrame(plat::Rect keyFrame) {
    // x is always 90. Any keyboard height above 0 puts the top at 80, and no keyboard puts it at
    // 165.
    return keyFrame.height() > 0 ? plat::Rect{90, 80, kBoxSide, kBoxSide} : plat::Rect{90, 165, kBoxSide, kBoxSide};
}

std::string AlertView::iconNameForType(int type) {
    switch (type) {
    case 0:
    case 3: return "common_success_prompt_box_checkmark";
    case 1:
    case 4: return "common_no_success_prompt_box_exclamation_mark";
    // Types 2, 5 and above, and negative types, have no icon.
    default: return {};
    }
}

void AlertView::setType(int type, const std::optional<std::string>& title, const std::shared_ptr<plat::View>& inView,
                        plat::Rect keyFrame) {
    if (inView) {
        const plat::Rect host = inView->frame();
        // For example, a 320 x 480 host gives the origin (90, 170). A host smaller than 140 gives
        // a negative origin.
        setFrame({(host.width() - kBoxSide) / 2, (host.height() - kBoxSide) / 2, kBoxSide, kBoxSide});
    } else {
        setFrame(alertViewFrame(keyFrame));
    }
    const float width = bounds().width();
    const std::string icon = iconNameForType(type);
    if (!icon.empty()) {
        imageViewTip_->setHidden(false);
        imageViewTip_->setImage(TKGlobal::imageNamed(icon));
        // In the 140 box, the icon sits at x (140 - 58) / 2 = 41, y 23. The label below it runs
        // from y 85 to y 131.
        imageViewTip_->setFrame({(width - kIconSide) / 2, 23, kIconSide, kIconSide});
        labelTip_->setFrame({0, 85, width, 46});
    } else {
        imageViewTip_->setHidden(true);
        // With no icon, the label fills the whole box, so the text is centred in it.
        labelTip_->setFrame(bounds());
    }
    // A missing title shows as empty text, and the previous text does not stay.
    labelTip_->setText(title.value_or(""));
}

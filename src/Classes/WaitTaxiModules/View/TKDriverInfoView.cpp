/*
 * Builds the driver card: a tappable avatar, the name, a company and card line, five rank stars,
 * an order count and a call button, placed at fixed coordinates against the view's height.
 * setModel fills only the fields whose values pass TKGlobal's checks and leaves the others as they
 * were. A tap on the avatar runs the stored click handler. The call button rereads the driver from
 * the global order status at tap time and dials only a number that dialableNumber accepts.
 */
#include "Classes/WaitTaxiModules/View/TKDriverInfoView.h"

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/WeakCall.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// Splits a 0xRRGGBB value into its three bytes; 0x505254 gives red 0x50, green 0x52, blue 0x54.
plat::Color hex(unsigned rgb) { return plat::Color::rgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

// Shared setup for the card's labels: system font of the given size, given text colour,
// transparent background.
std::shared_ptr<plat::Label> clearLabel(const plat::Rect& frame, float size, plat::Color color) {
    auto label = plat::Label::create(frame);
    label->setFont(plat::Font::system(size));
    label->setTextColor(color);
    label->setBackgroundColor(plat::Color::clear());
    return label;
}

}  // namespace

std::shared_ptr<TKDriverInfoView> TKDriverInfoView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKDriverInfoView>(Passkey{}, frame);
    view->build();
    return view;
}

TKDriverInfoView::TKDriverInfoView(Passkey key, const plat::Rect& frame) : TKViewBase(key, frame) {}

void TKDriverInfoView::build() {
    const float h = frame().size.height;
    setBackgroundColor(hex(0x505254));
    layer().setOpaque(false);
    layer().setShadowColor(plat::Color::black());
    layer().setShadowOffset({0, 2});
    layer().setShadowOpacity(55 / 255.0f);
    // The shadow path is taken from the bounds as they are when build runs.
    layer().setShadowPath(bounds());

    driverImageView_ = plat::ImageView::create({12, (h - 61) / 2, 61, 61});
    driverImageView_->setContentMode(plat::ContentMode::ScaleToFill);
    driverImageView_->layer().setCornerRadius(4);
    driverImageView_->layer().setBorderWidth(1);
    driverImageView_->layer().setBorderColor(hex(0xc1c1c1));
    driverImageView_->setClipsToBounds(true);
    driverImageView_->setUserInteractionEnabled(true);
    // shared_from_this needs the card already owned by a shared_ptr, which is why build runs from
    // create after make_shared and not in the constructor; the handlers capture only a weak
    // pointer, so the subviews the card owns do not keep it alive.
    std::weak_ptr<TKDriverInfoView> weak = std::static_pointer_cast<TKDriverInfoView>(shared_from_this());
    driverImageView_->addGestureRecognizer(plat::TapGestureRecognizer::create(
        plat::weakCall(weak, [](auto& self, plat::GestureRecognizer&) { self.headClick(); })));
    addSubview(driverImageView_);

    driverNameLabel_ = clearLabel({85, 8, 150, 20}, 18, plat::Color::white());
    addSubview(driverNameLabel_);
    driverIdentityLabel_ = clearLabel({85, 30, 150, 14}, 12, plat::Color::white());
    addSubview(driverIdentityLabel_);
    for (int i = 0; i < 5; ++i) {
        // Stars are 9 pt wide, one every 11 pt from x 85, so the fifth ends at 138, left of the
        // order count at 145.
        arrayRankImageViews_[i] = plat::ImageView::create({85.0f + 11 * i, 60, 9, 9});
        addSubview(arrayRankImageViews_[i]);
    }
    orderCountLabel_ = clearLabel({145, 60, 100, 12}, 12, hex(0xb0b0b0));
    addSubview(orderCountLabel_);

    callPhoneButton_ = plat::Button::create(plat::ButtonType::Custom, {248, (h - 61) / 2, 61, 61});
    callPhoneButton_->setBackgroundImage(plat::Image::named("phone-normal"), plat::control::Normal);
    callPhoneButton_->setBackgroundImage(plat::Image::named("phone-press"), plat::control::Highlighted);
    callPhoneButton_->addAction(plat::weakCall(weak, [](auto& self, plat::Control& sender,
                                                        const plat::Event*) { self.callPhoneButtonClicked(sender); }),
                                plat::control::TouchUpInside, this);
    addSubview(callPhoneButton_);
}

void TKDriverInfoView::setModel(const std::shared_ptr<TKDriverModel>& driver) {
    // A null driver leaves the whole card unchanged.
    if (!driver) return;
    // Each field is updated only when its value is valid, so an invalid value keeps whatever a
    // previous call showed.
    if (TKGlobal::isValidString(driver->avatar_url()))
        plat::ImageDownloader::shared().setImageWithURL(driverImageView_, *driver->avatar_url(), "driver_default");
    if (TKGlobal::isValidString(driver->name())) driverNameLabel_->setText(driver->name());
    // The identity line needs both parts; if either is invalid the line is not touched.
    if (TKGlobal::isValidString(driver->company()) && TKGlobal::isValidString(driver->card()))
        driverIdentityLabel_->setText(*driver->company() + " " + *driver->card());
    for (int i = 0; i < 5; ++i)
        arrayRankImageViews_[i]->setImage(
            plat::Image::named(static_cast<float>(i) < driver->rank() ? "star_yellow" : "star_gray"));
    if (TKGlobal::isValidInteger(driver->orderCount()))
        orderCountLabel_->setText(std::to_string(driver->orderCount()) + "单");
}

void TKDriverInfoView::headClick() {
    if (clickEvent_) clickEvent_();
}

// Drops spaces and hyphens, keeps a plus sign only as the first kept character, and keeps digits;
// any other character, a later plus, or a result that is empty or only "+" gives nullopt. Example:
// "+86 138-0000" becomes "+861380000", while "(010) 123" is refused at the parenthesis.
std::optional<std::string> TKDriverInfoView::dialableNumber(const std::optional<std::string>& phone) {
    if (!phone) return std::nullopt;
    std::string number;
    for (std::size_t i = 0; i < phone->size(); ++i) {
        const char c = (*phone)[i];
        if (c == ' ' || c == '-') continue;
        if (c == '+' && number.empty()) {
            number += c;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        number += c;
    }
    if (number.empty() || number == "+") return std::nullopt;
    return number;
}

void TKDriverInfoView::callPhoneButtonClicked(plat::Control&) {
    TukAnalytics::event("d_click_phone");
    TKSoundHook::play("sfx_click");
    // The analytics event and click sound have already run; a missing status, driver or phone
    // number all reach the refusal branch below.
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    auto driver = status ? status->driver() : nullptr;
    auto number = dialableNumber(driver ? driver->phoneNumber() : std::nullopt);
    if (!number) {
        // The server's text is not repeated: it could carry anything.
        OVLoger::GetInstance()->addLog("refused to dial a driver phone that is not a number", __FILE__, __func__,
                                       __LINE__, 2, true);
        return;
    }
    TKGlobal::telePhoneCall(*number);
}

/*
 * Builds and fills the driver card that pops up as a map bubble. create makes the view under
 * shared ownership and runs build, which lays out the card once and keeps the parts to fill in
 * members. fillWithDriverModel writes a driver into those parts and may run again. addClickEvent
 * sends a tap to a stored callback. Both need build to have run first, and addClickEvent needs the
 * shared ownership that create gives.
 */
#include "Classes/TuKaKit/LocationMapService/DriverBubbleView.h"

#include <vector>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/LocationMapService/TKBubbleBaseView.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/WeakCall.h"
#include "platform/sdk/ImageDownloader.h"

std::shared_ptr<DriverBubbleView> DriverBubbleView::create(const plat::Rect& frame) {
    auto view = std::make_shared<DriverBubbleView>(Passkey{}, frame);
    view->build();
    return view;
}

DriverBubbleView::DriverBubbleView(Passkey, const plat::Rect& frame) : plat::Control(Key{}, frame) {}

void DriverBubbleView::build() {
    const plat::Color grey = TKBubbleBaseView::grey();
    auto background = plat::ImageView::create(bounds());
    background->setImage(plat::Image::named("main_driver_bubble"));
    background->setClipsToBounds(true);

    headerImageView_ = plat::ImageView::create({10, 8.5f, 45, 45});
    headerImageView_->layer().setCornerRadius(5);
    headerImageView_->setClipsToBounds(true);
    headerImageView_->setContentMode(plat::ContentMode::ScaleToFill);
    background->addSubview(headerImageView_);

    nameLabel_ = plat::Label::create({62, 5, 100, 20});
    nameLabel_->setFont(plat::Font::boldSystem(14));
    nameLabel_->setTextColor(grey);
    nameLabel_->setBackgroundColor(plat::Color::clear());
    background->addSubview(nameLabel_);

    companyLabel_ = plat::Label::create({62, 20, 100, 20});
    companyLabel_->setFont(plat::Font::system(12));
    companyLabel_->setTextColor(grey);
    companyLabel_->setBackgroundColor(plat::Color::clear());
    companyLabel_->setLineBreakMode(plat::LineBreakMode::Clip);
    background->addSubview(companyLabel_);

    startImageView_ = plat::View::create({62, 42, 50, 10});
    background->addSubview(startImageView_);

    // The order count sits 5 points right of the star row and 1 point higher: x is 62+50+5 = 117
    // and y is 41.
    const plat::Rect stars = startImageView_->frame();
    orderLabel_ = plat::Label::create({stars.maxX() + 5, stars.origin.y - 1, 45, 12});
    orderLabel_->setFont(plat::Font::system(11));
    orderLabel_->setTextColor(grey);
    orderLabel_->setBackgroundColor(plat::Color::clear());
    background->addSubview(orderLabel_);

    auto arrow = plat::ImageView::create({0, 25, 8, 13});
    arrow->setImage(plat::Image::named("bubble_arrow"));
    // The arrow is pinned 14 points from the right edge, so a width of 200 puts its x at 200-14-8
    // = 178.
    arrow->setFrame({bounds().size.width - 14 - 8, 25, 8, 13});
    background->addSubview(arrow);

    background->layer().setZPosition(1);
    addSubview(background);
}

namespace {

// Byte offsets where each UTF-8 character starts; continuation bytes start none.
std::vector<std::size_t> characterStarts(const std::string& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

}  // namespace

// Drops the plate's last two characters and appends "**". For example, "京A12345" has 7 characters
// and is cut at byte 7 to "京A123**". A plate of fewer than 3 characters is kept whole, and one
// that trims to nothing gives an empty text.
std::string DriverBubbleView::maskedPlate(const std::optional<std::string>& card) {
    std::string plate = card.value_or("");
    const auto starts = characterStarts(plate);
    // Cut by characters: a plate may end in a Chinese character ("学", "警").
    if (starts.size() >= 3) plate.resize(starts[starts.size() - 2]);
    if (trim(plate).empty()) return {};
    return plate + "**";
}

// With no driver, no id goes to the photo URL, the name is empty, company is empty, every star is
// grey and the count reads "0单". A driver without a company shows a space before the plate.
void DriverBubbleView::fillWithDriverModel(const std::shared_ptr<TKDriverModel>& driver) {
    const std::optional<std::string> did = driver ? driver->did() : std::nullopt;
    const std::string url = std::make_shared<TKApiAccess>()->getDriverPhotoURL(did);
    plat::ImageDownloader::shared().setImageWithURL(headerImageView_, url, "driver_default");

    nameLabel_->setText(driver ? driver->name() : std::nullopt);
    const std::string company = driver ? driver->company().value_or("") : "";
    companyLabel_->setText(company + " " + maskedPlate(driver ? driver->card() : std::nullopt));

    // The list is copied first because removeFromSuperview changes it. Clearing it keeps repeated
    // fills from stacking stars.
    for (const auto& star : std::vector<plat::ViewPtr>(startImageView_->subviews())) star->removeFromSuperview();
    const float rank = driver ? driver->rank() : 0;
    for (int i = 0; i < 5; ++i) {
        auto star = plat::ImageView::create({static_cast<float>(10 * i), 0, 10, 10});
        // Star i is lit while i is below rank, so a rank of 3.5 lights stars 0 to 3.
        star->setImage(plat::Image::named(static_cast<float>(i) < rank ? "img_star" : "img_star_gray@2x"));
        startImageView_->addSubview(star);
    }
    orderLabel_->setText(std::to_string(driver ? driver->orderCount() : 0) + "单");
}

// Replaces the callback. Removing this target first keeps repeated calls from adding a second tap
// action, and the action holds the view only through a weak pointer.
void DriverBubbleView::addClickEvent(std::function<void()> event) {
    clickEvent_ = std::move(event);
    std::weak_ptr<DriverBubbleView> weak = std::static_pointer_cast<DriverBubbleView>(shared_from_this());
    removeTarget(this, plat::control::TouchUpInside);
    addAction(plat::weakCall(weak, [](auto& self, plat::Control&, const plat::Event*) { self.driverClick(); }),
              plat::control::TouchUpInside, this);
}

// A tap with no callback set does nothing.
void DriverBubbleView::driverClick() {
    if (clickEvent_) clickEvent_();
}

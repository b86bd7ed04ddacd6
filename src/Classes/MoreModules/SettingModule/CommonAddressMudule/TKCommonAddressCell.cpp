/*
 * Builds a table row that shows an icon, a title and a detail line, filled either from a saved
 * address in orange or as a grey placeholder with an empty detail line. create makes the cell and
 * then calls build, which adds the three subviews once. setModel and setPlaceHolder only change
 * their content and the hasModel_ flag, and layoutSubviews reads that flag to choose a two-line or
 * a one-line arrangement. With selection styling off, highlighting swaps the background between
 * white and a light grey.
 */
#include "Classes/MoreModules/SettingModule/CommonAddressMudule/TKCommonAddressCell.h"

#include <algorithm>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

namespace {

const plat::Color kOrange = plat::Color::rgb(0xFF, 0x7F, 0x01);
const plat::Color kPlaceholderGrey = plat::Color::rgb(0xB3, 0xB3, 0xB3);
const plat::Color kHighlighted = plat::Color::rgb(247, 247, 248);
constexpr float kIconLeft = 15, kIconWidth = 20, kIconHeight = 18;
constexpr float kTextLeft = 48, kRightInset = 30;
constexpr float kTitleHeight = 20, kDetailHeight = 17;

}  // namespace

// setModel, setPlaceHolder and layoutSubviews all dereference the three views that only build
// creates, so cells have to come from here and not from the constructor alone.
std::shared_ptr<TKCommonAddressCell> TKCommonAddressCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<TKCommonAddressCell>(Passkey{}, reuseIdentifier);
    cell->build();
    return cell;
}

TKCommonAddressCell::TKCommonAddressCell(Passkey, const std::string& reuseIdentifier)
    : plat::TableViewCell(Key{}, plat::TableViewCellStyle::Subtitle, reuseIdentifier) {}

void TKCommonAddressCell::build() {
    setBackgroundColor(plat::Color::white());
    // With no selection style the row draws no highlight of its own; setHighlighted below paints
    // the background instead.
    setSelectionStyle(plat::TableViewCellSelectionStyle::None);
    auto accessory = plat::ImageView::create({0, 0, 8, 13});
    accessory->setImage(TKGlobal::imageNamed("img_history_right"));
    // The 8x13 frame is replaced by the image's own size when the image loads; if it does not, the
    // accessory stays 8x13 and empty.
    if (accessory->image()) accessory->setFrame({0, 0, accessory->image()->size().width, accessory->image()->size().height});
    setAccessoryView(accessory);

    // These starting frames are only placeholders: layoutSubviews sets every frame again from the
    // content view's bounds.
    iconImageView_ = plat::ImageView::create({kIconLeft, 0, kIconWidth, kIconHeight});
    titeLabel_ = plat::Label::create({});
    titeLabel_->setFont(plat::Font::system(16));
    titeLabel_->setBackgroundColor(plat::Color::clear());
    detailLabel_ = plat::Label::create({});
    detailLabel_->setFont(plat::Font::system(14));
    detailLabel_->setBackgroundColor(plat::Color::clear());
    for (const plat::ViewPtr& v : {std::static_pointer_cast<plat::View>(iconImageView_),
                                   std::static_pointer_cast<plat::View>(titeLabel_),
                                   std::static_pointer_cast<plat::View>(detailLabel_)})
        contentView()->addSubview(v);
}

void TKCommonAddressCell::setModel(const std::shared_ptr<TKAddressModel>& model, plat::ImagePtr iconImage) {
    // A null model leaves the cell as it was, placeholder or earlier address alike, because
    // hasModel_ is not touched.
    if (!model) return;
    hasModel_ = true;
    titeLabel_->setText(model->name());
    titeLabel_->setTextColor(kOrange);
    detailLabel_->setText(model->addr());
    detailLabel_->setTextColor(kOrange);
    iconImageView_->setImage(std::move(iconImage));
    setNeedsLayout();
}

void TKCommonAddressCell::setPlaceHolder(const std::optional<std::string>& text, plat::ImagePtr iconImage) {
    // With hasModel_ false and no detail text, layoutSubviews centres the single title line.
    hasModel_ = false;
    titeLabel_->setText(text);
    titeLabel_->setTextColor(kPlaceholderGrey);
    detailLabel_->setText(std::string());
    iconImageView_->setImage(std::move(iconImage));
    setNeedsLayout();
}

void TKCommonAddressCell::setHighlighted(bool highlighted, bool animated) {
    plat::TableViewCell::setHighlighted(highlighted, animated);
    // Unhighlighting always returns to white, not to any colour set earlier.
    setBackgroundColor(highlighted ? kHighlighted : plat::Color::white());
}

// Alone, the title sits a little below the row's middle; with an address, the two lines share it.
void TKCommonAddressCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect bounds = contentView()->bounds();
    // For a 320-point content width the labels get 320 - 48 - 30 = 242 points; any width under 78
    // clamps to 0.
    const float width = std::max(0.0f, bounds.width() - kTextLeft - kRightInset);
    const float middle = bounds.height() / 2;
    iconImageView_->setFrame({kIconLeft, middle - kIconHeight / 2, kIconWidth, kIconHeight});
    if (hasModel_) {
        // For a row 60 high, middle is 30: the title spans y 10 to 30 and the detail y 31 to 48.
        titeLabel_->setFrame({kTextLeft, middle - kTitleHeight, width, kTitleHeight});
        detailLabel_->setFrame({kTextLeft, middle + 1, width, kDetailHeight});
    } else {
        // For a row 60 high the title spans y 21 to 41, and the detail collapses to zero height at
        // y 41.
        titeLabel_->setFrame({kTextLeft, middle - kTitleHeight / 2 + 1, width, kTitleHeight});
        detailLabel_->setFrame({kTextLeft, middle + kTitleHeight / 2 + 1, width, 0});
    }
}

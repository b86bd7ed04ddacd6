/*
 * Builds one header figure as a view holding an icon, a title and an optional number. The
 * constructor only creates and styles the three subviews. loadUIWithIcon attaches them on first
 * use, fills them, measures the two texts and places the three side by side, centred horizontally
 * as a group and each centred vertically in the cell.
 */
#include "Classes/WaitTaxiModules/View/TKDriverHeaderCell.h"

#include "platform/ui/TextMeasure.h"

std::shared_ptr<TKDriverHeaderCell> TKDriverHeaderCell::create(const plat::Rect& frame) {
    return std::make_shared<TKDriverHeaderCell>(Key{}, frame);
}

TKDriverHeaderCell::TKDriverHeaderCell(Key key, const plat::Rect& frame)
    : plat::View(key, frame),
      iconImageView_(plat::ImageView::create()),
      titleLabel_(plat::Label::create()),
      numberLabel_(plat::Label::create()) {
    titleLabel_->setFont(plat::Font::system(14));
    titleLabel_->setTextColor(plat::Color::white(1, 0.85f));
    titleLabel_->setBackgroundColor(plat::Color::clear());
    numberLabel_->setFont(plat::Font::boldSystem(16));
    numberLabel_->setTextColor(plat::Color::white());
    numberLabel_->setBackgroundColor(plat::Color::clear());
}

void TKDriverHeaderCell::loadUIWithIcon(const std::string& icon, const std::string& title,
                                        const std::optional<std::string>& number) {
    // Only views without a superview are added, so calling the loader again does not attach a
    // subview twice.
    for (const plat::ViewPtr& v : {plat::ViewPtr(iconImageView_), plat::ViewPtr(titleLabel_), plat::ViewPtr(numberLabel_)})
        if (!v->superview()) addSubview(v);
    auto image = plat::Image::named(icon);
    // An icon name that finds no image still reserves a 20 by 20 slot, so the title keeps its
    // place.
    const plat::Size iconSize = image ? image->size() : plat::Size{20, 20};
    iconImageView_->setImage(image);
    titleLabel_->setText(title);
    numberLabel_->setText(number.value_or(""));
    const plat::Size titleSize = plat::text::measure(title, titleLabel_->font());
    const plat::Size numberSize = plat::text::measure(number.value_or(""), numberLabel_->font());
    // Gaps of 5 after the icon and 4 after the title; the group is centred.
    const float width = iconSize.width + 5 + titleSize.width + 4 + numberSize.width;
    const float h = bounds().size.height;
    // Example: in a 160-wide cell with a 20-wide icon, a 28-wide title and a 12-wide number, width
    // is 20+5+28+4+12 = 69 and x starts at (160-69)/2 = 45.5; a group wider than the cell gets a
    // negative x and overflows both sides equally.
    float x = (bounds().size.width - width) / 2;
    iconImageView_->setFrame({x, (h - iconSize.height) / 2, iconSize.width, iconSize.height});
    x += iconSize.width + 5;
    titleLabel_->setFrame({x, (h - titleSize.height) / 2, titleSize.width, titleSize.height});
    x += titleSize.width + 4;
    numberLabel_->setFrame({x, (h - numberSize.height) / 2, numberSize.width, numberSize.height});
}

/*
 * Builds the side menu's row cell. create styles the cell and its text label, then adds a divider
 * at the top of the content view and a right-pointing arrow. layoutSubviews pins the label's frame
 * after the base layout. The menu controller also calls makeDivider to give the last row a bottom
 * divider.
 */
#include "app/TKMenuCell.h"

#include "platform/foundation/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

TKMenuCell::TKMenuCell(Passkey, std::string reuseIdentifier)
    : plat::TableViewCell(Key{}, plat::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

// A lighter 2-pt band across the screen width, with a darker 1-pt line in its top half. The tag
// lets callers find it among a cell's subviews.
plat::ViewPtr TKMenuCell::makeDivider(float y) {
    float width = static_cast<float>(plat::Device::current().screenWidth());
    auto band = plat::View::create({0, y, width, 2});
    band->setBackgroundColor(plat::Color::rgb(82, 84, 85));
    auto line = plat::View::create({0, 0, width, 1});
    line->setBackgroundColor(plat::Color::rgb(51, 52, 54));
    band->addSubview(line);
    band->setTag(kDividerTag);
    return band;
}

std::shared_ptr<TKMenuCell> TKMenuCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<TKMenuCell>(Passkey{}, std::move(reuseIdentifier));
    cell->setClipsToBounds(true);
    cell->setBackgroundColor(plat::Color::rgb(67, 69, 71));
    cell->contentView()->setBackgroundColor(plat::Color::rgb(67, 69, 71));
    auto selected = plat::View::create();
    selected->setBackgroundColor(plat::Color::rgb(51, 52, 54));
    // The selected background uses the same colour as the divider's line.
    cell->setSelectedBackgroundView(selected);

    auto label = cell->textLabel();
    label->setFont(plat::Font::named("Helvetica", plat::Font::systemFontSize() * 1.2f));
    label->setTextColor(plat::Color::rgb(166, 166, 166));
    label->setHighlightedTextColor(plat::Color::rgb(166, 166, 166));
    label->setShadowColor(plat::Color::black().withAlpha(0.25f));
    label->setShadowOffset({0, 1});
    label->setBackgroundColor(std::nullopt);

    cell->contentView()->addSubview(makeDivider(0));
    auto arrow = plat::ImageView::create({238, 15, 10, 16});
    arrow->setImage(plat::Image::named("menu_right"));
    cell->contentView()->addSubview(arrow);
    return cell;
}

void TKMenuCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    // Set after the base layout so that this frame wins; x 50 leaves room for the row icon the
    // menu places at x 25.
    textLabel()->setFrame({50, 0, 200, 43});
}

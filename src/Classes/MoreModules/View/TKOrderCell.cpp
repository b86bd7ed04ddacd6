/*
 * Builds the order history cell: a 320 by 96 white cell holding fixed labels and pictures. The
 * first row shows date, time, price and a right-aligned state; below it sit the start and end
 * rows, each with an icon, and an arrow on the right. The two helpers each make one view, add it
 * to the content view and return it so the cell can keep it.
 */
#include "Classes/MoreModules/View/TKOrderCell.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

namespace {

std::shared_ptr<plat::Label> label(const plat::ViewPtr& host, const plat::Rect& frame, float size) {
    auto l = plat::Label::create(frame);
    l->setFont(plat::Font::system(size));
    l->setBackgroundColor(plat::Color::clear());
    host->addSubview(l);
    return l;
}

std::shared_ptr<plat::ImageView> picture(const plat::ViewPtr& host, const plat::Rect& frame, const char* name) {
    auto v = plat::ImageView::create(frame);
    v->setImage(TKGlobal::imageNamed(name));
    host->addSubview(v);
    return v;
}

}  // namespace

std::shared_ptr<TKOrderCell> TKOrderCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<TKOrderCell>(Key{}, reuseIdentifier);
    // awakeFromNib is called here directly, so every cell made by create has its subviews before
    // use.
    cell->awakeFromNib();
    return cell;
}

TKOrderCell::TKOrderCell(Key key, const std::string& reuseIdentifier)
    : plat::TableViewCell(key, plat::TableViewCellStyle::Default, reuseIdentifier) {}

// The cell's fixed arrangement; the history moves lbTime, lbPrice and imgRight per order.
void TKOrderCell::awakeFromNib() {
    setFrame({0, 0, 320, 96});
    setBackgroundColor(plat::Color::white());
    const auto& host = contentView();
    lbDate_ = label(host, {10, 10, 70, 22}, 16);
    lbTime_ = label(host, {60, 10, 60, 22}, 16);
    lbPrice_ = label(host, {117, 10, 90, 22}, 16);
    lbComState_ = label(host, {220, 10, 70, 22}, 16);
    lbComState_->setTextAlignment(plat::TextAlignment::Right);
    imgStart_ = picture(host, {15, 39, 14, 19}, "icon_nav_start");
    lbPreStart_ = label(host, {36, 37, 250, 22}, 14);
    // textView_ has the same frame as lbPreStart_, so the two overlap in the start row.
    textView_ = label(host, {36, 37, 250, 22}, 14);
    imgEnd_ = picture(host, {15, 65, 14, 19}, "icon_nav_end");
    lbPreEnd_ = label(host, {36, 63, 250, 22}, 14);
    imgRight_ = picture(host, {298, 53, 8, 14}, "img_history_right");
    // Only these four turn grey; the other labels keep the default colour.
    for (const auto& grey : {lbDate_, textView_, lbPreStart_, lbPreEnd_}) grey->setTextColor(plat::Color::gray());
}

/*
 * Builds and fills one row of a microblog friend list. setUpCell lays out the name, avatar and
 * bottom line once. loadContent fills them from a value with "name" and "profile_image_url".
 * setShareStatus builds the check box and its mark the first time a valid status arrives, and
 * setIndexPath gives row 0 a top line. setHighlighted recolours the row on touch, except for a row
 * already invited.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKWeiboContactCell.h"

#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/sdk/ImageDownloader.h"

namespace {

// Name text, resting background and pressed background.
const plat::Color kContactGrey = plat::Color::rgb(0x88, 0x88, 0x88);
const plat::Color kContactPale = plat::Color::rgb(0xEE, 0xF0, 0xF0);
const plat::Color kContactPressed = plat::Color::rgb(0xDD, 0xDD, 0xDD);

}  // namespace

TKWeiboContactCell::TKWeiboContactCell(Passkey, plat::TableViewCellStyle style, const std::string& reuseIdentifier)
    : plat::TableViewCell(Key{}, style, reuseIdentifier) {}

std::shared_ptr<TKWeiboContactCell> TKWeiboContactCell::create(plat::TableViewCellStyle style,
                                                               const std::string& reuseIdentifier) {
    auto cell = std::make_shared<TKWeiboContactCell>(Passkey{}, style, reuseIdentifier);
    setUpCell(*cell);
    return cell;
}

void TKWeiboContactCell::setUpCell(TKWeiboContactCell& cell) {
    // With no selection style, the only touch feedback comes from setHighlighted.
    cell.setSelectionStyle(plat::TableViewCellSelectionStyle::None);
    // The colour of a row that is not touched.
    cell.setBackgroundColor(kContactPale);
    cell.contentView()->setBackgroundColor(kContactPale);
    // Starts right of the 35-wide avatar at x 26 and spans the 60-point row height, so the name is
    // centred vertically.
    cell.unameLabel_ = plat::Label::create({77, 0, 180, 60});
    cell.unameLabel_->setFont(plat::Font::system(15));
    cell.unameLabel_->setTextColor(kContactGrey);
    cell.unameLabel_->setBackgroundColor(plat::Color::clear());
    cell.contentView()->addSubview(cell.unameLabel_);

    cell.upicImage_ = plat::ImageView::create({26, 12, 35, 35});
    cell.upicImage_->layer().setCornerRadius(3);
    cell.upicImage_->setClipsToBounds(true);
    cell.upicImage_->layer().setBorderWidth(1);
    cell.upicImage_->layer().setBorderColor(plat::Color::rgb(0xE5, 0xE6, 0xE7));
    cell.contentView()->addSubview(cell.upicImage_);

    // The last point of the 60-point row.
    auto bottom = plat::ImageView::create({0, 59, 320, 1});
    bottom->setImage(TKGlobal::imageNamed("seperate_line"));
    cell.contentView()->addSubview(bottom);
}

void TKWeiboContactCell::loadContent(const plat::Value& data) {
    // A reused row shows nothing of the friend it showed before.
    std::string name, url;
    // Anything that is not an object gives an empty name and the default head.
    if (data.is_object()) {
        if (auto n = data.find("name"); n != data.end() && n->is_string()) name = n->get<std::string>();
        if (auto u = data.find("profile_image_url"); u != data.end() && u->is_string()) url = u->get<std::string>();
    }
    unameLabel_->setText(name);
    if (!url.empty()) plat::ImageDownloader::shared().setImageWithURL(upicImage_, url, "share_default_head");
    else {
        // The default head is set only after any download still running for this image view is
        // cancelled.
        plat::ImageDownloader::shared().cancel(*upicImage_);
        upicImage_->setImage(TKGlobal::imageNamed("share_default_head"));
    }
    data_ = data;
}

void TKWeiboContactCell::setShareStatus(int status) {
    // Stored even when out of range; such a status, for example 0, leaves the box and mark as they
    // were.
    innerShareStatus_ = status;
    if (status < kShareNone || status > kShareInvited) return;
    // The box and mark are made once and reused across statuses.
    if (!waitSelectView_) {
        waitSelectView_ = plat::View::create({274, 22, 15, 15});
        waitSelectView_->setBackgroundColor(plat::Color::white());
        waitSelectView_->layer().setBorderWidth(1.5f);
        waitSelectView_->layer().setBorderColor(plat::Color::rgb(0xB0, 0xB0, 0xB0));
        // Placed 2 right of and 1 above the 15x15 box.
        selectedImageView_ = plat::ImageView::create({274 + 2, 22 - 1, 17, 14});
        // The invited mark is wider than the box; it shows whole, over it.
        selectedImageView_->setContentMode(plat::ContentMode::Center);
    }
    // Added again only when detached.
    if (!waitSelectView_->superview()) contentView()->addSubview(waitSelectView_);
    if (!selectedImageView_->superview()) contentView()->addSubview(selectedImageView_);
    // kShareNone leaves an empty box.
    selectedImageView_->setImage(status == kShareInvited    ? TKGlobal::imageNamed("share_invited")
                                 : status == kShareSelected ? TKGlobal::imageNamed("share_selected")
                                                            : nullptr);
}

void TKWeiboContactCell::setIndexPath(const plat::IndexPath& indexPath) {
    // Only row 0, and only once. The list keeps row 0 under its own reuse identifier, so this line
    // never appears on other rows.
    if (indexPath.row != 0 || topImageViewLine_) return;
    topImageViewLine_ = plat::ImageView::create({0, 0, 320, 1});
    topImageViewLine_->setImage(safeStretchableImageWithLeftCapWidth(TKGlobal::imageNamed("seperate_line"), 0, 2));
    contentView()->addSubview(topImageViewLine_);
}

void TKWeiboContactCell::setHighlighted(bool highlighted, bool animated) {
    plat::TableViewCell::setHighlighted(highlighted, animated);
    // An invited row keeps the resting colour when pressed.
    const plat::Color color = highlighted && innerShareStatus_ != kShareInvited ? kContactPressed : kContactPale;
    setBackgroundColor(color);
    contentView()->setBackgroundColor(color);
}

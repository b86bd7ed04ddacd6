/*
 * Builds a comment row once, when it is created: a gray line with phone and time, a star row drawn
 * by clipping a full five-star image, the multi-line comment text and a separator.
 * loadUIWithComment then fills the row for one comment. It sizes the text with getCommentHeight,
 * the same measure heightForRowWithComment gives the table, so the row height and the layout
 * inside it agree.
 */
#include "Classes/WaitTaxiModules/View/TKDriverDetailCell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "Classes/Model/NodeModel/TKCommentModel.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextMeasure.h"

namespace {

// Both the label's width and the text measurement use this value; if they differed, the measured
// height would not fit the label.
constexpr float kTextWidth = 296;

// "MM-dd HH:mm" in local time of a text holding seconds since 1970.
std::string commentTime(const std::optional<std::string>& seconds) {
    // A missing or non-numeric text parses to 0, the 1970 start. Fractions are cut off, and a
    // non-finite value also becomes 0.
    const double value = seconds ? std::strtod(seconds->c_str(), nullptr) : 0;
    const plat::LocalTime t = plat::Clock::local(plat::Date{std::isfinite(value) ? std::trunc(value) : 0});
    return fmt::format("{:02d}-{:02d} {:02d}:{:02d}", t.month, t.day, t.hour, t.minute);
}

}  // namespace

std::shared_ptr<TKDriverDetailCell> TKDriverDetailCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<TKDriverDetailCell>(Key{}, reuseIdentifier);
    cell->build();
    return cell;
}

TKDriverDetailCell::TKDriverDetailCell(Key key, const std::string& reuseIdentifier)
    : plat::TableViewCell(key, plat::TableViewCellStyle::Default, reuseIdentifier) {}

void TKDriverDetailCell::build() {
    setBackgroundColor(plat::Color::white());
    titleLabel_ = plat::Label::create({12, 15, 300, 14});
    titleLabel_->setFont(plat::Font::system(12));
    titleLabel_->setTextColor(plat::Color::rgb(0x9a, 0x9a, 0x9a));
    titleLabel_->setBackgroundColor(plat::Color::clear());
    contentView()->addSubview(titleLabel_);

    // The gray stars span x 260.5 to 308. The clipping view starts at the same spot with width 0,
    // so no colored stars show until a level is loaded.
    auto starBackground = plat::ImageView::create({308 - 47.5f, 16, 47.5f, 9});
    starBackground->setImage(plat::Image::named("star_comment_background"));
    contentView()->addSubview(starBackground);
    starImageView_ = plat::View::create({308 - 47.5f, 16, 0, 9});
    starImageView_->setClipsToBounds(true);
    auto stars = plat::ImageView::create({0, 0, 47.5f, 9});
    stars->setImage(plat::Image::named("star_comment"));
    starImageView_->addSubview(stars);
    contentView()->addSubview(starImageView_);

    // Starts 9 points below the title (title maxY 29, so y 38), with height 0 until a comment sets
    // it.
    commentLabel_ = plat::Label::create({12, titleLabel_->frame().maxY() + 9, kTextWidth, 0});
    commentLabel_->setFont(plat::Font::system(14));
    commentLabel_->setNumberOfLines(0);
    commentLabel_->setTextColor(plat::Color::rgb(0x33, 0x33, 0x33));
    commentLabel_->setBackgroundColor(plat::Color::clear());
    contentView()->addSubview(commentLabel_);

    // Placed at the top for now; loadUIWithComment moves it to the row's last point.
    seprateLine_ = plat::View::create({0, 0, 320, 1});
    seprateLine_->setBackgroundColor(plat::Color::rgb(0xE5, 0xE5, 0xE5));
    contentView()->addSubview(seprateLine_);
}

float TKDriverDetailCell::getCommentHeight(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    // The 1000-point bound caps the height.
    return plat::text::measure(*text, plat::Font::system(14), {kTextWidth, 1000}).height;
}

void TKDriverDetailCell::loadUIWithComment(const std::shared_ptr<TKCommentModel>& comment) {
    if (!comment) return;
    // A missing phone becomes an empty string, so the title then starts with the space.
    titleLabel_->setText(comment->passenger_phone().value_or("") + " " + commentTime(comment->comment_time()));
    const float height = getCommentHeight(comment->comment_txt());
    commentLabel_->setText(comment->comment_txt());
    plat::Rect text = commentLabel_->frame();
    text.size.height = height;
    commentLabel_->setFrame(text);
    const double level = comment->comment_level() ? std::strtod(comment->comment_level()->c_str(), nullptr) : 0;
    // Each star is 9.5 points wide (47.5 / 5). A level of "3.5" gives 33.25 points, three and a
    // half stars; "7" is held at 47.5.
    plat::Rect stars = starImageView_->frame();
    // Five stars fill the row; a level beyond them is not drawn past it.
    stars.size.width = static_cast<float>(std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 5.0) * 9.5);
    starImageView_->setFrame(stars);
    // Text measured at 34 points makes the row 84, so the line sits at y 83.
    seprateLine_->setFrame({0, heightForRowWithComment(comment->comment_txt()) - 1, 320, 1});
}

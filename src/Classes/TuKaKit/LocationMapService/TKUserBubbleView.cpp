/*
 * Builds the address bubble as a button that holds two background halves, a row of "我在", place,
 * "附近" and an arrow, a detail line under it, and a spinner with its loading label.
 * loadUIWithLocation either shows the loading state or chains the row's frames left to right from
 * the measured texts. setSizeAndHalves then sets the button's size and changes both half images.
 */
#include "Classes/TuKaKit/LocationMapService/TKUserBubbleView.h"

#include <algorithm>

#include "Classes/TuKaKit/LocationMapService/TKBubbleBaseView.h"
#include "platform/ui/TextMeasure.h"

namespace {

std::shared_ptr<plat::Label> clearLabel(const plat::Rect& frame, const plat::Font& font, plat::Color color) {
    auto label = plat::Label::create(frame);
    label->setFont(font);
    label->setTextColor(color);
    label->setBackgroundColor(plat::Color::clear());
    return label;
}

// An absent string and an empty one both count as no text.
bool hasText(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

std::shared_ptr<TKUserBubbleView> TKUserBubbleView::create() {
    auto view = std::make_shared<TKUserBubbleView>(Passkey{});
    view->build();
    return view;
}

// Starts with an empty frame; loadUIWithLocation gives it a size.
TKUserBubbleView::TKUserBubbleView(Passkey) : plat::Button(Key{}, {}, plat::ButtonType::Custom) {}

void TKUserBubbleView::build() {
    const plat::Color orange = TKBubbleBaseView::orange();
    leftBg_ = plat::ImageView::create();
    rightBg_ = plat::ImageView::create();
    addSubview(leftBg_);
    addSubview(rightBg_);

    meLabel_ = clearLabel({12, 11, 32, 15}, plat::Font::system(15), orange);
    meLabel_->setText("我在");
    const plat::Rect me = meLabel_->frame();
    // The place label starts zero wide right after "我在", at x 44; loadUIWithLocation gives it its
    // width.
    locationLabel_ = clearLabel({me.maxX(), me.origin.y, 0, 16}, plat::Font::boldSystem(15), orange);
    locationLabel_->setLineBreakMode(plat::LineBreakMode::TruncateTail);
    // x 0 is a placeholder; loadUIWithLocation moves it behind the place label.
    nearbyLabel_ = clearLabel({0, me.origin.y, 32, 16}, plat::Font::system(15), orange);
    nearbyLabel_->setLineBreakMode(plat::LineBreakMode::Clip);
    nearbyLabel_->setText("附近");
    arrowImageView_ = plat::ImageView::create({0, 13, 8, 13});
    arrowImageView_->setImage(plat::Image::named("bubble_arrow"));
    // The detail line sits 4 below the "我在" line, at y 30, and lines up at x 12.
    detailLabel_ = clearLabel({me.origin.x, me.maxY() + 4, 0, 12}, plat::Font::system(12),
                              plat::Color::rgb(135, 135, 135));
    detailLabel_->setLineBreakMode(plat::LineBreakMode::TruncateTail);
    for (const auto& v : std::initializer_list<plat::ViewPtr>{meLabel_, locationLabel_, nearbyLabel_, arrowImageView_,
                                                              detailLabel_})
        addSubview(v);

    loadingActivity_ = plat::ActivityIndicator::create(plat::ActivityIndicatorStyle::Gray);
    loadingActivity_->setFrame({5, 3, 32, 32});
    addSubview(loadingActivity_);
    // The loading label starts 2 points inside the spinner's right edge, at x 35.
    loadingLabel_ = clearLabel({loadingActivity_->frame().maxX() - 2, 11, 100, 16}, plat::Font::boldSystem(15),
                               plat::Color::rgb(0x88, 0x88, 0x88));
    loadingLabel_->setText("位置获取中");
    addSubview(loadingLabel_);
}

// The spinner group and the address group are always shown one at a time, never together.
void TKUserBubbleView::setLoading(bool loading) {
    loadingActivity_->setHidden(!loading);
    if (loading)
        loadingActivity_->startAnimating();
    else
        loadingActivity_->stopAnimating();
    loadingLabel_->setHidden(!loading);
    for (const auto& v : std::initializer_list<plat::ViewPtr>{meLabel_, locationLabel_, nearbyLabel_, detailLabel_,
                                                              arrowImageView_})
        v->setHidden(loading);
}

void TKUserBubbleView::setSizeAndHalves(float width, float height, const char* left, const char* right) {
    const plat::Rect f = frame();
    setFrame({f.origin.x, f.origin.y, width, height});
    leftBg_->setImage(TKBubbleBaseView::bubbleHalf(left));
    rightBg_->setImage(TKBubbleBaseView::bubbleHalf(right));
    // The halves are placed only after the new frame has been set.
    TKBubbleBaseView::placeHalves(*this, *leftBg_, *rightBg_);
}

void TKUserBubbleView::loadUIWithLocation(const std::optional<std::string>& location,
                                          const std::optional<std::string>& detail) {
    // With both texts absent or empty, only the spinner shows in the small 130 x 50 bubble, and
    // the address labels keep whatever they held.
    if (!hasText(location) && !hasText(detail)) {
        setLoading(true);
        setSizeAndHalves(130, 50, "img_pp_left_small", "img_pp_right_small");
        return;
    }
    setLoading(false);
    // The trailing space pads the place before "附近".
    const std::string place = location.value_or("") + " ";
    const std::string detailText = detail.value_or("");

    plat::Rect r = locationLabel_->frame();
    // A 250-wide place is capped at 200, and the label truncates its tail.
    r.size.width = std::min(plat::text::measure(place, locationLabel_->font()).width, kMaxPlaceWidth);
    locationLabel_->setFrame(r);
    r = nearbyLabel_->frame();
    // Example: a place 100 wide spans 44 to 144, "附近" 146 to 178 and the arrow 186 to 194.
    r.origin.x = locationLabel_->frame().maxX() + 2;
    nearbyLabel_->setFrame(r);
    r = arrowImageView_->frame();
    r.origin.x = nearbyLabel_->frame().maxX() + 8;
    arrowImageView_->setFrame(r);
    r = detailLabel_->frame();
    r.size.width = std::min(plat::text::measure(detailText, detailLabel_->font()).width, kMaxDetailWidth);
    detailLabel_->setFrame(r);
    // Frames are set before texts. The detail label gets the optional as it came in, and the place
    // label gets the padded string.
    detailLabel_->setText(detail);
    locationLabel_->setText(place);

    // The detail line starts at x 12, so adding 24 leaves a 12 margin on its right. A 280 detail
    // gives 304, which beats 194 + 12 = 206 from the row above.
    const float width = std::max(arrowImageView_->frame().maxX() + 12, detailLabel_->frame().size.width + 24);
    // The height depends only on whether the detail has text; a place alone uses the small images
    // at 50.
    if (hasText(detail))
        setSizeAndHalves(width, 62, "img_pp_left", "img_pp_right");
    else
        setSizeAndHalves(width, 50, "img_pp_left_small", "img_pp_right_small");
}

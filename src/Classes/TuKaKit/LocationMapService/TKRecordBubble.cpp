/*
 * Builds a bubble from two background halves, two gray prefix labels, two bold orange place labels
 * and an arrow. build runs once inside create. setFrom later sizes each place label to its text,
 * moves the arrow after the start line and widens the bubble and both halves to fit. setFrom uses
 * the members that build made, so the view has to come from create.
 */
#include "Classes/TuKaKit/LocationMapService/TKRecordBubble.h"

#include <algorithm>

#include "Classes/TuKaKit/LocationMapService/TKBubbleBaseView.h"
#include "platform/ui/TextMeasure.h"

std::shared_ptr<TKRecordBubble> TKRecordBubble::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKRecordBubble>(Passkey{}, frame);
    view->build();
    return view;
}

TKRecordBubble::TKRecordBubble(Passkey, const plat::Rect& frame) : plat::ImageView(Key{}, frame) {}

void TKRecordBubble::build() {
    const float height = bounds().size.height;
    // The halves start zero wide; setFrom gives them their widths.
    leftBg_ = plat::ImageView::create({0, 0, 0, height});
    leftBg_->setImage(TKBubbleBaseView::bubbleHalf("img_record_left"));
    rightBG_ = plat::ImageView::create({0, 0, 0, height});
    rightBG_->setImage(TKBubbleBaseView::bubbleHalf("img_record_right"));
    addSubview(leftBg_);
    addSubview(rightBG_);

    auto small = [this](const plat::Rect& frame, const char* text) {
        auto label = plat::Label::create(frame);
        label->setFont(plat::Font::system(15));
        label->setTextColor(plat::Color::gray());
        label->setBackgroundColor(plat::Color::clear());
        label->setText(text);
        addSubview(label);
    };
    small({13, 11, 15, 15}, "从");
    small({13, 31, 15, 15}, "到");

    auto place = [this](const plat::Rect& frame) {
        auto label = plat::Label::create(frame);
        label->setFont(plat::Font::boldSystem(15));
        label->setTextColor(plat::Color::rgb(247, 97, 10));
        label->setLineBreakMode(plat::LineBreakMode::TruncateTail);
        label->setBackgroundColor(plat::Color::clear());
        addSubview(label);
        return label;
    };
    // The 1000-wide frames are placeholders; setFrom narrows each one to its measured text.
    fromLabel_ = place({32, 11, 1000, 16});
    toLabel_ = place({32, 31, 1000, 16});

    arrowImageView_ = plat::ImageView::create({0, 13, 8, 13});
    arrowImageView_->setImage(plat::Image::named("bubble_arrow"));
    addSubview(arrowImageView_);
}

void TKRecordBubble::setFrom(const std::optional<std::string>& from, const std::optional<std::string>& to) {
    // An absent start still shows " 附近".
    const std::string fromText = from.value_or("") + " 附近";
    fromLabel_->setText(fromText);
    toLabel_->setText(to);

    plat::Rect r = fromLabel_->frame();
    // The start text is measured with tail truncation inside kMaxFromWidth x 15 and clamped again,
    // so a long start stops at 260 and the label cuts its tail.
    r.size.width = std::min(plat::text::measure(fromText, fromLabel_->font(), {kMaxFromWidth, 15},
                                                plat::LineBreakMode::TruncateTail)
                                .width,
                            kMaxFromWidth);
    fromLabel_->setFrame(r);
    r = toLabel_->frame();
    // The destination is measured without a bound, using a fresh bold 15 font, and then clamped to
    // kMaxToWidth.
    r.size.width = std::min(plat::text::measure(to.value_or(""), plat::Font::boldSystem(15)).width, kMaxToWidth);
    toLabel_->setFrame(r);
    r = arrowImageView_->frame();
    r.origin.x = fromLabel_->frame().maxX() + 8;
    arrowImageView_->setFrame(r);

    // The width is whichever line ends further right, plus a 12 margin. Example: a start label
    // ending at 200 puts the arrow at 208 to 216, and a destination ending at 180 gives 216 + 12 =
    // 228.
    const float width = std::max(arrowImageView_->frame().maxX(), toLabel_->frame().maxX()) + 12;
    const plat::Rect f = frame();
    // Only the size changes, so the bubble grows to the right from its left edge.
    setFrame({f.origin.x, f.origin.y, width, f.size.height});
    const float height = bounds().size.height;
    // Each half takes half the width, and the two meet in the middle.
    leftBg_->setFrame({0, 0, width / 2, height});
    rightBG_->setFrame({width / 2, 0, width / 2, height});
}

/*
 * Builds the bubble base. create constructs the view, then lays down the two stretchable
 * background halves. Labels come from createLabelWithColor and are left for subclasses to make and
 * add.
 */
#include "Classes/TuKaKit/LocationMapService/TKBubbleBaseView.h"

std::shared_ptr<TKBubbleBaseView> TKBubbleBaseView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKBubbleBaseView>(Passkey{}, frame);
    // The background is built before the view is returned, so every bubble made here starts with
    // both halves.
    view->buildBackground();
    return view;
}

TKBubbleBaseView::TKBubbleBaseView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}

plat::Color TKBubbleBaseView::orange() { return plat::Color::rgb(0xFF, 0x7F, 0x01); }
plat::Color TKBubbleBaseView::grey() { return plat::Color::fromFloats(0.4f, 0.4f, 0.4f); }

plat::ImagePtr TKBubbleBaseView::bubbleHalf(const std::string& name) {
    auto image = plat::Image::named(name);
    // The insets keep 10 points on the left and 12 on the right unstretched. A missing image
    // yields nullptr, so that half shows no image.
    return image ? image->resizable(plat::EdgeInsets{0, 10, 0, 12}, plat::ImageResizingMode::Stretch) : nullptr;
}

void TKBubbleBaseView::placeHalves(plat::View& bubble, plat::View& left, plat::View& right) {
    const plat::Size size = bubble.bounds().size;
    // Example: a 120×40 bubble gives a left half of 0,0,60,40 and a right half of 60,0,60,40. Here
    // the halves are placed once, from the bounds at build time.
    left.setFrame({0, 0, size.width / 2, size.height});
    right.setFrame({size.width / 2, 0, size.width / 2, size.height});
}

void TKBubbleBaseView::buildBackground() {
    leftBg_ = plat::ImageView::create();
    leftBg_->setImage(bubbleHalf("img_pp_left_small"));
    rightBg_ = plat::ImageView::create();
    rightBg_->setImage(bubbleHalf("img_pp_right_small"));
    placeHalves(*this, *leftBg_, *rightBg_);
    addSubview(leftBg_);
    addSubview(rightBg_);
    setClipsToBounds(true);
}

std::shared_ptr<plat::Label> TKBubbleBaseView::createLabelWithColor(plat::Color color, const plat::Rect& frame,
                                                                    int fontSize) {
    auto label = plat::Label::create(frame);
    label->setTextAlignment(plat::TextAlignment::Center);
    label->setFont(plat::Font::system(static_cast<float>(fontSize)));
    label->setTextColor(color);
    label->setBackgroundColor(plat::Color::clear());
    return label;
}

/*
 * Makes one button-based view per star, or per tenth of a star. Its tag is its position, its frame
 * is built from its image, and hits on it are handed to the parent control. In fractional mode
 * each view shows only its own tenth of the picture.
 */
#include "Classes/TuKaKit/CommonView/DLStarView.h"

std::shared_ptr<DLStarView> DLStarView::create(plat::ImagePtr star, plat::ImagePtr highlightedStar, int position,
                                               bool allowFractions) {
    auto v = std::make_shared<DLStarView>(Passkey{});
    v->setTag(position);
    if (allowFractions) {
        star = v->croppedImage(star);
        highlightedStar = v->croppedImage(highlightedStar);
    }
    if (star) {
        plat::Size s = star->size();
        // Views are placed left to right by position and are 10 points taller than the image; the
        // bottom inset keeps the image in the upper part.
        v->setFrame({position * s.width, 0, s.width, s.height + 10});
    } else {
        v->setFrame({0, 0, 0, 10});
    }
    v->setStarImage(star, highlightedStar);
    v->setImageEdgeInsets({0, 0, 10, 0});
    v->setBackgroundColor(std::nullopt);
    v->accessibilityLabel_ = position == 0 ? "1 star" : std::to_string(position + 1) + " stars";
    return v;
}

plat::ImagePtr DLStarView::croppedImage(const plat::ImagePtr& image) const {
    if (!image) return nullptr;
    // The tag modulo ten picks the slice: tag 46 takes the seventh tenth. Crop units are pixels,
    // so a 30-point image at scale 2 gives a 6-pixel slice starting at x 36.
    int k = (tag() + 10) % 10;
    float w = image->size().width, s = image->scale();
    return image->cropped({w / 10 * s * k, 0, w / 10 * s, image->size().height * s});
}

std::shared_ptr<plat::View> DLStarView::hitTest(plat::Point point, const plat::Event* event) {
    // Returning the parent means the control, not the star, receives the touch.
    if (!plat::Button::hitTest(point, event)) return nullptr;
    return superview();
}

void DLStarView::centerIn(const plat::Rect& rect, int count) {
    plat::Rect f = frame();
    // In a 200-wide rect, five 30-wide views start at x 25, and tag 2 sits at 85.
    f.origin.x = (rect.width() - count * f.width()) / 2 + tag() * f.width();
    f.origin.y = (rect.height() - f.height()) / 2;
    setFrame(f);
}

void DLStarView::setStarImage(plat::ImagePtr star, plat::ImagePtr highlightedStar) {
    setImage(star, plat::control::Normal);
    setImage(highlightedStar, plat::control::Selected);
    setImage(highlightedStar, plat::control::Highlighted);
}

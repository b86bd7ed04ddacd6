/*
 * Produces stretchable images whose caps are insets in points, with a version switch between the
 * newer inset API and the older cap API.
 */
#include "Classes/TuKaKit/CommonView/StretchImage.h"

#include "platform/foundation/Device.h"

plat::ImagePtr stretchableImageWithCenter(const plat::ImagePtr& image) {
    if (!image) return nullptr;
    // For a 20 x 30 image, v = 14 and h = 9, leaving a centre 2 wide and 2 high to stretch.
    const float v = image->size().height / 2 - 1, h = image->size().width / 2 - 1;
    return stretchableImageWithEdgeInsets(image, {v, h, v, h});
}

plat::ImagePtr stretchableImageWithEdgeInsets(const plat::ImagePtr& image, plat::EdgeInsets insets) {
    if (!image) return nullptr;
    return image->resizable(insets, plat::ImageResizingMode::Stretch);
}

plat::ImagePtr safeStretchableImageWithLeftCapWidth(const plat::ImagePtr& image, int leftCapWidth,
                                                    int topCapHeight) {
    if (!image) return nullptr;
    // From 5.0 the caps are mirrored into full insets (top, left, top, left).
    if (plat::Device::current().systemVersionNumber() >= 5.0) {
        const auto left = static_cast<float>(leftCapWidth), top = static_cast<float>(topCapHeight);
        return image->resizable({top, left, top, left}, plat::ImageResizingMode::Stretch);
    }
    // Before 5.0 the older left-cap and top-cap call is used.
    return image->stretchable(leftCapWidth, topCapHeight);
}

/*
 * Free functions that draw one or two images into a new canvas at one pixel per point and return
 * the result.
 */
#include "Classes/TuKaKit/CommonView/Extands.h"

#include <cmath>

#include "platform/render/ImageContext.h"

plat::ImagePtr imageRotatedByRadians(const plat::ImagePtr& image, float radians) {
    if (!image) return nullptr;
    // Through degrees and back, in float, as the angle is used.
    float degrees = radians * 180.0f / static_cast<float>(M_PI);
    float angle = degrees * static_cast<float>(M_PI) / 180.0f;
    plat::Size size = image->size();
    // The canvas is sized to the rotated bounding box: a 100 by 50 image turned a quarter turn
    // needs about 50 by 100.
    plat::Rect box = plat::AffineTransform::rotation(angle).applyToRect({0, 0, size.width, size.height});
    auto canvas = plat::ImageContext::create(box.size, false, 1.0f);
    if (!canvas) return nullptr;
    auto& g = canvas->context();
    // The rotation is about the canvas centre, and the image is drawn centred on it.
    g.translate(canvas->size().width / 2, canvas->size().height / 2);
    g.concat(plat::AffineTransform::rotation(angle));
    g.drawImage(*image, {-size.width / 2, -size.height / 2, size.width, size.height});
    return canvas->image();
}

plat::ImagePtr addImage(const plat::ImagePtr& image, const plat::ImagePtr& other) {
    if (!image || !other) return nullptr;
    // The width is the sum of both widths but the height is the other image's alone, so a taller
    // first image does not fully fit.
    auto canvas = plat::ImageContext::create({image->size().width + other->size().width, other->size().height}, false, 1.0f);
    if (!canvas) return nullptr;
    canvas->context().drawImage(*other, {0, 0, other->size().width, other->size().height});
    canvas->context().drawImage(*image, {other->size().width, 0, image->size().width, image->size().height});
    return canvas->image();
}

plat::ImagePtr resizeImage(const plat::ImagePtr& image, const plat::ImagePtr&, plat::Size size) {
    if (!image) return nullptr;
    auto canvas = plat::ImageContext::create(size, false, 1.0f);
    if (!canvas) return nullptr;
    // The image is stretched to the size; its aspect ratio is not kept.
    canvas->context().drawImage(*image, {0, 0, size.width, size.height});
    return canvas->image();
}

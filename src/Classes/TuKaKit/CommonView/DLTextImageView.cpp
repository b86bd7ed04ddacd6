/*
 * Creates a guide sprite at the origin, sized to its image, or zero-sized when the image is null.
 */
#include "Classes/TuKaKit/CommonView/DLTextImageView.h"

std::shared_ptr<DLTextImageView> DLTextImageView::create(plat::ImagePtr image) {
    plat::Rect frame;
    if (image) frame.size = image->size();
    auto v = std::make_shared<DLTextImageView>(Passkey{}, frame);
    v->setImage(std::move(image));
    return v;
}

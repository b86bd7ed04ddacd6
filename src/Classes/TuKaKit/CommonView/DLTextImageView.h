#pragma once
// One sprite of the first-launch guide.
#include <memory>

#include "platform/ui/ImageView.h"

class DLTextImageView : public plat::ImageView {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Sized to the image (empty without one).
    static std::shared_ptr<DLTextImageView> create(plat::ImagePtr image);
    DLTextImageView(Passkey, const plat::Rect& frame) : plat::ImageView(Key{}, frame) {}
    const char* className() const override { return "DLTextImageView"; }
};

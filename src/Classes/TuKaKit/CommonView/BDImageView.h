#pragma once
// An image view that shows a Gaussian-blurred copy of an image and fades it in (the recording
// overlay's background over the map snapshot). Touches reach subviews that stick out of it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "orvan-framework/Library/OVError.h"
#include "platform/ui/ImageView.h"

class BDImageView : public plat::ImageView {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kErrorDomain = "BDImageView";
    using Completion = std::function<void(const std::optional<OVError>& error)>;

    static std::shared_ptr<BDImageView> create(const plat::Rect& frame);
    BDImageView(Passkey, const plat::Rect& frame) : plat::ImageView(Key{}, frame) {}
    const char* className() const override { return "BDImageView"; }

    // Blurs the image (radius in the image's points; its edges extended, so the border does not
    // fade), shows it at alpha 0 and fades it in over 0.3 s. The completion (may be empty) runs
    // at once, once the fade has started. Main thread. A null image only reports the error. An
    // image handed over as the only reference to it is blurred in its own pixels.
    void setImageToBlur(plat::ImagePtr image, float blurRadius, const Completion& completionBlock);
    static OVError errorForNotExistingFilterWithName(const std::string& name);

    std::shared_ptr<plat::View> hitTest(plat::Point point, const plat::Event* event) override;
};

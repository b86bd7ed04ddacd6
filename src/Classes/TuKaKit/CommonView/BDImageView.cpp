#include "Classes/TuKaKit/CommonView/BDImageView.h"

#include <utility>

#include "Classes/TuKaKit/CommonView/HitTest.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<BDImageView> BDImageView::create(const plat::Rect& frame) {
    return std::make_shared<BDImageView>(Passkey{}, frame);
}

OVError BDImageView::errorForNotExistingFilterWithName(const std::string& name) {
    return OVError{kErrorDomain, 0, "The CIFilter named " + name + " doesn't exist"};
}

void BDImageView::setImageToBlur(plat::ImagePtr image, float blurRadius, const Completion& completionBlock) {
    // The platform's blur extends the edges and keeps the input's extent; only a missing input
    // can make it fail, reported as the first stage would.
    plat::ImagePtr blurred = plat::Image::blurredInPlace(std::move(image), blurRadius);
    if (!blurred) {
        if (completionBlock) completionBlock(errorForNotExistingFilterWithName("CIAffineClamp"));
        return;
    }
    setAlpha(0);
    setImage(std::move(blurred));
    const std::weak_ptr<plat::View> weak = weak_from_this();
    plat::ViewAnimation::animate(0.3, plat::weakCall(weak, [](auto& self) { self.setAlpha(1.0f); }));
    if (completionBlock) completionBlock(std::nullopt);
}

std::shared_ptr<plat::View> BDImageView::hitTest(plat::Point point, const plat::Event* event) {
    if (!isUserInteractionEnabled() || isHidden()) return nullptr;
    const bool inside = pointInside(point, event);
    if (!inside && clipsToBounds()) return nullptr;
    const auto children = subviews();  // a copy: the list may change under a hit test
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const plat::Point inSub = (*it)->convertPointFrom(point, this);
        if (auto hit = overlapHitTest(**it, inSub, event)) return hit;
    }
    return inside ? shared_from_this() : nullptr;
}

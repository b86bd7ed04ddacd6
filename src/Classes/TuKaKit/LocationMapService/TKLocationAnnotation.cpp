/*
 * Builds the pin views for the passenger and the taxis; the private passkey means only create can
 * construct them, so each one is owned by a shared_ptr. The overridden hit test looks through the
 * subviews even when the point lies outside the pin, so a bubble placed beyond the bounds still
 * gets its taps.
 */
#include "Classes/TuKaKit/LocationMapService/TKLocationAnnotation.h"

#include <vector>

std::shared_ptr<TKLocationAnnotation> TKLocationAnnotation::create(plat::AnnotationPtr annotation,
                                                                   std::string reuseIdentifier) {
    return std::make_shared<TKLocationAnnotation>(Passkey{}, std::move(annotation), std::move(reuseIdentifier));
}

TKLocationAnnotation::TKLocationAnnotation(Passkey, plat::AnnotationPtr annotation, std::string reuseIdentifier)
    : plat::PinAnnotationView(Key{}, std::move(annotation), std::move(reuseIdentifier)) {}

std::shared_ptr<plat::View> TKLocationAnnotation::hitTest(plat::Point point, const plat::Event* event) {
    // A hidden view, a view with interaction off or a fully transparent view takes no touches, and
    // neither do its subviews.
    if (!isUserInteractionEnabled() || isHidden() || alpha() == 0) return nullptr;
    std::shared_ptr<plat::View> candidate;
    if (pointInside(point, event))
        candidate = shared_from_this();
    else if (clipsToBounds())
        return nullptr;
    // A copy: a hit test must not be disturbed by a subview list changing under it.
    const std::vector<plat::ViewPtr> subviews = this->subviews();
    // Subviews are checked from last to first, so the frontmost one wins. The pin itself is the
    // answer only when no subview claims the point.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (auto hit = (*it)->hitTest((*it)->convertPointFrom(point, this), event)) return hit;
    return candidate;
}

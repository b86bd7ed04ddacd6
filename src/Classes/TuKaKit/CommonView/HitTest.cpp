#include "Classes/TuKaKit/CommonView/HitTest.h"

std::shared_ptr<plat::View> overlapHitTest(plat::View& view, plat::Point point, const plat::Event* event) {
    if (!view.isUserInteractionEnabled() || view.isHidden()) return nullptr;
    std::shared_ptr<plat::View> fallback;
    if (view.pointInside(point, event))
        fallback = view.shared_from_this();
    else if (view.clipsToBounds())
        return nullptr;
    // A copy: a hit test must not be disturbed by a subview list changing under it.
    const auto subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const plat::Point inSub = (*it)->convertPointFrom(point, &view);
        if (auto hit = overlapHitTest(**it, inSub, event)) return hit;
    }
    return fallback;
}

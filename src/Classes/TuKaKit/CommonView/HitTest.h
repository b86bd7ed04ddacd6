#pragma once
// A hit test that also reaches subviews drawn outside their parent's bounds, as long as the
// parent does not clip: the front-most subview that takes the point wins, then the view itself.
#include <memory>

#include "platform/ui/View.h"

// point is in view's coordinates; null when neither the view nor a subview takes it.
std::shared_ptr<plat::View> overlapHitTest(plat::View& view, plat::Point point, const plat::Event* event);

#pragma once
// A settable background image for any navigation bar, remembered with the bar so that it can
// come back when the bar lost it, plus the common bar shadow.
#include <cstddef>

#include "platform/ui/NavigationBar.h"

namespace SimUINavigationBarCategory {
// Tag of the background image view used where the bar has no image of its own.
constexpr int kBackgroundTag = 100100;
}  // namespace SimUINavigationBarCategory

plat::ImagePtr backgroundImage(const plat::NavigationBar& bar);
// Sets the bar's background (black tint for every bar), remembers it, and adds the shadow
// (and, from system 7.0, an empty shadow image: no hairline).
void setBackgroundImage(plat::NavigationBar& bar, plat::ImagePtr image);
// Inserts as a view does, keeping the background view at the back.
void insertSubview(plat::NavigationBar& bar, const plat::ViewPtr& view, std::size_t index);
// Before the bar draws: a bar that lost its background gets the remembered one back.
void drawRect(plat::NavigationBar& bar);
// The image remembered for the bar (null when none).
plat::ImagePtr rememberedBackgroundImage(const plat::NavigationBar& bar);

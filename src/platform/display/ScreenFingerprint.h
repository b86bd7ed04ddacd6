#pragma once
// A cheap summary of what renderScreen would draw: every visible window's views (geometry,
// appearance, text, images, control states, the map's camera), the status bar, alerts and
// action sheets. The window draws a new frame only when it differs from the last one drawn,
// so a screen that does not change costs a walk of its views, never a rendering.
#include <cstdint>

namespace plat::display {

std::uint64_t screenFingerprint();

}  // namespace plat::display

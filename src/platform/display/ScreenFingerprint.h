#pragma once
// A cheap summary of what renderScreen would draw: every visible window's views (geometry,
// appearance, text, images, control states, the map's camera), the status bar, alerts and
// action sheets, taken over every view at once. The window itself uses ScreenChangeCheck,
// which looks at the views only after a change and tells where it is.
#include <cstdint>

namespace plat {
class Fingerprint;
}

namespace plat::display {

std::uint64_t screenFingerprint();
// The alerts, action sheets and outside prompts on screen, with what they show.
void addPopUps(Fingerprint& h);

}  // namespace plat::display

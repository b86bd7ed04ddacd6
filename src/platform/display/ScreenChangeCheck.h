#pragma once
// Tells the window what to draw again: nothing, the screen area where views changed in place,
// or the whole screen. It looks at the views only when a setter counted a change since the last
// look (ScreenChanges.h) or the status bar's minute turned, so a screen at rest costs a few
// comparisons a wake. A view whose own look changed in place (text, colours, image, state)
// marks the area of its subtree; a view that moved, appeared, vanished or was re-ordered, a
// window, the status bar's style and the pop-ups mark the whole screen. The status bar's text
// takes its colour from the whole strip under it, so an area that touches the strip takes all
// of it.
#include <cstdint>
#include <optional>

#include "platform/ui/Geometry.h"

namespace plat::display {

class ScreenChangeCheck {
public:
    struct Result {
        bool changed = false;
        std::optional<Rect> area;  // points; none: the whole screen
    };

    // What differs from the frame last drawn; the caller draws it (the check takes the screen
    // as it is now for the frame drawn).
    Result check();
    // The next check answers the whole screen (nothing drawn yet, or the frame was lost).
    void forget() { drawn_ = false; }

private:
    bool drawn_ = false;
    std::uint64_t changes_ = 0;   // the setters' count at the last look
    std::uint64_t top_ = 0;       // windows, status bar and pop-ups
    std::uint64_t structure_ = 0; // every shown view, its place and area
    std::int64_t minute_ = 0;     // the status bar's minute, local time
    double minuteFrom_ = 0, minuteUntil_ = 0;  // wall seconds in which minute_ holds
};

}  // namespace plat::display

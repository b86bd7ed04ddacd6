#pragma once
// The pictures the generator knows how to draw, by name. A drawing gets the context scaled to
// points and the picture's size in points from the manifest.
#include <cairo.h>

#include <functional>
#include <map>
#include <string>

namespace art {

using Drawing = std::function<void(cairo_t*, double w, double h)>;
using Drawings = std::map<std::string, Drawing>;

void addIcons(Drawings& d);     // icons from the icon font, markers, stars, level meters
void addShapes(Drawings& d);    // buttons, bars, bubbles, panels, lines
void addGuide(Drawings& d);     // first-launch guide rows and sprites, what's-new pages, logos

inline Drawings allDrawings() {
    Drawings d;
    addIcons(d);
    addShapes(d);
    addGuide(d);
    return d;
}

}  // namespace art

#pragma once
// Draws view trees with Cairo and Pango: one view (a snapshot) or the whole screen, the
// visible windows in their order. Layout runs first; layer animations show their final value.
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace plat {

class ActionSheet;
class AlertView;
class OutsidePrompt;
class View;

namespace render {

// The view and its subviews in the view's own bounds, at the scale (0: the device's).
PixelBuffer renderView(View& view, float scale = 0);
// The same into a buffer the caller keeps (its memory reused when it has the size already).
void renderView(PixelBuffer& into, View& view, float scale = 0);
// Drawn into one of the kept buffers (keptPixels), which the image hands back when released.
ImagePtr snapshot(View& view, float scale = 0);
bool writeViewPng(View& view, const std::string& path, float scale = 0);

// The screen as a person would see it: every visible window in level order (an input view in
// the keyboard's place among them), the status bar while it is shown, then action sheets,
// alerts and outside prompts.
PixelBuffer renderScreen(float scale = 0);
// The same into a buffer kept between frames: its memory is reused, so a window that redraws
// allocates nothing per frame (a fresh 2.9-MB buffer a frame can cost a page fault per 4 KB).
void renderScreen(PixelBuffer& into, float scale = 0);
// The same straight into pixels the caller owns (a window system's frame): 32-bit pixels, rows
// `stride` bytes apart. False, drawing nothing, when width x height is not the screen's size at
// the scale.
bool renderScreen(std::uint32_t* pixels, int width, int height, int stride, float scale);

// Whole pixels (x, y, width, height) that cover an area of the screen given in points.
struct PixelArea {
    int x = 0, y = 0, width = 0, height = 0;
};
PixelArea screenPixelArea(const Rect& area, int width, int height, float scale);
// Draws only the pixels of `area` (points) again, leaving the others as they are: within it
// the pixels come out as a whole redraw would make them. Views wholly outside it are skipped.
bool renderScreenArea(std::uint32_t* pixels, int width, int height, int stride, float scale, const Rect& area);
bool writeScreenPng(const std::string& path, float scale = 0);

bool writePng(const PixelBuffer& pixels, const std::string& path);

// Where an alert's buttons stand on the screen (points), by index, as renderScreen draws them.
std::vector<Rect> alertButtonFrames(const AlertView& alert);
// Where an outside prompt's choices are drawn on the screen, by choice index.
std::vector<Rect> promptButtonFrames(const OutsidePrompt& prompt);
// Where an action sheet's buttons are drawn on the screen, by button index.
std::vector<Rect> actionSheetButtonFrames(const ActionSheet& sheet);

}  // namespace render
}  // namespace plat

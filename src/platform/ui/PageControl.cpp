/*
 * Draws a centred row of round dots and moves one page per tap. Each setter first notes a screen
 * change, then stores a bounded value and asks for a redraw. Both page setters keep the current
 * page within 0 to pages minus one, or 0 when there are no pages. `sizeForNumberOfPages` gives the
 * row width that `draw` centres within the bounds.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/ui/Fingerprint.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {

std::shared_ptr<PageControl> PageControl::create(const Rect& frame) {
    return std::make_shared<PageControl>(Key{}, frame);
}

PageControl::PageControl(Key, const Rect& frame) : Control(Key{}, frame) {}

void PageControl::setNumberOfPages(int n) {
    noteScreenChange();
    pages_ = std::max(0, n);
    // Shrinking the count pulls the current page back: current 4 with pages set to 3 becomes 2,
    // and with pages set to 0 becomes 0.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    noteScreenChange();
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool h) {
    noteScreenChange();
    hidesForSinglePage_ = h;
    setNeedsDisplay();
}

void PageControl::setIndicatorDiameter(float d) {
    noteScreenChange();
    diameter_ = std::max(0.0f, d);
    setNeedsDisplay();
}

void PageControl::setIndicatorMargin(float m) {
    noteScreenChange();
    margin_ = std::max(0.0f, m);
    setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(Color c) {
    noteScreenChange();
    tint_ = c;
    setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(Color c) {
    noteScreenChange();
    currentTint_ = c;
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int n) const {
    n = std::max(0, n);
    // With the defaults (diameter 7, margin 9), three pages give a width of 3×7 + 2×9 = 39 and a
    // height of max(7, 37) = 37.
    return {n * diameter_ + std::max(0, n - 1) * margin_, std::max(diameter_, 37.0f)};
}

void PageControl::endTracking(const Touch* touch, const Event* event) {
    // A single page cannot move, and a touch that ends outside the control changes nothing.
    if (!touch || pages_ < 2) return;
    Point p = touch->locationInView(this);
    if (!pointInside(p, event)) return;
    // A tap left of the middle goes back; at the first or last page the tap changes nothing and no
    // action is sent.
    int next = current_ + (p.x < bounds().midX() ? -1 : 1);
    if (next < 0 || next >= pages_) return;
    current_ = next;
    setNeedsDisplay();
    sendActionsForControlEvents(control::ValueChanged, event);
}

void PageControl::draw(GraphicsContext& ctx, const Rect&) {
    // Zero pages draw nothing, and a single page draws nothing when `hidesForSinglePage` is set.
    if (pages_ == 0 || (pages_ == 1 && hidesForSinglePage_)) return;
    Rect b = bounds();
    Size s = sizeForNumberOfPages(pages_);
    // For bounds 100 wide and a row 39 wide, the first dot starts 30.5 from the left edge.
    float x = b.x() + (b.width() - s.width) / 2;
    float y = b.y() + (b.height() - diameter_) / 2;
    for (int i = 0; i < pages_; ++i) {
        // A corner radius of half the diameter makes each dot a circle.
        ctx.fillRoundedRect({x, y, diameter_, diameter_}, diameter_ / 2, i == current_ ? currentTint_ : tint_);
        x += diameter_ + margin_;
    }
}

// Only the current page and the count are added beyond `Control`'s; colours and sizes are left
// out.
void PageControl::addToFingerprint(Fingerprint& f) const {
    Control::addToFingerprint(f);
    f.add(current_);
    f.add(pages_);
}

}  // namespace plat

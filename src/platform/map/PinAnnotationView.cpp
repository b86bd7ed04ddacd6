/*
 * Draws the default annotation pin: when the view has an image it draws as a plain AnnotationView,
 * otherwise as a coloured round head with a tail narrowing to a tip at the bottom of its kPinSize
 * bounds. A white ring and a brighter centre dot mark the selected state.
 */
#include "platform/map/PinAnnotationView.h"

#include <cairo.h>

#include <cmath>

#include "platform/ui/GraphicsContext.h"

namespace plat {

std::shared_ptr<PinAnnotationView> PinAnnotationView::create(AnnotationPtr annotation, std::string reuseIdentifier) {
    return std::make_shared<PinAnnotationView>(Key{}, std::move(annotation), std::move(reuseIdentifier));
}

PinAnnotationView::PinAnnotationView(Key, AnnotationPtr annotation, std::string reuseIdentifier)
    : AnnotationView(Key{}, std::move(annotation), std::move(reuseIdentifier)) {
    // The bounds are fixed to kPinSize here, and draw derives every measure from them.
    setBounds({0, 0, kPinSize.width, kPinSize.height});
}

void PinAnnotationView::setPinColor(PinColor color) {
    pinColor_ = color;
    setNeedsDisplay();
}

void PinAnnotationView::draw(GraphicsContext& context, const Rect& rect) {
    if (image()) {
        AnnotationView::draw(context, rect);
        return;
    }
    // Any colour other than green or purple draws red.
    Color fill = pinColor_ == PinColor::Green    ? Color::rgb(46, 160, 67)
                 : pinColor_ == PinColor::Purple ? Color::rgb(142, 68, 173)
                                                 : Color::rgb(226, 59, 48);
    cairo_t* cr = context.cairo();
    const double w = bounds().width(), h = bounds().height();
    // The head: a circle in the top part; the tail: two tangents down to the tip.
    const double r = w / 2 - 1, cx = w / 2, cy = r + 1, tipY = h - 1;
    // The tail lines are tangents from the tip, at angle a = asin(r / distance from centre to tip)
    // below the horizontal. For a 20x30 view, r = 9, cy = 10, tipY = 29 and a = asin(9/19), about
    // 0.49 rad. The min keeps asin in its domain when the tip lies inside the circle.
    const double a = std::asin(std::min(1.0, r / (tipY - cy)));
    cairo_save(cr);
    // The ring is stroked before the body, so the body covers its inner half.
    if (isSelected()) {
        cairo_arc(cr, cx, cy, r + 0.5, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    // With y pointing down, the arc runs from the left tangent point over the top to the right
    // one, then the path goes to the tip and closes.
    cairo_arc(cr, cx, cy, r, M_PI - a, 2 * M_PI + a);
    cairo_line_to(cr, cx, tipY);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, fill.red, fill.green, fill.blue, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r * 0.4, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, isSelected() ? 1.0 : 0.85);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace plat

/*
 * Projects each point of the polyline, joins the points into one cairo path and strokes it with
 * the view's colour and width, then restores cairo's state.
 */
#include "platform/map/PolylineView.h"

#include <cairo.h>

#include "platform/ui/GraphicsContext.h"

namespace plat {

std::shared_ptr<PolylineView> PolylineView::create(std::shared_ptr<Polyline> polyline) {
    return std::make_shared<PolylineView>(Passkey{}, std::move(polyline));
}

PolylineView::PolylineView(Passkey, std::shared_ptr<Polyline> polyline) : OverlayView(polyline), polyline_(std::move(polyline)) {}

void PolylineView::draw(GraphicsContext& context, const MapProjection& projection) {
    auto stroke = strokeColor();
    // Nothing is drawn for fewer than two points, a missing or clear stroke colour, or a width of
    // zero or less.
    if (!polyline_ || polyline_->pointCount() < 2 || !stroke || stroke->isClear() || lineWidth() <= 0) return;
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_new_path(cr);
    bool first = true;
    for (const auto& c : polyline_->points()) {
        Point p = projection.pointForCoordinate(c);
        // The first point starts the path, and each later point extends it with a straight
        // segment.
        if (first) cairo_move_to(cr, p.x, p.y);
        else cairo_line_to(cr, p.x, p.y);
        first = false;
    }
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, lineWidth());
    cairo_set_source_rgba(cr, stroke->red, stroke->green, stroke->blue, stroke->alpha);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace plat

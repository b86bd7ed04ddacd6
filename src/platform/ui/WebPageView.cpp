/*
 * Shows a page drawn elsewhere by PageProcess as pixels, kept with the generation of setPage they
 * were asked for. draw paints cached pixels when they match the generation, scale and visible
 * part, otherwise asks PageProcess, which may answer at once or later through a callback, and
 * keeps painting the last pixels meanwhile. A tap is matched against the link frames of the layout
 * handed in with setPage.
 */
#include "platform/ui/WebPageView.h"

#include <cairo.h>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace plat {

std::shared_ptr<WebPageView> WebPageView::create(LinkTapped onLink) {
    auto view = std::make_shared<WebPageView>(Key{}, std::move(onLink));
    view->addGestureRecognizer(TapGestureRecognizer::create(view, &WebPageView::tapped));
    return view;
}

WebPageView::WebPageView(Key, LinkTapped onLink) : View(Key{}), onLink_(std::move(onLink)) {}

// A different page drops its pixels and any wait; every call bumps the generation so pixels drawn
// before it no longer count as current. Page 0 means no page.
void WebPageView::setPage(std::uint64_t page, std::shared_ptr<const PageLayout> layout) {
    if (page != page_) {
        pixels_.reset();
        waiting_ = false;
    }
    page_ = page;
    layout_ = std::move(layout);
    ++generation_;
    if (!page_) pixels_.reset();
    setNeedsDisplay();
}

void WebPageView::paint(GraphicsContext& ctx, const PagePixels& p) const {
    cairo_t* cr = ctx.cairo();
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(p.pixels->argb.data()), CAIRO_FORMAT_ARGB32,
                                            p.pixels->width, p.pixels->height, p.pixels->width * 4);
    cairo_save(cr);
    cairo_translate(cr, p.rect.x(), p.rect.y());
    // Pixels are in device units: 200 wide at scale 2 cover 100 points.
    cairo_scale(cr, 1.0 / p.scale, 1.0 / p.scale);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
    cairo_rectangle(cr, 0, 0, p.pixels->width, p.pixels->height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

void WebPageView::draw(GraphicsContext& ctx, const Rect& rect) {
    if (!page_) return;
    // Only the part inside the clip (the scroll view's window onto the page) is asked for.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(ctx.cairo(), &x0, &y0, &x1, &y1);
    Rect visible = Rect{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                        static_cast<float>(y1 - y0)}
                       .intersection(rect)
                       .intersection(bounds());
    if (visible.isEmpty()) return;
    const float left = std::floor(visible.x()), top = std::floor(visible.y());
    visible = {left, top, std::ceil(visible.maxX()) - left, std::ceil(visible.maxY()) - top};
    double dx = 1, dy = 0;
    cairo_user_to_device_distance(ctx.cairo(), &dx, &dy);
    // Points to device pixels along x, held to 0.25 through 8: a 2x transform gives 2, a 20x one
    // 8.
    const float scale = std::max(0.25f, std::min(8.0f, static_cast<float>(std::hypot(dx, dy))));

    // Pixels of an older generation never match here but are still painted below until fresh ones
    // arrive.
    if (pixels_ && pixelsGeneration_ == generation_ && pixels_->scale == scale && pixels_->rect.contains(visible)) {
        paint(ctx, *pixels_);
        return;
    }
    // Only one request is in flight; while waiting_ is set, draw just repaints the last pixels.
    if (!waiting_) {
        std::weak_ptr<View> weak = weak_from_this();
        const std::uint64_t page = page_;
        const unsigned long generation = generation_;
        auto got = PageProcess::shared()->draw(page_, visible, scale,
                                               [weak, page, generation](std::optional<PagePixels> pixels, std::string why) {
            auto self = std::static_pointer_cast<WebPageView>(weak.lock());
            // An answer for a page no longer shown is dropped, and waiting_ is left to setPage.
            if (!self || self->page_ != page) return;
            self->waiting_ = false;
            if (!pixels) {
                // No reason: the page stays as drawn.
                if (self->onLost_ && !why.empty()) self->onLost_(why);
                return;
            }
            self->pixels_ = std::move(pixels);
            self->pixelsGeneration_ = generation;
            self->setNeedsDisplay();
        });
        // PageProcess may answer at once; then the pixels are current and no wait begins.
        if (got) {
            pixels_ = std::move(got);
            pixelsGeneration_ = generation_;
            paint(ctx, *pixels_);
            return;
        }
        waiting_ = true;
    }
    if (pixels_) paint(ctx, *pixels_);  // the last pixels until the new ones come
}

std::optional<std::string> WebPageView::linkAt(Point point) const {
    if (!layout_) return std::nullopt;
    // The innermost link comes last in document order.
    for (auto it = layout_->links.rbegin(); it != layout_->links.rend(); ++it)
        if (it->frame.contains(point)) return it->href;
    return std::nullopt;
}

void WebPageView::tapped(GestureRecognizer& recognizer) {
    if (!page_ || !onLink_) return;
    if (auto href = linkAt(recognizer.locationInView(this))) onLink_(*href);
}

}  // namespace plat

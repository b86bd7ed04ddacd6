#include "platform/ui/WebPageView.h"

#include <cairo.h>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace plat {

std::shared_ptr<WebPageView> WebPageView::create(LinkTapped onLink) {
    auto view = std::make_shared<WebPageView>(Key{}, std::move(onLink));
    view->addGestureRecognizer(TapGestureRecognizer::create(view, &WebPageView::tapped));
    return view;
}

WebPageView::WebPageView(Key, LinkTapped onLink) : View(Key{}), onLink_(std::move(onLink)) {}

void WebPageView::setPage(std::shared_ptr<WebPage> page) {
    page_ = std::move(page);
    setNeedsDisplay();
}

void WebPageView::draw(GraphicsContext& ctx, const Rect& rect) {
    if (!page_) return;
    // Only the part inside the clip (the scroll view's window onto the page) is drawn.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(ctx.cairo(), &x0, &y0, &x1, &y1);
    Rect visible = Rect{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                        static_cast<float>(y1 - y0)}
                       .intersection(rect);
    if (visible.isEmpty()) return;
    page_->draw(ctx, visible);
}

void WebPageView::tapped(GestureRecognizer& recognizer) {
    if (!page_ || !onLink_) return;
    if (auto href = page_->linkAt(recognizer.locationInView(this))) onLink_(*href);
}

}  // namespace plat

// Image operations that need drawing: rasterising placeholders.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

namespace plat {

std::shared_ptr<const PixelBuffer> Image::rasterized() const {
    const auto own = pixels();
    if (own && sourceRect_.isEmpty()) return own;
    int w = std::max(1, static_cast<int>(std::lround(size_.width * scale_)));
    int h = std::max(1, static_cast<int>(std::lround(size_.height * scale_)));
    auto px = keptPixels(w, h);
    // A kept buffer may still hold an earlier drawing's pixels, so it is cleared to transparent
    // first.
    std::fill(px->argb.begin(), px->argb.end(), 0u);
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px->argb.data()),
                                                             CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale_, scale_);
    {
        GraphicsContext ctx(cr);
        Image plain(name_, size_, scale_);
        plain.pixels_ = own;
        plain.sourceRect_ = sourceRect_;
        ctx.drawImage(plain, {0, 0, size_.width, size_.height});
    }
    cairo_destroy(cr);
    // The context is destroyed and the surface flushed before the surface goes, so all drawing has
    // reached px when it is returned.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    return px;
}

}  // namespace plat

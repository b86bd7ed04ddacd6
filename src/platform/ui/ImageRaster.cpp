// Image operations that need drawing: rasterising placeholders.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

namespace plat {

std::shared_ptr<const PixelBuffer> Image::rasterized() const {
    if (pixels_ && sourceRect_.isEmpty()) return pixels_;
    int w = std::max(1, static_cast<int>(std::lround(size_.width * scale_)));
    int h = std::max(1, static_cast<int>(std::lround(size_.height * scale_)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale_, scale_);
    GraphicsContext ctx(cr);
    Image plain(name_, size_, scale_);
    plain.pixels_ = pixels_;
    plain.sourceRect_ = sourceRect_;
    ctx.drawImage(plain, {0, 0, size_.width, size_.height});
    cairo_destroy(cr);
    cairo_surface_flush(s);
    auto px = std::make_shared<PixelBuffer>();
    px->width = w;
    px->height = h;
    px->argb.resize(static_cast<size_t>(w) * h);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride), w,
                    px->argb.begin() + static_cast<long>(y) * w);
    cairo_surface_destroy(s);
    return px;
}

}  // namespace plat

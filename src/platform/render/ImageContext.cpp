/*
 * Creates a cairo ARGB32 image surface sized in device pixels from a size in points and a scale,
 * and scales its cairo context so that drawing through the wrapped GraphicsContext is in points.
 * image() copies the surface's rows into a packed pixel buffer to make an Image. The context and
 * the surface are created together and destroyed together, the context first.
 */
#include "platform/render/ImageContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Device.h"

namespace plat {

std::unique_ptr<ImageContext> ImageContext::create(Size size, bool opaque, float scale) {
    // A non-positive scale falls back to the device's. The checks after it reject zero, negative,
    // NaN and infinite sizes before any pixel arithmetic.
    if (scale <= 0) scale = static_cast<float>(Device::current().scale());
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height))
        return nullptr;
    // Sizes a hair above a whole pixel (from float trigonometry) do not add a pixel.
    auto pixels = [&](float points) { return static_cast<int>(std::ceil(points * scale - 1e-3f)); };
    // Example: 100.0004 points at scale 2 is 200.0008, less 0.001 is 199.9998, which rounds up to
    // 200 pixels and not 201.
    int w = pixels(size.width), h = pixels(size.height);
    constexpr int kMaxSide = 16384;
    // Sizes that round to no pixel, or to more than 16384 on a side, give no context.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    // The white fill covers the whole surface. Without opaque, a new surface stays fully
    // transparent.
    if (opaque) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    // The scaling comes after the fill, so all later drawing is in points.
    cairo_scale(cr, scale, scale);
    return std::make_unique<ImageContext>(Passkey{}, surface, cr, size, scale);
}

ImageContext::ImageContext(Passkey, cairo_surface_t* surface, cairo_t* cr, Size size, float scale)
    : surface_(surface), cr_(cr), context_(cr), size_(size), scale_(scale) {}

ImageContext::~ImageContext() {
    // The context refers to the surface, so it is destroyed first.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

ImagePtr ImageContext::image() const {
    // Flushing makes pending drawing visible in the raw data before it is read.
    cairo_surface_flush(surface_);
    PixelBuffer px;
    px.width = cairo_image_surface_get_width(surface_);
    px.height = cairo_image_surface_get_height(surface_);
    px.argb.resize(static_cast<size_t>(px.width) * px.height);
    int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    // Rows are copied one at a time because cairo's stride may be longer than width × 4 bytes,
    // while the buffer is packed.
    for (int y = 0; y < px.height; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride), px.width,
                    px.argb.begin() + static_cast<long>(y) * px.width);
    return Image::fromPixels(std::move(px), scale_);
}

}  // namespace plat

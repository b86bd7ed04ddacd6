// Image operations that need drawing: rasterising placeholders and blurring.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

namespace plat {
namespace {

// One pass of a box blur of radius r along rows (horizontal) or columns, edges clamped.
void boxPass(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out, int w, int h, int r,
             bool horizontal) {
    int n = horizontal ? w : h, lines = horizontal ? h : w;
    float norm = 1.0f / static_cast<float>(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> std::uint32_t {
            i = std::clamp(i, 0, n - 1);
            return horizontal ? in[static_cast<size_t>(line) * w + i] : in[static_cast<size_t>(i) * w + line];
        };
        float sum[4] = {0, 0, 0, 0};
        for (int i = -r; i <= r; ++i) {
            std::uint32_t p = at(i);
            for (int c = 0; c < 4; ++c) sum[c] += static_cast<float>((p >> (8 * c)) & 0xff);
        }
        for (int i = 0; i < n; ++i) {
            std::uint32_t v = 0;
            for (int c = 0; c < 4; ++c)
                v |= static_cast<std::uint32_t>(std::clamp(std::lround(sum[c] * norm), 0L, 255L)) << (8 * c);
            if (horizontal)
                out[static_cast<size_t>(line) * w + i] = v;
            else
                out[static_cast<size_t>(i) * w + line] = v;
            std::uint32_t add = at(i + r + 1), sub = at(i - r);
            for (int c = 0; c < 4; ++c)
                sum[c] += static_cast<float>((add >> (8 * c)) & 0xff) - static_cast<float>((sub >> (8 * c)) & 0xff);
        }
    }
}

}  // namespace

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

ImagePtr Image::blurred(float radius) const {
    auto src = rasterized();
    PixelBuffer out = *src;
    // Three box passes approximate a Gaussian of sigma = radius (in pixels of the image).
    float sigma = std::max(0.0f, radius * scale_);
    int r = static_cast<int>(std::lround(std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f) / 2.0f - 0.5f));
    if (sigma > 0 && r < 1) r = 1;
    if (r > 0) {
        std::vector<std::uint32_t> tmp(out.argb.size());
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(out.argb, tmp, out.width, out.height, r, true);
            boxPass(tmp, out.argb, out.width, out.height, r, false);
        }
    }
    return fromPixels(std::move(out), scale_, name_);
}

}  // namespace plat

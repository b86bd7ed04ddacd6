// Gaussian blur of an image over its own extent. The edge pixels are taken as extending
// without end before blurring, so the borders do not fade; the result has the image's size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ui/Image.h"

namespace plat {
namespace {

// Beyond this deviation (in pixels) the picture is a flat wash anyway; the cap bounds the work.
constexpr float kMaxSigma = 32.0f;
constexpr int kOne = 1 << 16;  // fixed-point 1.0 of the kernel weights

// Weights of a Gaussian of deviation sigma over [-r, r], summing to exactly kOne, so that a
// plain colour stays exactly that colour.
std::vector<int> kernel(float sigma, int r) {
    std::vector<double> w(static_cast<std::size_t>(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += w[static_cast<std::size_t>(i + r)] = std::exp(-0.5 * i * i / (double(sigma) * sigma));
    std::vector<int> out(w.size());
    int total = 0;
    for (std::size_t i = 0; i < w.size(); ++i) total += out[i] = static_cast<int>(std::lround(w[i] / sum * kOne));
    out[static_cast<std::size_t>(r)] += kOne - total;
    return out;
}

// One pass along rows (horizontal) or columns; premultiplied channels blur independently.
// Each line is copied into edge-extended planes first, so the inner loop has no branches.
void pass(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out, int w, int h,
          const std::vector<int>& k, bool horizontal) {
    const int r = static_cast<int>(k.size() / 2);
    const int n = horizontal ? w : h, lines = horizontal ? h : w;
    const std::size_t step = horizontal ? 1 : static_cast<std::size_t>(w);
    const std::size_t padded = static_cast<std::size_t>(n + 2 * r);
    std::vector<std::int32_t> planes(4 * padded);
    std::vector<std::int32_t> sums(static_cast<std::size_t>(n));
    for (int line = 0; line < lines; ++line) {
        const std::size_t base = horizontal ? static_cast<std::size_t>(line) * static_cast<std::size_t>(w)
                                            : static_cast<std::size_t>(line);
        for (int i = -r; i < n + r; ++i) {
            const std::uint32_t p = in[base + static_cast<std::size_t>(std::clamp(i, 0, n - 1)) * step];
            for (int c = 0; c < 4; ++c)
                planes[static_cast<std::size_t>(c) * padded + static_cast<std::size_t>(i + r)] =
                    static_cast<std::int32_t>((p >> (8 * c)) & 0xff);
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
            out[base + i * step] = 0;
        for (int c = 0; c < 4; ++c) {
            const std::int32_t* plane = planes.data() + static_cast<std::size_t>(c) * padded;
            // 255 times the weights' total (2^16) still fits in 32 bits.
            std::int32_t* __restrict acc = sums.data();
            const std::size_t count = sums.size();
            std::fill(acc, acc + count, kOne / 2);
            for (std::size_t j = 0; j < k.size(); ++j) {
                const std::int32_t wt = k[j];
                const std::int32_t* __restrict src = plane + j;
                for (std::size_t i = 0; i < count; ++i) acc[i] += wt * src[i];
            }
            for (std::size_t i = 0; i < sums.size(); ++i)
                out[base + i * step] |= static_cast<std::uint32_t>(std::clamp(sums[i] / kOne, 0, 255)) << (8 * c);
        }
    }
}

}  // namespace

ImagePtr Image::blurred(float radius) const {
    auto src = rasterized();
    PixelBuffer out = *src;
    // The radius is the Gaussian's deviation in points; the image's scale turns it into pixels.
    const float sigma = std::isfinite(radius) ? std::min(radius * scale_, kMaxSigma) : 0.0f;
    if (sigma > 0 && out.width > 0 && out.height > 0) {
        const int r = std::max(1, static_cast<int>(std::ceil(3.0f * sigma)));
        const auto k = kernel(sigma, r);
        std::vector<std::uint32_t> tmp(out.argb.size());
        pass(out.argb, tmp, out.width, out.height, k, true);
        pass(tmp, out.argb, out.width, out.height, k, false);
    }
    return fromPixels(std::move(out), scale_, name_);
}

}  // namespace plat

// Gaussian blur of an image over its own extent. The edge pixels are taken as extending
// without end before blurring, so the borders do not fade; the result has the image's size.
// Small deviations use the Gaussian's own weights; from a few pixels on, three box blurs in a
// row stand for it (their variances add up to the Gaussian's), at a cost that does not grow
// with the radius. Every pass runs along whole rows of bytes, so the compiler vectorises it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ui/Image.h"

namespace plat {
namespace {

// Beyond this deviation (in pixels) the picture is a flat wash anyway; the cap bounds the work.
constexpr float kMaxSigma = 32.0f;
constexpr int kOne = 1 << 16;  // fixed-point 1.0 of the kernel weights
// From this deviation (pixels) on the three boxes are within a fraction of a level of the
// Gaussian; below it odd box widths are too coarse and the kernel is short anyway.
constexpr float kBoxesFrom = 2.0f;

using Bytes = std::uint8_t*;
using ConstBytes = const std::uint8_t*;

ConstBytes bytes(const std::uint32_t* p) { return reinterpret_cast<ConstBytes>(p); }
Bytes bytes(std::uint32_t* p) { return reinterpret_cast<Bytes>(p); }

// Weights of a Gaussian of deviation sigma over [-r, r], summing to exactly kOne, so that a
// plain colour stays exactly that colour.
std::vector<std::int32_t> kernel(float sigma, int r) {
    std::vector<double> w(static_cast<std::size_t>(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += w[static_cast<std::size_t>(i + r)] = std::exp(-0.5 * i * i / (double(sigma) * sigma));
    std::vector<std::int32_t> out(w.size());
    std::int32_t total = 0;
    for (std::size_t i = 0; i < w.size(); ++i) total += out[i] = static_cast<std::int32_t>(std::lround(w[i] / sum * kOne));
    out[static_cast<std::size_t>(r)] += kOne - total;
    return out;
}

std::uint8_t fromFixed(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v >> 16, 0, 255)); }

// The kernel along each row; the row is copied edge-extended first, so the inner loop has no
// branches. Premultiplied channels blur independently.
void kernelRows(const std::uint32_t* in, std::uint32_t* out, int w, int h, const std::vector<std::int32_t>& k) {
    const int r = static_cast<int>(k.size() / 2);
    const std::size_t n = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> line(n + 8 * static_cast<std::size_t>(r));
    std::vector<std::int32_t> acc(n);
    for (int y = 0; y < h; ++y) {
        ConstBytes row = bytes(in) + static_cast<std::size_t>(y) * n;
        for (int i = 0; i < r; ++i) {
            std::memcpy(&line[static_cast<std::size_t>(i) * 4], row, 4);
            std::memcpy(&line[n + static_cast<std::size_t>(r + i) * 4], row + n - 4, 4);
        }
        std::memcpy(&line[static_cast<std::size_t>(r) * 4], row, n);
        std::int32_t* __restrict a = acc.data();
        std::fill(a, a + n, kOne / 2);
        for (std::size_t j = 0; j < k.size(); ++j) {
            const std::int32_t wt = k[j];
            const std::uint8_t* __restrict src = line.data() + j * 4;
            for (std::size_t i = 0; i < n; ++i) a[i] += wt * src[i];
        }
        Bytes o = bytes(out) + static_cast<std::size_t>(y) * n;
        for (std::size_t i = 0; i < n; ++i) o[i] = fromFixed(a[i]);
    }
}

// The kernel along the columns, a whole row of sums at a time; rows past an edge are the edge's.
void kernelColumns(const std::uint32_t* in, std::uint32_t* out, int w, int h, const std::vector<std::int32_t>& k) {
    const int r = static_cast<int>(k.size() / 2);
    const std::size_t n = static_cast<std::size_t>(w) * 4;
    std::vector<std::int32_t> acc(n);
    for (int y = 0; y < h; ++y) {
        std::int32_t* __restrict a = acc.data();
        std::fill(a, a + n, kOne / 2);
        for (int j = -r; j <= r; ++j) {
            const std::int32_t wt = k[static_cast<std::size_t>(j + r)];
            const std::uint8_t* __restrict src = bytes(in) + static_cast<std::size_t>(std::clamp(y + j, 0, h - 1)) * n;
            for (std::size_t i = 0; i < n; ++i) a[i] += wt * src[i];
        }
        Bytes o = bytes(out) + static_cast<std::size_t>(y) * n;
        for (std::size_t i = 0; i < n; ++i) o[i] = fromFixed(a[i]);
    }
}

// Half-widths of three boxes whose variances sum to sigma squared as nearly as odd widths allow.
std::array<int, 3> boxRadii(float sigma) {
    constexpr int n = 3;
    const double var = double(sigma) * sigma;
    int lower = static_cast<int>(std::floor(std::sqrt(12.0 * var / n + 1)));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double ideal = (12.0 * var - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int m = static_cast<int>(std::lround(ideal));
    std::array<int, 3> out{};
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = ((i < m ? lower : upper) - 1) / 2;
    return out;
}

// A box of half-width r along each row; the four channels blur together. Past the ends the
// row's end pixels stand in (the callers pad the rows, so this only touches the padding).
void boxRows(const std::uint32_t* in, std::uint32_t* out, int w, int h, int r) {
    const float inv = 1.0f / static_cast<float>(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        ConstBytes row = bytes(in + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
        Bytes o = bytes(out + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
        std::int32_t sum[4];
        for (int c = 0; c < 4; ++c) {
            sum[c] = (r + 1) * row[c];
            for (int i = 1; i <= r; ++i) sum[c] += row[std::min(i, w - 1) * 4 + c];
        }
        for (int x = 0; x < w; ++x) {
            const int add = std::min(x + r + 1, w - 1) * 4, sub = std::max(x - r, 0) * 4;
            for (int c = 0; c < 4; ++c) {
                o[x * 4 + c] = static_cast<std::uint8_t>(static_cast<float>(sum[c]) * inv + 0.5f);
                sum[c] += row[add + c] - row[sub + c];
            }
        }
    }
}

// The same along the columns, a whole row of running sums at a time.
void boxColumns(const std::uint32_t* in, std::uint32_t* out, int w, int h, int r, std::vector<std::int32_t>& sums) {
    const float inv = 1.0f / static_cast<float>(2 * r + 1);
    const std::size_t n = static_cast<std::size_t>(w) * 4;
    auto row = [&](int y) { return bytes(in) + static_cast<std::size_t>(y) * n; };
    sums.assign(n, 0);
    std::int32_t* __restrict s = sums.data();
    for (std::size_t k = 0; k < n; ++k) s[k] = (r + 1) * row(0)[k];
    for (int i = 1; i <= r; ++i) {
        const std::uint8_t* __restrict add = row(std::min(i, h - 1));
        for (std::size_t k = 0; k < n; ++k) s[k] += add[k];
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* __restrict o = bytes(out) + static_cast<std::size_t>(y) * n;
        const std::uint8_t* __restrict add = row(std::min(y + r + 1, h - 1));
        const std::uint8_t* __restrict sub = row(std::max(y - r, 0));
        for (std::size_t k = 0; k < n; ++k) {
            o[k] = static_cast<std::uint8_t>(static_cast<float>(s[k]) * inv + 0.5f);
            s[k] += add[k] - sub[k];
        }
    }
}

// Three boxes a direction over the image extended by their joint reach on every side, so the
// result is that of the edge-extended picture (a box pass that extended its own input's edges
// would drift from the Gaussian near the borders).
void boxBlur(const PixelBuffer& src, PixelBuffer& out, float sigma) {
    const int w = src.width, h = src.height;
    const auto radii = boxRadii(sigma);
    const int pad = radii[0] + radii[1] + radii[2];
    const int pw = w + 2 * pad, ph = h + 2 * pad;
    const std::size_t size = std::max(static_cast<std::size_t>(pw) * static_cast<std::size_t>(h),
                                      static_cast<std::size_t>(w) * static_cast<std::size_t>(ph));
    auto a = keptPixels(static_cast<int>(size), 1), b = keptPixels(static_cast<int>(size), 1);
    std::uint32_t* A = a->argb.data();
    std::uint32_t* B = b->argb.data();
    // Rows: each padded with copies of its end pixels.
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = src.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        std::uint32_t* dst = A + static_cast<std::size_t>(y) * static_cast<std::size_t>(pw);
        std::fill(dst, dst + pad, row[0]);
        std::copy(row, row + w, dst + pad);
        std::fill(dst + pad + w, dst + pw, row[w - 1]);
    }
    boxRows(A, B, pw, h, radii[0]);
    boxRows(B, A, pw, h, radii[1]);
    boxRows(A, B, pw, h, radii[2]);
    // Columns: the middle of each blurred row, with copies of the first and last rows around.
    for (int y = -pad; y < h + pad; ++y) {
        const std::uint32_t* row = B + static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * static_cast<std::size_t>(pw) + pad;
        std::copy(row, row + w, A + static_cast<std::size_t>(y + pad) * static_cast<std::size_t>(w));
    }
    std::vector<std::int32_t> sums;
    boxColumns(A, B, w, ph, radii[0], sums);
    boxColumns(B, A, w, ph, radii[1], sums);
    boxColumns(A, B, w, ph, radii[2], sums);
    const std::uint32_t* middle = B + static_cast<std::size_t>(pad) * static_cast<std::size_t>(w);
    std::copy(middle, middle + static_cast<std::size_t>(w) * static_cast<std::size_t>(h), out.argb.begin());
}

}  // namespace

ImagePtr Image::blurred(float radius) const {
    auto src = rasterized();
    const int w = src->width, h = src->height;
    auto out = keptPixels(w, h);
    // The radius is the Gaussian's deviation in points; the image's scale turns it into pixels.
    const float sigma = std::isfinite(radius) ? std::min(radius * scale_, kMaxSigma) : 0.0f;
    if (sigma <= 0 || w <= 0 || h <= 0) {
        std::copy(src->argb.begin(), src->argb.end(), out->argb.begin());
    } else if (sigma < kBoxesFrom) {
        const int r = std::max(1, static_cast<int>(std::ceil(3.0f * sigma)));
        const auto k = kernel(sigma, r);
        auto tmp = keptPixels(w, h);
        kernelRows(src->argb.data(), tmp->argb.data(), w, h, k);
        kernelColumns(tmp->argb.data(), out->argb.data(), w, h, k);
    } else {
        boxBlur(*src, *out, sigma);
    }
    return fromPixels(std::shared_ptr<const PixelBuffer>(std::move(out)), scale_, name_);
}

}  // namespace plat

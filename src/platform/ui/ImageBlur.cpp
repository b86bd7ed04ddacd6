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
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Division of a box's sum by its width as an integer multiply and shift: the reciprocal in 24
// fractional bits keeps a sum of up to 255 times the width within a hundredth of a level of the
// exact mean, and rounds it to the nearest level.
struct BoxMean {
    explicit BoxMean(int width) : mul(static_cast<std::uint32_t>(std::lround(double(1 << 24) / width))) {}
    std::uint32_t mul;
};
constexpr std::uint32_t kHalf = 1u << 23;

// Along a row the three boxes pass on undivided sums: the first box's at most 255 times its
// width (16 bits), the second's 255 times the product of two widths (32 bits), and the third
// divides by the product of the three widths once (under 2^27, exact in a float to well under
// a hundredth of a level), rounding to the nearest level. Each works on a line of pixels,
// output i in [first, last) taking inputs i - r .. i + r, all of which the caller has made
// readable; the four channels move together, as four lanes of one register where the
// processor has them.
#if defined(__SSE2__)
__m128i pixelWords(const std::uint32_t* p) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*p)), _mm_setzero_si128());
}
__m128i sumWords(const std::uint16_t* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

void rowOnce(const std::uint32_t* in, std::uint16_t* out, int first, int last, int r) {
    __m128i sum = _mm_setzero_si128();
    for (int i = first - r; i <= first + r; ++i) sum = _mm_add_epi16(sum, pixelWords(in + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + first * 4), sum);
    for (int i = first + 1; i < last; ++i) {
        sum = _mm_add_epi16(sum, _mm_sub_epi16(pixelWords(in + i + r), pixelWords(in + i - r - 1)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * 4), sum);
    }
}

void rowTwice(const std::uint16_t* in, std::uint32_t* out, int first, int last, int r) {
    __m128i sum = _mm_setzero_si128();
    for (int i = first - r; i <= first + r; ++i) sum = _mm_add_epi32(sum, sumWords(in + i * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + first * 4), sum);
    for (int i = first + 1; i < last; ++i) {
        sum = _mm_add_epi32(sum, _mm_sub_epi32(sumWords(in + (i + r) * 4), sumWords(in + (i - r - 1) * 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), sum);
    }
}

void rowMeans(const std::uint32_t* in, std::uint32_t* out, int w, int r, float inverse) {
    auto at = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 4)); };
    const __m128 scale = _mm_set1_ps(inverse), half = _mm_set1_ps(0.5f);
    auto store = [&](int i, __m128i sum) {
        const __m128i level = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale), half));
        const __m128i narrow = _mm_packs_epi32(level, level);
        out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(narrow, narrow)));
    };
    __m128i sum = _mm_setzero_si128();
    for (int i = -r; i <= r; ++i) sum = _mm_add_epi32(sum, at(i));
    store(0, sum);
    for (int i = 1; i < w; ++i) {
        sum = _mm_add_epi32(sum, _mm_sub_epi32(at(i + r), at(i - r - 1)));
        store(i, sum);
    }
}
#else
std::uint8_t roundedMean(std::uint32_t sum, float inverse) {
    return static_cast<std::uint8_t>(static_cast<float>(static_cast<std::int32_t>(sum)) * inverse + 0.5f);
}

template <class In, class Out>
void rowSums(const In* in, Out* out, int first, int last, int r) {
    Out sum[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int i = first - r; i <= first + r; ++i) sum[c] = static_cast<Out>(sum[c] + in[i * 4 + c]);
    for (int c = 0; c < 4; ++c) out[first * 4 + c] = sum[c];
    for (int i = first + 1; i < last; ++i) {
        for (int c = 0; c < 4; ++c) {
            sum[c] = static_cast<Out>(sum[c] + in[(i + r) * 4 + c] - in[(i - r - 1) * 4 + c]);
            out[i * 4 + c] = sum[c];
        }
    }
}

void rowOnce(const std::uint32_t* in, std::uint16_t* out, int first, int last, int r) {
    rowSums(bytes(in), out, first, last, r);
}

void rowTwice(const std::uint16_t* in, std::uint32_t* out, int first, int last, int r) {
    rowSums(in, out, first, last, r);
}

void rowMeans(const std::uint32_t* in, std::uint32_t* out, int w, int r, float inverse) {
    Bytes dst = bytes(out);
    std::uint32_t sum[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int i = -r; i <= r; ++i) sum[c] += in[i * 4 + c];
    for (int c = 0; c < 4; ++c) dst[c] = roundedMean(sum[c], inverse);
    for (int x = 1; x < w; ++x) {
        for (int c = 0; c < 4; ++c) {
            sum[c] += in[(x + r) * 4 + c] - in[(x - r - 1) * 4 + c];
            dst[x * 4 + c] = roundedMean(sum[c], inverse);
        }
    }
}
#endif

// The three boxes along a row, in line buffers that stay in the first-level cache. The row is
// extended by copies of its end pixels as far as the boxes reach together; each box is computed
// only as far out as the boxes after it still read.
class RowBoxes {
public:
    RowBoxes(int w, const std::array<int, 3>& radii)
        : w_(w), radii_(radii), pad_(radii[0] + radii[1] + radii[2]), line_(static_cast<std::size_t>(w + 2 * pad_)),
          once_(line_.size() * 4), twice_(line_.size() * 4),
          inverse_(1.0f / static_cast<float>((2 * radii[0] + 1) * (2 * radii[1] + 1) * (2 * radii[2] + 1))) {}

    void run(const std::uint32_t* row, std::uint32_t* out) {
        const int reach2 = radii_[1] + radii_[2];
        std::fill(line_.begin(), line_.begin() + pad_, row[0]);
        std::copy(row, row + w_, line_.begin() + pad_);
        std::fill(line_.begin() + pad_ + w_, line_.end(), row[w_ - 1]);
        rowOnce(line_.data(), once_.data(), pad_ - reach2, pad_ + w_ + reach2, radii_[0]);
        rowTwice(once_.data(), twice_.data(), pad_ - radii_[2], pad_ + w_ + radii_[2], radii_[1]);
        rowMeans(twice_.data() + static_cast<std::size_t>(pad_) * 4, out, w_, radii_[2], inverse_);
    }

private:
    int w_;
    std::array<int, 3> radii_;
    int pad_;
    std::vector<std::uint32_t> line_;
    std::vector<std::uint16_t> once_;
    std::vector<std::uint32_t> twice_;
    float inverse_;
};

// One step of a box down the columns over a row of n channel values: the sums take in the row
// entering the box and drop the one leaving it, and their means go to `out`. The loops run in
// blocks of a fixed length (and the parameters carry `__restrict`), so that the compiler
// vectorises them at -O2 too.
constexpr std::size_t kBlock = 16;

void columnStep(std::uint32_t* __restrict sums, const std::uint8_t* __restrict add, const std::uint8_t* __restrict sub,
                std::uint8_t* __restrict out, std::size_t n, std::uint32_t mul) {
    auto one = [&](std::size_t k) {
        const std::uint32_t v = sums[k] + add[k] - sub[k];
        sums[k] = v;
        out[k] = static_cast<std::uint8_t>((v * mul + kHalf) >> 24);
    };
    const std::size_t whole = n - n % kBlock;
    for (std::size_t k = 0; k < whole; k += kBlock)
        for (std::size_t j = 0; j < kBlock; ++j) one(k + j);
    for (std::size_t k = whole; k < n; ++k) one(k);
}

void columnAdd(std::uint32_t* __restrict sums, const std::uint8_t* __restrict add, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) sums[k] += add[k];
}

void columnMeans(const std::uint32_t* __restrict sums, std::uint8_t* __restrict out, std::size_t n, std::uint32_t mul) {
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>((sums[k] * mul + kHalf) >> 24);
}

// One box along the columns, a whole row of running sums at a time: the rows it reads come
// from `source` (any row index in its range). Unlike the rows' boxes each rounds its means:
// passing on wider sums costs more here than the divisions.
class ColumnBox {
public:
    ColumnBox(std::size_t n, int r) : n_(n), r_(r), mul_(BoxMean(2 * r + 1).mul), sums_(n) {}

    // Starts at output row y: the sum of rows y - r .. y + r.
    template <class Source>
    void start(int y, Source&& source) {
        std::fill(sums_.begin(), sums_.end(), 0u);
        for (int i = y - r_; i <= y + r_; ++i) columnAdd(sums_.data(), source(i), n_);
        next_ = y;
        started_ = false;
    }
    // Writes output row next() into `out` and moves on by one row.
    template <class Source>
    void step(Source&& source, std::uint8_t* out) {
        if (started_) {
            columnStep(sums_.data(), source(next_ + r_), source(next_ - r_ - 1), out, n_, mul_);
        } else {
            columnMeans(sums_.data(), out, n_, mul_);
            started_ = true;
        }
        ++next_;
    }

private:
    std::size_t n_;
    int r_;
    std::uint32_t mul_;
    std::vector<std::uint32_t> sums_;
    int next_ = 0;
    bool started_ = false;
};

// Rows kept of a box's output, as many as the next box reads at once (and the one it drops).
class RowRing {
public:
    // Every row is written before it is read, so the storage starts uninitialised.
    RowRing(std::size_t n, int rows) : n_(n), rows_(rows), data_(new std::uint8_t[n * static_cast<std::size_t>(rows)]) {}
    std::uint8_t* row(int y) {
        const int slot = ((y % rows_) + rows_) % rows_;
        return data_.get() + static_cast<std::size_t>(slot) * n_;
    }

private:
    std::size_t n_;
    int rows_;
    std::unique_ptr<std::uint8_t[]> data_;
};

// The three boxes a direction in one sweep down the picture: each row is boxed along itself
// when the first column box first reads it, and each row the first column box makes goes on at
// once to the second and then the third, so only a few rows of the intermediate results live
// (in rings, in cache) and the result is the only whole picture made. Rows past the top and the
// bottom are the edge rows' copies, as far as the boxes reach together, and each box is
// computed only as far out as the boxes after it read. The boxes cover the image extended by
// their joint reach on every side, so the result is that of the edge-extended picture. Each
// source row is read once, in order, and before the result's row of the same index is
// written, so `dst` may be `src` itself.
void boxBlur(const PixelBuffer& src, PixelBuffer& dst, float sigma) {
    const int w = src.width, h = src.height;
    const std::uint32_t* in = src.argb.data();
    std::uint32_t* out = dst.argb.data();
    const auto radii = boxRadii(sigma);
    const std::size_t n = static_cast<std::size_t>(w) * 4;
    const int r1 = radii[0], r2 = radii[1], r3 = radii[2];
    RowBoxes rowBoxes(w, radii);
    // The first column box reads its rows in order, none further back than the width of its box.
    RowRing rows(n, 2 * r1 + 2), first(n, 2 * r2 + 2), second(n, 2 * r3 + 2);
    int made = std::numeric_limits<int>::min();
    auto input = [&](int y) {
        for (; made < y; ) {
            const int next = made == std::numeric_limits<int>::min() ? y : made + 1;
            const int at = std::clamp(next, 0, h - 1);
            if (made != std::numeric_limits<int>::min() && std::clamp(made, 0, h - 1) == at)
                std::memcpy(rows.row(next), rows.row(made), n);
            else
                rowBoxes.run(in + static_cast<std::size_t>(at) * static_cast<std::size_t>(w),
                             reinterpret_cast<std::uint32_t*>(rows.row(next)));
            made = next;
        }
        return static_cast<ConstBytes>(rows.row(y));
    };
    auto fromFirst = [&](int y) { return static_cast<ConstBytes>(first.row(y)); };
    auto fromSecond = [&](int y) { return static_cast<ConstBytes>(second.row(y)); };
    ColumnBox box1(n, r1), box2(n, r2), box3(n, r3);
    const int top1 = -(r2 + r3), bottom1 = h + r2 + r3, top2 = -r3;
    box1.start(top1, input);
    for (int y1 = top1; y1 < bottom1; ++y1) {
        box1.step(input, first.row(y1));
        const int y2 = y1 - r2;  // the second box's row whose reach the first box now covers
        if (y2 < top2) continue;
        if (y2 == top2) box2.start(top2, fromFirst);
        box2.step(fromFirst, second.row(y2));
        const int y3 = y2 - r3;
        if (y3 < 0) continue;
        if (y3 == 0) box3.start(0, fromSecond);
        box3.step(fromSecond, bytes(out) + static_cast<std::size_t>(y3) * n);
    }
}

// The radius is the Gaussian's deviation in points; the image's scale turns it into pixels.
float sigmaFor(float radius, float scale) { return std::isfinite(radius) ? std::min(radius * scale, kMaxSigma) : 0.0f; }

}  // namespace

ImagePtr Image::blurred(float radius) const {
    auto src = rasterized();
    const int w = src->width, h = src->height;
    auto out = keptPixels(w, h);
    const float sigma = sigmaFor(radius, scale_);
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
    return fromPixels(std::move(out), scale_, name_);
}

ImagePtr Image::blurredInPlace(ImagePtr image, float radius) {
    if (!image) return nullptr;
    const float sigma = sigmaFor(radius, image->scale_);
    // The box sweep reads every row of the picture before it writes that row, so it can write
    // over its input; the short kernel passes need a second picture anyway.
    const bool alone = image.use_count() == 1 && image->pixelsWritable_ && image->pixels_ &&
                       image->pixels_.use_count() == 1 && image->sourceRect_.isEmpty();
    if (!alone || sigma < kBoxesFrom || image->pixels_->width <= 0 || image->pixels_->height <= 0)
        return image->blurred(radius);
    auto pixels = std::const_pointer_cast<PixelBuffer>(image->pixels_);
    const float scale = image->scale_;
    std::string name = image->name_;
    image.reset();
    boxBlur(*pixels, *pixels, sigma);
    return fromPixels(std::move(pixels), scale, std::move(name));
}

}  // namespace plat

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/OperationQueue.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeptPixelBytes.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

using namespace plat;

namespace {

ImagePtr filled(int w, int h, float scale, std::uint32_t argb) {
    PixelBuffer px;
    px.width = w;
    px.height = h;
    px.argb.assign(static_cast<std::size_t>(w * h), argb);
    return Image::fromPixels(std::move(px), scale, "test");
}

TEST(ImageBlur, EdgesExtendSoAPlainImageStaysPlain) {
    auto plain = filled(12, 7, 2, 0xff336699u);
    auto out = plain->blurred(3);
    EXPECT_EQ(out->size(), plain->size());
    EXPECT_EQ(out->scale(), 2);
    for (std::uint32_t p : out->pixels()->argb) ASSERT_EQ(p, 0xff336699u);
    // Pictures narrower or shorter than the boxes reach, down to a single pixel.
    struct Case {
        int w, h;
        float radius;
    };
    for (const Case c : {Case{1, 1, 16}, Case{1, 9, 4}, Case{9, 1, 4}, Case{2, 300, 16}, Case{300, 2, 1}}) {
        auto small = filled(c.w, c.h, 2, 0x80204060u)->blurred(c.radius);
        for (std::uint32_t p : small->pixels()->argb) ASSERT_EQ(p, 0x80204060u) << c.w << "x" << c.h;
    }
}

TEST(ImageBlur, APointSpreadsAsAGaussianOfTheRadiusInPoints) {
    // One white pixel in the middle of transparent black; radius 0.5 pt at scale 2 is 1 px.
    PixelBuffer px;
    px.width = px.height = 15;
    px.argb.assign(225, 0);
    px.argb[7 * 15 + 7] = 0xffffffffu;
    auto out = Image::fromPixels(px, 2)->blurred(0.5f)->pixels();
    auto alpha = [&](int x, int y) { return static_cast<int>(out->argb[static_cast<std::size_t>(y * 15 + x)] >> 24); };
    // 255 / (2 pi) in the middle; one pixel off, e^-1/2 of that; nothing 4 px away.
    EXPECT_NEAR(alpha(7, 7), 41, 1);
    EXPECT_NEAR(alpha(8, 7), 25, 1);
    EXPECT_EQ(alpha(8, 7), alpha(6, 7));
    EXPECT_EQ(alpha(7, 8), alpha(8, 7));
    EXPECT_EQ(alpha(11, 7), 0);
    int total = 0;
    for (std::uint32_t p : out->argb) total += static_cast<int>(p >> 24);
    EXPECT_NEAR(total, 255, 8);
}

TEST(ImageBlur, NoPositiveRadiusLeavesTheImageAsItIs) {
    PixelBuffer px;
    px.width = 3;
    px.height = 2;
    px.argb = {0xff000000u, 0xffffffffu, 0x80402010u, 0u, 0xff00ff00u, 0x10101010u};
    auto image = Image::fromPixels(px, 1);
    for (float radius : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        auto out = image->blurred(radius);
        EXPECT_EQ(out->pixels()->argb, px.argb) << radius;
        EXPECT_EQ(out->size(), image->size()) << radius;
    }
    // A huge radius still ends, with every pixel of the image's own colours mixed.
    auto wide = filled(4, 4, 1, 0xff808080u)->blurred(1e9f);
    EXPECT_EQ(wide->pixels()->argb.front(), 0xff808080u);
}

// A Gaussian with the weights in double precision over [-3 sigma, 3 sigma], edges extended.
std::vector<double> gaussian(const PixelBuffer& in, double sigma) {
    const int w = in.width, h = in.height, r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> k(static_cast<std::size_t>(2 * r + 1));
    double total = 0;
    for (int i = -r; i <= r; ++i) total += k[static_cast<std::size_t>(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& v : k) v /= total;
    auto at = [&](int x, int y) { return static_cast<std::size_t>((y * w + x) * 4); };
    std::vector<double> a(static_cast<std::size_t>(w * h * 4)), b(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                a[at(x, y) + c] = (in.argb[static_cast<std::size_t>(y * w + x)] >> (8 * c)) & 0xff;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int i = -r; i <= r; ++i) sum += k[static_cast<std::size_t>(i + r)] * a[at(std::clamp(x + i, 0, w - 1), y) + c];
                b[at(x, y) + c] = sum;
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int i = -r; i <= r; ++i) sum += k[static_cast<std::size_t>(i + r)] * b[at(x, std::clamp(y + i, 0, h - 1)) + c];
                a[at(x, y) + c] = sum;
            }
    return a;
}

// A small screen of text, blocks, thin lines and a half-transparent card at scale 2.
ImagePtr fixturePicture() {
    auto root = View::create({0, 0, 160, 120});
    root->setBackgroundColor(Color::rgb(236, 233, 226));
    for (int i = 0; i < 6; ++i) {
        auto road = View::create({0, 12.0f + 19 * i, 160, i % 2 ? 1.5f : 4});
        road->setBackgroundColor(Color::rgb(255, 255, 255));
        root->addSubview(road);
        auto block = View::create({8.0f + 25 * i, 30, 14, 50});
        block->setBackgroundColor(Color::rgb(120 + 20 * i, 190, 140 - 15 * i));
        root->addSubview(block);
    }
    auto card = View::create({20, 70, 120, 40});
    card->setBackgroundColor(Color::rgb(20, 20, 20, 0.6f));
    auto text = Label::create({6, 4, 110, 30});
    text->setText("上车地点 12:45");
    text->setTextColor(Color::white());
    card->addSubview(text);
    root->addSubview(card);
    return render::snapshot(*root, 2);
}

// Above the kernel's reach the blur is three boxes a direction: on a picture with text and
// sharp edges it stays within a level of the Gaussian on average, with no stray pixel far off.
TEST(ImageBlur, WideRadiiStayWithinALevelOfTheGaussian) {
    auto picture = fixturePicture();
    const PixelBuffer& in = *picture->pixels();
    for (float radius : {0.9f, 1.0f, 4.0f, 16.0f}) {
        const double sigma = std::min(radius * 2.0, 32.0);
        const auto want = gaussian(in, sigma);
        const auto got = picture->blurred(radius)->pixels();
        ASSERT_EQ(got->argb.size(), in.argb.size());
        double sum = 0, worst = 0;
        for (std::size_t i = 0; i < got->argb.size(); ++i)
            for (int c = 0; c < 4; ++c) {
                const double d = std::abs(((got->argb[i] >> (8 * c)) & 0xff) - want[i * 4 + static_cast<std::size_t>(c)]);
                sum += d;
                worst = std::max(worst, d);
            }
        EXPECT_LT(sum / static_cast<double>(got->argb.size() * 4), 1.0) << radius;
        EXPECT_LT(worst, 8.0) << radius;
    }
}

// Results are drawn into kept buffers: a buffer handed back and taken again must not show
// through, and an image still held keeps its own pixels.
TEST(ImageBlur, KeptBuffersNeitherLeakNorShareAPicture) {
    auto red = View::create({0, 0, 200, 200});
    red->setBackgroundColor(Color::rgb(255, 0, 0));
    auto first = render::snapshot(*red, 2);
    auto held = filled(400, 400, 2, 0xff0000ffu)->blurred(4);
    first.reset();
    auto clear = View::create({0, 0, 200, 200});
    auto dot = View::create({90, 90, 20, 20});
    dot->setBackgroundColor(Color::rgb(0, 255, 0));
    clear->addSubview(dot);
    for (int round = 0; round < 2; ++round) {
        auto second = render::snapshot(*clear, 2);
        const auto& px = second->pixels()->argb;
        EXPECT_EQ(px.front(), 0u) << round;
        EXPECT_EQ(px[200 * 400 + 200], 0xff00ff00u) << round;
        auto blurredAgain = filled(400, 400, 2, 0xff808080u)->blurred(4);
        EXPECT_EQ(blurredAgain->pixels()->argb[12345], 0xff808080u) << round;
    }
    for (std::uint32_t p : held->pixels()->argb) ASSERT_EQ(p, 0xff0000ffu);
}

// The memory benches count the pixel buffers apart: one held counts as in use, one let go as
// kept until the kept buffers are freed.
TEST(ImageBlur, KeptBufferBytesFollowTheBuffers) {
    waitForBackgroundIdle();  // a remake an earlier page asked for would fill the kept buffers
    releaseKeptPixels();
    const KeptPixelBytes before = keptPixelBytes();
    EXPECT_EQ(before.kept, 0u);
    auto held = keptPixels(400, 400);
    const std::size_t bytes = 400 * 400 * sizeof(std::uint32_t);
    EXPECT_EQ(keptPixelBytes().inUse, before.inUse + bytes);
    held.reset();
    EXPECT_EQ(keptPixelBytes().inUse, before.inUse);
    EXPECT_EQ(keptPixelBytes().kept, bytes);
    releaseKeptPixels();
    EXPECT_EQ(keptPixelBytes().kept, 0u);
}

// A picture handed over whole is blurred in its own pixels, to exactly what the copying blur
// makes; a picture someone else still holds is left as it was.
TEST(ImageBlur, InPlaceMatchesTheCopyAndSparesWhatOthersHold) {
    auto noise = [](int w, int h) {
        PixelBuffer px;
        px.width = w;
        px.height = h;
        std::uint32_t seed = 12345;
        for (int i = 0; i < w * h; ++i) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t a = (seed >> 24) | 0x40u, c = (seed >> 8) % (a + 1);
            px.argb.push_back(a << 24 | c << 16 | (a - c) << 8 | c / 2);
        }
        return px;
    };
    struct Case {
        int w, h;
        float scale, radius;
    };
    for (const Case c : {Case{1, 1, 2, 4}, Case{1, 37, 2, 4}, Case{53, 1, 1, 16}, Case{3, 2, 2, 0}, Case{40, 30, 2, 0.5f},
                         Case{40, 30, 1, 2}, Case{97, 61, 2, 4}, Case{64, 300, 2, 16}, Case{20, 20, 1, 1e9f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " r" + std::to_string(c.radius));
        const PixelBuffer in = noise(c.w, c.h);
        const auto want = Image::fromPixels(in, c.scale)->blurred(c.radius);
        auto own = std::make_shared<PixelBuffer>(in);
        const std::uint32_t* where = own->argb.data();
        const auto got = Image::blurredInPlace(Image::fromPixels(std::move(own), c.scale, "own"), c.radius);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->pixels()->argb, want->pixels()->argb);
        EXPECT_EQ(got->size(), want->size());
        EXPECT_EQ(got->scale(), c.scale);
        // The box sweep (from a deviation of 2 px) reuses the pixels; the short kernel copies.
        if (std::min(c.radius * c.scale, 32.0f) >= 2) {
            EXPECT_EQ(got->pixels()->argb.data(), where);
        }

        const auto shared = Image::fromPixels(in, c.scale);
        auto held = shared;
        EXPECT_EQ(Image::blurredInPlace(std::move(held), c.radius)->pixels()->argb, want->pixels()->argb);
        EXPECT_EQ(shared->pixels()->argb, in.argb);
        auto pixels = std::make_shared<PixelBuffer>(in);
        EXPECT_EQ(Image::blurredInPlace(Image::fromPixels(pixels, c.scale), c.radius)->pixels()->argb, want->pixels()->argb);
        EXPECT_EQ(pixels->argb, in.argb);
    }
    EXPECT_EQ(Image::blurredInPlace(nullptr, 4), nullptr);
}

}  // namespace

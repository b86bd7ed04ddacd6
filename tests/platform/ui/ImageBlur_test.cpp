#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/ui/Image.h"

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

}  // namespace

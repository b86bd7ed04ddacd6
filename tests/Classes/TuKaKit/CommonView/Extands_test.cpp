/*
 * Tests three image helpers on solid-colour pictures: rotation by radians, joining two images side
 * by side, and resizing. Each check reads single pixels back through the rasterized buffer, so
 * colour, placement and transparency are tested as well as sizes. A null input or an image with no
 * height gives a null result.
 */
#include "Classes/TuKaKit/CommonView/Extands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/PlatformTest.h"

using namespace plat;

namespace {

// A solid picture of w x h points at scale 1.
ImagePtr solid(int w, int h, std::uint32_t argb) {
    // Fills every pixel with one ARGB value, so any pixel read back must equal it unless the
    // operation moved, cropped or cleared it.
    PixelBuffer px;
    px.width = w;
    px.height = h;
    px.argb.assign(static_cast<std::size_t>(w) * h, argb);
    return Image::fromPixels(std::move(px), 1);
}

// Rasterizes the image and indexes its row-major ARGB array. For example, (5, 5) in a 50-wide
// image is index 5 * 50 + 5 = 255.
std::uint32_t at(const ImagePtr& i, int x, int y) {
    auto px = i->rasterized();
    return px->argb[static_cast<std::size_t>(y) * px->width + x];
}

class ImageOpsTest : public tuka::test::PlatformTest {};

TEST_F(ImageOpsTest, Rotation) {
    auto red = solid(100, 50, 0xffff0000u);
    struct Case {
        float angle;
        Size size;
    };
    // At π/4 the rotated 100 x 50 rectangle spans (100 + 50) · cos 45° ≈ 106.07 points each way;
    // the test expects a 107-point square.
    for (Case k : {Case{0, {100, 50}}, Case{static_cast<float>(M_PI / 2), {50, 100}},
                   Case{static_cast<float>(M_PI / 4), {107, 107}}}) {
        auto r = imageRotatedByRadians(red, k.angle);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->size(), k.size) << k.angle;
        EXPECT_EQ(r->scale(), 1);
        EXPECT_EQ(at(r, static_cast<int>(k.size.width) / 2, static_cast<int>(k.size.height) / 2), 0xffff0000u);
    }
    auto diagonal = imageRotatedByRadians(red, static_cast<float>(M_PI / 4));
    EXPECT_EQ(at(diagonal, 1, 1) >> 24, 0u);  // corners transparent
    EXPECT_EQ(imageRotatedByRadians(nullptr, 1), nullptr);
}

TEST_F(ImageOpsTest, SideBySideAndResize) {
    auto receiver = solid(20, 60, 0xff0000ffu), other = solid(30, 40, 0xff00ff00u);
    auto joined = addImage(receiver, other);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->size(), (Size{50, 40}));  // the receiver's lower 20 points are lost
    // The other image fills the left 30 points of the result. The receiver's 20 points sit to its
    // right, which is why (40, 39) is blue.
    EXPECT_EQ(at(joined, 5, 5), 0xff00ff00u);
    EXPECT_EQ(at(joined, 40, 39), 0xff0000ffu);
    EXPECT_EQ(addImage(receiver, nullptr), nullptr);
    EXPECT_EQ(addImage(receiver, solid(30, 0, 0)), nullptr);  // no height: no image

    auto resized = resizeImage(receiver, other, {10, 30});
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->size(), (Size{10, 30}));
    EXPECT_EQ(at(resized, 9, 29), 0xff0000ffu);
    EXPECT_EQ(resizeImage(receiver, nullptr, {0, 10}), nullptr);
}

}  // namespace

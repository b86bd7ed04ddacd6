#include <gtest/gtest.h>

#include "platform/ui/Image.h"
#include "support/PlatformTest.h"

using namespace plat;

TEST(Image, NamesResolveThroughTheManifest) {
    auto a = Image::named("img_star_gray@2x");
    auto b = Image::named("img_star_gray");
    auto c = Image::named("img_star_gray.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
    EXPECT_EQ(a->size(), (Size{10, 10}));
    EXPECT_EQ(a->scale(), 2);
    EXPECT_TRUE(a->hasPixels());  // drawn by the build
    EXPECT_EQ(Image::named("no_such_picture"), nullptr);
    EXPECT_EQ(Image::missingNames(), (std::vector<std::string>{"no_such_picture"}));
    EXPECT_EQ(Image::named(""), nullptr);
    Image::addToManifest("test_only", {5, 6});
    ASSERT_NE(Image::named("test_only"), nullptr);
    EXPECT_EQ(Image::named("test_only")->size(), (Size{5, 6}));
    EXPECT_FALSE(Image::named("test_only")->hasPixels());  // not drawn: a placeholder of its size
}

TEST(Image, StretchingCroppingAndBlurring) {
    auto button = Image::named("common_button_normal");
    ASSERT_NE(button, nullptr);
    auto s = button->stretchable(10, 0);
    EXPECT_EQ(s->capInsets(), (EdgeInsets{0, 10, 0, button->size().width - 11}));
    EXPECT_EQ(s->leftCapWidth(), 10);
    auto r = button->resizable({0, 8, 0, 8}, ImageResizingMode::Stretch);
    EXPECT_EQ(r->capInsets(), (EdgeInsets{0, 8, 0, 8}));
    EXPECT_EQ(r->size(), button->size());

    PixelBuffer px;
    px.width = 40;
    px.height = 10;
    px.argb.assign(400, 0xff000000u);
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x) px.argb[y * 40 + x] = 0xffffffffu;
    auto img = Image::fromPixels(px, 2, "half");
    EXPECT_EQ(img->size(), (Size{20, 5}));
    auto right = img->cropped({20, 0, 20, 10});
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->size(), (Size{10, 5}));
    EXPECT_EQ(right->rasterized()->argb[0], 0xffffffffu);
    EXPECT_EQ(img->cropped({50, 0, 5, 5}), nullptr);
    auto blurred = img->blurred(2);
    ASSERT_TRUE(blurred->hasPixels());
    auto& b = blurred->pixels()->argb;
    std::uint32_t edgeGrey = b[5 * 40 + 20] & 0xff;
    EXPECT_GT(edgeGrey, 0x10u);
    EXPECT_LT(edgeGrey, 0xf0u);
    EXPECT_EQ(b[5 * 40 + 0] & 0xff, 0u);  // far from the edge, clamped: still black
    auto same = img->blurred(0);
    EXPECT_EQ(same->pixels()->argb, img->pixels()->argb);
}

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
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

namespace {

class ImageFiles : public tuka::test::PlatformTest {
protected:
    // A 4 x 2 PNG file, opaque white.
    static std::string png() {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        std::string bytes;
        cairo_surface_write_to_png_stream(
            s,
            [](void* out, const unsigned char* data, unsigned int length) {
                static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
                return CAIRO_STATUS_SUCCESS;
            },
            &bytes);
        cairo_surface_destroy(s);
        return bytes;
    }
};

}  // namespace

// A named picture's file is picked by its start and decoded when first drawn, once for the
// image and all its copies; a file that is no picture gives way to the next one, and one that
// breaks off after its header draws as the placeholder of its size.
TEST_F(ImageFiles, DecodedOnFirstUseOnceForAllCopies) {
    ASSERT_TRUE(Image::isInManifest("img_star_gray"));  // the bundle's list is read before the move
    const std::string dir = root() + "/resources";
    ASSERT_TRUE(file::makeDirectories(dir + "/images"));
    Bundle::main().setResourcesPath(dir);
    const std::string whole = png();
    struct {
        const char* name;
        std::string at2x, at1x;
        bool decodes;
        float scale;
    } cases[] = {
        {"lazy_whole", whole, "", true, 2},
        {"lazy_not_a_picture", "not a picture at all, just text", whole, true, 1},
        {"lazy_cut_short", whole.substr(0, 40), whole, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.at2x.empty()) {
            ASSERT_TRUE(file::writeAtomic(dir + "/images/" + c.name + "@2x.png", c.at2x));
        }
        if (!c.at1x.empty()) {
            ASSERT_TRUE(file::writeAtomic(dir + "/images/" + c.name + ".png", c.at1x));
        }
        Image::addToManifest(c.name, {2, 1});
        auto image = Image::named(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->scale(), c.scale);
        auto stretched = image->stretchable(1, 0);
        EXPECT_EQ(image->hasPixels(), c.decodes);
        EXPECT_EQ(stretched->pixels(), image->pixels());  // one buffer for both
        auto raster = image->rasterized();
        ASSERT_NE(raster, nullptr);
        if (c.decodes) {
            EXPECT_EQ(raster->width, 4);
            EXPECT_EQ(raster->argb[0], 0xffffffffu);
        } else {
            EXPECT_EQ(raster->width, 4);  // the placeholder at the picture's size and scale
        }
    }
}

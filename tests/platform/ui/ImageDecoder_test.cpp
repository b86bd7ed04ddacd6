#include <cairo.h>

#include <cstdio>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "platform/ui/ImageDecoder.h"
#include "support/HostilePictures.h"

using namespace plat;

namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Data*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A w x h PNG, red on the left half, blue on the right.
Data png(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, w / 2.0, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    Data out;
    cairo_surface_write_to_png_stream(s, appendTo, &out);
    cairo_surface_destroy(s);
    return out;
}

Data jpeg(int w, int h, unsigned char grey) { return tuka::test::greyJpeg(w, h, grey, false); }

TEST(ImageDecoder, ReadsPngAndJpeg) {
    auto p = ImageDecoder::decode(png(8, 4), 2, "photo");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size(), (Size{4, 2}));
    EXPECT_EQ(p->name(), "photo");
    EXPECT_EQ(p->pixels()->argb.front(), 0xffff0000u);
    EXPECT_EQ(p->pixels()->argb.back(), 0xff0000ffu);

    auto j = ImageDecoder::decode(jpeg(10, 6, 0x80));
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->size(), (Size{10, 6}));
    const std::uint32_t px = j->pixels()->argb[0];
    EXPECT_EQ(px >> 24, 0xffu);
    EXPECT_NEAR(static_cast<int>(px & 0xff), 0x80, 2);
}

TEST(ImageDecoder, RefusesWhatIsNoPictureOrTooLarge) {
    Data cutPng = png(8, 4);
    cutPng.resize(cutPng.size() / 2);
    // A PNG header that claims 100000 x 100000 pixels: refused before anything is allocated.
    Data hugePng = png(8, 4);
    for (std::size_t at : {16u, 20u}) {
        hugePng[at] = 0;
        hugePng[at + 1] = 0x01;
        hugePng[at + 2] = 0x86;
        hugePng[at + 3] = 0xa0;
    }
    Data cutJpeg = jpeg(16, 16, 10);
    cutJpeg.resize(20);
    struct Case {
        const char* what;
        Data bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", dataFromString("<html>404</html>")},
        {"half a PNG", cutPng},
        {"a PNG too large", hugePng},
        {"a JPEG too large", jpeg(ImageDecoder::kMaxSide + 1, 1, 0)},
        {"a JPEG cut in its header", cutJpeg},
        {"PNG magic alone", Data{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ImageDecoder::decode(c.bytes, 1, {}, &why), nullptr) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// Pictures within the size bounds whose decode would cost seconds: a progressive JPEG with one
// scan repeated thousands of times (each scan goes over all 65,536 blocks), and a PNG flooded
// with empty chunks. Both are refused, whole and at a box's size, and say why; a picture just
// inside each work bound still decodes, and the chunks a picture does not need are left out.
TEST(ImageDecoder, TheWorkOfADecodeIsBounded) {
    struct Case {
        const char* what;
        Data bytes;
        const char* why;
    };
    const Case cases[] = {
        {"one scan 4000 times", tuka::test::scanBombJpeg(), "more than 100 scans"},
        {"40,000 empty chunks", tuka::test::chunkFloodPng(), "a PNG of more than 4096 chunks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(ImageDecoder::decode(c.bytes, 1, {}, &why), nullptr);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        why.clear();
        EXPECT_EQ(ImageDecoder::decodeToFill(c.bytes, {35, 35}, 2, {}, &why), nullptr);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    const auto progressive = ImageDecoder::decode(tuka::test::scanBombJpeg(64, 80));
    ASSERT_NE(progressive, nullptr);
    EXPECT_EQ(progressive->size(), (Size{64, 64}));
    const auto chunky = ImageDecoder::decode(tuka::test::chunkFloodPng(ImageDecoder::kMaxPngChunks - 10));
    ASSERT_NE(chunky, nullptr);
    EXPECT_EQ(chunky->size(), (Size{16, 16}));
}

}  // namespace

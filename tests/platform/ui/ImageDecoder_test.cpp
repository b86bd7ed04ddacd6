#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/PictureCache.h"
#include "support/HostilePictures.h"
#include "support/PlatformTest.h"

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

// A 16 x 16 JPEG of one ink as a printer's four colours: stored as Adobe does (inverted, with
// its marker, as CMYK or YCCK) or as plain CMYK without the marker.
Data cmykJpeg(J_COLOR_SPACE stored, bool adobe, bool progressive, const unsigned char ink[4]) {
    std::vector<unsigned char> pixel(ink, ink + 4);
    if (adobe)
        for (auto& c : pixel) c = static_cast<unsigned char>(255 - c);
    return tuka::test::solidJpeg(16, 16, pixel, progressive, 95, stored, adobe);
}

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
    // Cut in their pixel data: the library would fill the rest with grey and say nothing.
    Data jpegCutInItsData = jpeg(64, 64, 10);
    jpegCutInItsData.resize(jpegCutInItsData.size() * 2 / 3);
    Data progressiveCut = tuka::test::greyJpeg(64, 64, 10, true);
    progressiveCut.resize(progressiveCut.size() * 2 / 3);
    Data pngWithoutItsEnd = png(8, 4);
    pngWithoutItsEnd.resize(pngWithoutItsEnd.size() - 12);
    struct Case {
        const char* what;
        Data bytes;
        const char* why;
    };
    const Case cases[] = {
        {"empty", {}, "no bytes"},
        {"text", dataFromString("<html>404</html>"), "neither PNG nor JPEG"},
        {"half a PNG", cutPng, "a PNG cut short"},
        {"a PNG without its end", pngWithoutItsEnd, "a PNG cut short"},
        {"a PNG too large", hugePng, "100000 x 100000"},
        {"a JPEG too large", jpeg(ImageDecoder::kMaxSide + 1, 1, 0), "4097 x 1"},
        {"a JPEG cut in its header", cutJpeg, "a JPEG cut short"},
        {"a JPEG cut in its data", jpegCutInItsData, "a JPEG cut short"},
        {"a progressive JPEG cut", progressiveCut, "a JPEG cut short"},
        {"PNG magic alone", Data{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, "a PNG without its header"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ImageDecoder::decode(c.bytes, 1, {}, &why), nullptr) << c.what;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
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
        {"400,000 empty chunks, past the bytes a picture may have", tuka::test::chunkFloodPng(400000),
         "a PNG of more than 4194304 bytes"},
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
    // The chunks a picture does not need cost a look at each: 40,000 of them decode.
    const auto chunky = ImageDecoder::decode(tuka::test::chunkFloodPng());
    ASSERT_NE(chunky, nullptr);
    EXPECT_EQ(chunky->size(), (Size{16, 16}));
}

// A width x height grey PNG of noise in 64 levels, its pixel data in IDAT chunks of `chunk`
// bytes, as some encoders write it.
Data pngInSmallChunks(int width, int height, std::size_t chunk) {
    std::mt19937 rng(91);
    std::vector<unsigned char> rows;
    rows.reserve(static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) rows.push_back(static_cast<unsigned char>(rng() & 63));
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> stream(size);
    compress2(stream.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 9);
    Data png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(static_cast<unsigned>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(static_cast<unsigned>(height) >> (24 - 8 * i));
    }
    header[8] = 8;  // bits, grey
    tuka::test::appendPngChunk(png, "IHDR", header, sizeof header);
    for (std::size_t at = 0; at < size; at += chunk)
        tuka::test::appendPngChunk(png, "IDAT", stream.data() + at, std::min<std::size_t>(chunk, size - at));
    tuka::test::appendPngChunk(png, "IEND", nullptr, 0);
    return png;
}

// An ordinary picture written in small data chunks is bounded by its bytes, not its chunks:
// 2048 x 2048 in 600-byte chunks (more than 5,000 of them) decodes, whole and at a box's size.
TEST(ImageDecoder, APngInSmallChunksDecodes) {
    const Data png = pngInSmallChunks(2048, 2048, 600);
    ASSERT_GT(png.size(), 3'000'000u);
    ASSERT_LT(png.size(), ImageDecoder::kMaxBytes);
    std::string why;
    const auto image = ImageDecoder::decode(png, 1, {}, &why);
    ASSERT_NE(image, nullptr) << why;
    EXPECT_EQ(image->size(), (Size{2048, 2048}));
    std::mt19937 rng(91);
    const unsigned first = rng() & 63;
    EXPECT_EQ(image->pixels()->argb[0], 0xff000000u | first << 16 | first << 8 | first);
    EXPECT_NE(ImageDecoder::decodeToFill(png, {35, 35}, 2, {}, &why), nullptr) << why;
}

// A w x h JPEG of noise, baseline or progressive.
Data noiseJpeg(int w, int h, bool progressive) {
    std::mt19937 rng(10);
    return tuka::test::jpegOfRows(
        w, h, 3, [&](int, unsigned char* row) { std::generate_n(row, w * 3, [&] { return static_cast<unsigned char>(rng()); }); },
        progressive, 90);
}

// Where a marker (0xFF and the byte) first comes.
std::size_t markerAt(const Data& d, unsigned char marker) {
    for (std::size_t i = 0; i + 1 < d.size(); ++i)
        if (d[i] == 0xff && d[i + 1] == marker) return i;
    return d.size();
}

// A JPEG whose data the library reads with a warning of corrupt data is damaged: cut and closed
// with an end marker, with flipped bytes or with bytes left over before its end, it is refused
// and says so (the library would fill in grey or smeared blocks and say nothing). A kind of
// JPEG the library does not read says that.
TEST(ImageDecoder, AJpegReadWithAWarningIsDamaged) {
    const Data whole = noiseJpeg(128, 128, false), progressive = noiseJpeg(128, 128, true);
    auto closedHalf = [](const Data& d) {
        Data out(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2));
        out.push_back(0xff);
        out.push_back(0xd9);
        return out;
    };
    Data flipped = whole;
    const std::size_t data = markerAt(whole, 0xda) + 20;
    // Thirty bytes of the pixel data flipped, none into or out of a marker's 0xFF.
    for (int i = 0, flips = 0; flips < 30; ++i) {
        const std::size_t at = data + (whole.size() - data - 2) * static_cast<std::size_t>(i) / 40;
        if (flipped[at] == 0xff || flipped[at - 1] == 0xff || (flipped[at] ^ 0x5a) == 0xff) continue;
        flipped[at] ^= 0x5a;
        ++flips;
    }
    Data twelveBit = whole;
    twelveBit[markerAt(whole, 0xc0) + 4] = 12;
    Data lossless = whole;
    lossless[markerAt(whole, 0xc0) + 1] = 0xc3;
    Data padded(whole.begin(), whole.end() - 2);
    for (int i = 0; i < 16; ++i) padded.push_back(0);
    padded.push_back(0xff);
    padded.push_back(0xd9);
    struct Case {
        const char* what;
        Data bytes;
        const char* why;  // empty: shown
    };
    const Case cases[] = {
        {"cut in half, closed with an end marker", closedHalf(whole), "a damaged JPEG (Corrupt JPEG data"},
        {"progressive, cut in half and closed", closedHalf(progressive), "a damaged JPEG ("},
        {"30 flipped bytes", flipped, "a damaged JPEG (Corrupt JPEG data"},
        {"12-bit", twelveBit, "a kind of JPEG not supported (Unsupported JPEG data precision 12)"},
        {"lossless", lossless, "a kind of JPEG not supported (Unsupported JPEG process: SOF type 0xc3)"},
        {"bytes left over before the end marker", padded,
         "a damaged JPEG (Corrupt JPEG data: "},
        {"whole", whole, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const auto image = ImageDecoder::decode(c.bytes, 1, {}, &why);
        std::string boxWhy;
        const auto box = ImageDecoder::decodeToFill(c.bytes, {20, 20}, 1, {}, &boxWhy);
        if (!*c.why) {
            EXPECT_NE(image, nullptr) << why;
            EXPECT_NE(box, nullptr) << boxWhy;
            continue;
        }
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        EXPECT_EQ(box, nullptr);
        EXPECT_EQ(boxWhy.rfind(c.why, 0), 0u) << boxWhy;
    }
}

// Printers' pictures come as four colours: Adobe's inverted CMYK and YCCK, plain CMYK, baseline
// and progressive, all read as the colour of their ink.
TEST(ImageDecoder, ReadsFourColourJpegs) {
    const unsigned char red[4] = {0, 255, 255, 0}, darkBlue[4] = {255, 255, 0, 128};
    struct Case {
        const char* what;
        J_COLOR_SPACE stored;
        bool adobe, progressive;
        const unsigned char* ink;
        std::uint32_t rgb;
    };
    const Case cases[] = {
        {"Adobe CMYK", JCS_CMYK, true, false, red, 0xff0000},
        {"Adobe CMYK, progressive", JCS_CMYK, true, true, red, 0xff0000},
        {"Adobe YCCK", JCS_YCCK, true, false, red, 0xff0000},
        {"Adobe YCCK, progressive", JCS_YCCK, true, true, darkBlue, 0x00007f},
        {"plain CMYK", JCS_CMYK, false, false, darkBlue, 0x00007f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const auto image = ImageDecoder::decode(cmykJpeg(c.stored, c.adobe, c.progressive, c.ink), 1, {}, &why);
        ASSERT_NE(image, nullptr) << why;
        EXPECT_EQ(image->size(), (Size{16, 16}));
        const std::uint32_t px = image->pixels()->argb[8 * 16 + 8];
        EXPECT_EQ(px >> 24, 0xffu);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>(px >> shift & 0xff), static_cast<int>(c.rgb >> shift & 0xff), 6) << shift;
        EXPECT_NE(ImageDecoder::decodeToFill(cmykJpeg(c.stored, c.adobe, c.progressive, c.ink), {4, 4}, 1), nullptr);
    }
}

// A PNG's pixel data may inflate to what its rows need and a small margin, no further: a few
// kilobytes that go on to a gigabyte are refused after that much work, whole and at a box's
// size; data just within the margin still decodes.
TEST(ImageDecoder, PixelDataPastWhatThePngsSizeNeedsIsRefused) {
    struct Case {
        int width, height, inflatedMiB;
        bool shown;
    };
    const Case cases[] = {
        {1, 1, 64, false},
        {2048, 2048, 64, false},
        {1, 1, 1, false},
        {1000, 1000, 1, true},  // 1,001,000 bytes needed, 47,576 more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.inflatedMiB) + " MiB");
        const Data bomb = tuka::test::inflateBombPng(c.width, c.height, c.inflatedMiB);
        std::string why;
        const auto image = ImageDecoder::decode(bomb, 1, {}, &why);
        if (c.shown) {
            ASSERT_NE(image, nullptr) << why;
            EXPECT_EQ(image->pixels()->argb[12345], 0xff000000u);
            continue;
        }
        EXPECT_EQ(image, nullptr);
        EXPECT_NE(why.find("inflates past the " + std::to_string(std::uint64_t(c.height) * (c.width + 1)) + " bytes"),
                  std::string::npos) << why;
        why.clear();
        EXPECT_EQ(ImageDecoder::decodeToFill(bomb, {35, 35}, 2, {}, &why), nullptr);
        EXPECT_NE(why.find("inflates past"), std::string::npos) << why;
    }
}

// Every kind of PNG of the decoder's seeds (palette, grey of 1 to 16 bits, transparency,
// interlacing, 16-bit colour) reads as the drawing library reads it.
TEST(ImageDecoder, ReadsEveryKindOfPngAsTheDrawingLibraryDoes) {
    const char* source = std::getenv("TUKA_SOURCE_DIR");
    ASSERT_TRUE(source && *source);
    for (const char* name : {"grey.png", "grey-1bit.png", "grey-2bit-trns.png", "grey-alpha-16.png", "interlaced-rgba.png",
                             "palette-trns.png", "rgb.png", "rgb-16-trns.png", "split.png"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = std::string(source) + "/fuzz/seeds/image_fuzzer/" + name;
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        const auto bytes = plat::file::read(path.string());
        ASSERT_TRUE(bytes);
        std::string why;
        const auto image = ImageDecoder::decode(*bytes, 1, {}, &why);
        ASSERT_NE(image, nullptr) << why;
        const auto px = image->pixels();
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        ASSERT_EQ(px->width, w);
        ASSERT_EQ(px->height, h);
        const bool opaque = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
        int differ = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                     static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
            for (int x = 0; x < w; ++x) {
                const std::uint32_t want = opaque ? row[x] | 0xff000000u : row[x];
                const std::uint32_t got = px->argb[static_cast<std::size_t>(y) * w + x];
                for (int shift = 0; shift < 32; shift += 8)
                    differ += std::abs(static_cast<int>(want >> shift & 0xff) - static_cast<int>(got >> shift & 0xff)) > 1;
            }
        }
        EXPECT_EQ(differ, 0);
        cairo_surface_destroy(s);
    }
}

class PictureQueueTest : public tuka::test::PlatformTest {};

// Pictures decode on queues of their own: a job posted to the shared pool after eight rows'
// pictures that each take their whole bound runs while they all still wait.
TEST_F(PictureQueueTest, PictureDecodesHoldUpNoOtherBackgroundWork) {
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    rowPictureQueue().add([gate] { gate.wait(); });  // the decodes queue behind it
    const Data bomb = tuka::test::inflateBombPng(2048, 2048, 256);
    std::vector<std::shared_ptr<PictureWait>> waits;
    for (int i = 0; i < 8; ++i)
        waits.push_back(PictureCache::shared().pictureLater(std::make_shared<const Data>(bomb), {35, 35}, 2, nullptr));
    std::promise<std::size_t> waiting;
    runInBackground([&waiting] { waiting.set_value(rowPictureQueue().operationCount()); });
    EXPECT_EQ(waiting.get_future().get(), 9u);  // the gate and the eight decodes
    open.set_value();
    testing::internal::CaptureStderr();
    rowPictureQueue().waitUntilIdle();
    runUntilIdle();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tuka::test::linesWith(log, "inflates past"), 8) << log;
}

}  // namespace

#pragma once
// Pictures within every size bound that cost a decoder far more than their size: a progressive
// JPEG with one scan repeated many times, a PNG flooded with empty chunks, and a PNG whose pixel
// data inflates to far more than its size needs.
#include <cairo.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace tuka::test {

// A w x h JPEG whose rows `fill(y, row)` writes, `components` bytes a pixel: three are RGB
// (stored as the library chooses), four are CMYK as stored, written as `stored` (JCS_CMYK or
// JCS_YCCK), with or without Adobe's marker. Baseline or progressive.
inline plat::Data jpegOfRows(int w, int h, int components, const std::function<void(int, unsigned char*)>& fill,
                             bool progressive, int quality = 95, J_COLOR_SPACE stored = JCS_UNKNOWN,
                             bool adobeMarker = true) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = components;
    info.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (stored != JCS_UNKNOWN) {
        jpeg_set_colorspace(&info, stored);
        info.write_Adobe_marker = adobeMarker;
    }
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * static_cast<std::size_t>(components));
    while (info.next_scanline < info.image_height) {
        fill(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    plat::Data out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A w x h JPEG of one colour, given per channel (three: RGB; four: CMYK, see above).
inline plat::Data solidJpeg(int w, int h, const std::vector<unsigned char>& pixel, bool progressive, int quality = 95,
                            J_COLOR_SPACE stored = JCS_UNKNOWN, bool adobeMarker = true) {
    return jpegOfRows(
        w, h, static_cast<int>(pixel.size()),
        [&](int, unsigned char* row) {
            for (int x = 0; x < w; ++x) std::copy(pixel.begin(), pixel.end(), row + x * static_cast<int>(pixel.size()));
        },
        progressive, quality, stored, adobeMarker);
}

// A w x h JPEG of one grey, baseline or progressive.
inline plat::Data greyJpeg(int w, int h, unsigned char grey, bool progressive, int quality = 95) {
    return solidJpeg(w, h, {grey, grey, grey}, progressive, quality);
}

// A JPEG of noise as large as a picture may be (at most maxBytes), or just under.
inline plat::Data largestNoiseJpeg(std::size_t maxBytes) {
    std::mt19937 noise(7);
    plat::Data best;
    for (int side = 1000, step = 512; step >= 8; step /= 2) {
        plat::Data jpeg = jpegOfRows(side, side, 3, [&](int, unsigned char* row) {
            for (int x = 0; x < side * 3; ++x) row[x] = static_cast<unsigned char>(noise());
        }, false, 100);
        if (jpeg.size() <= maxBytes) {
            if (jpeg.size() > best.size()) best = std::move(jpeg);
            side += step;
        } else {
            side -= step;
        }
    }
    return best;
}

// A side x side progressive grey JPEG whose smallest scan comes `repeats` times more before
// the end.
inline plat::Data scanBombJpeg(int side = 2048, int repeats = 4000) {
    const plat::Data whole = greyJpeg(side, side, 0x80, true, 75);
    // Each scan runs from its SOS marker to the next marker that is no restart or stuffed byte.
    std::size_t best = 0, bestSize = 0;
    for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
        if (whole[i] != 0xff || whole[i + 1] != 0xda) continue;
        std::size_t end = i + 2;
        while (end + 1 < whole.size() &&
               !(whole[end] == 0xff && whole[end + 1] != 0x00 && (whole[end + 1] < 0xd0 || whole[end + 1] > 0xd7)))
            ++end;
        if (bestSize == 0 || end - i < bestSize) best = i, bestSize = end - i;
    }
    plat::Data out(whole.begin(), whole.end() - 2);  // without the end marker
    for (int r = 0; r < repeats; ++r)
        out.insert(out.end(), whole.begin() + static_cast<std::ptrdiff_t>(best),
                   whole.begin() + static_cast<std::ptrdiff_t>(best + bestSize));
    out.push_back(0xff);
    out.push_back(0xd9);
    return out;
}

inline std::uint32_t pngCrc(const unsigned char* data, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

// A small PNG with `chunks` empty private chunks before its pixels.
inline plat::Data chunkFloodPng(int chunks = 40000) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    plat::Data png;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<plat::Data*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(s);
    const std::size_t afterHeader = 8 + 25;  // the signature and IHDR
    plat::Data flood;
    const unsigned char type[4] = {'p', 'r', 'V', 't'};
    const auto crc = pngCrc(type, 4);
    for (int i = 0; i < chunks; ++i) {
        const unsigned char chunk[12] = {0, 0, 0, 0, 'p', 'r', 'V', 't', static_cast<unsigned char>(crc >> 24),
                                         static_cast<unsigned char>(crc >> 16), static_cast<unsigned char>(crc >> 8),
                                         static_cast<unsigned char>(crc)};
        flood.insert(flood.end(), chunk, chunk + 12);
    }
    png.insert(png.begin() + afterHeader, flood.begin(), flood.end());
    return png;
}

inline void appendPngChunk(plat::Data& png, const char* type, const unsigned char* data, std::size_t n) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<unsigned char>(n >> shift));
    const std::size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + n);
    const auto crc = pngCrc(png.data() + at, n + 4);
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<unsigned char>(crc >> shift));
}

// A width x height black grey PNG whose zlib stream (whole and valid) goes on to inflate to
// `inflatedMiB` MiB: about a kilobyte for each MiB, in data chunks of 64 KiB.
inline plat::Data inflateBombPng(int width = 1, int height = 1, int inflatedMiB = 64) {
    const std::vector<unsigned char> zeros(std::size_t(1) << 20, 0);
    z_stream z{};
    deflateInit(&z, 9);
    // Flushed pieces follow one another in one stream: the second holds one MiB as any later one.
    auto piece = [&](int flush) {
        std::vector<unsigned char> out(std::size_t(1) << 16);
        z.next_in = const_cast<unsigned char*>(zeros.data());
        z.avail_in = flush == Z_FINISH ? 0 : static_cast<uInt>(zeros.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const auto first = piece(Z_FULL_FLUSH), again = piece(Z_FULL_FLUSH), last = piece(Z_FINISH);
    deflateEnd(&z);
    std::vector<unsigned char> stream(first);
    for (int i = 1; i < inflatedMiB; ++i) stream.insert(stream.end(), again.begin(), again.end());
    stream.insert(stream.end(), last.begin(), last.end() - 4);
    const uLong one = adler32(1, zeros.data(), static_cast<uInt>(zeros.size()));
    uLong sum = one;
    for (int i = 1; i < inflatedMiB; ++i) sum = adler32_combine(sum, one, static_cast<z_off_t>(zeros.size()));
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<unsigned char>(sum >> shift));

    plat::Data png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(static_cast<unsigned>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(static_cast<unsigned>(height) >> (24 - 8 * i));
    }
    header[8] = 8;  // bits, grey
    appendPngChunk(png, "IHDR", header, sizeof header);
    for (std::size_t at = 0; at < stream.size(); at += 65536)
        appendPngChunk(png, "IDAT", stream.data() + at, std::min<std::size_t>(65536, stream.size() - at));
    appendPngChunk(png, "IEND", nullptr, 0);
    return png;
}

// Turns the main run loop as the desktop window does until `done` holds (or 60 s of real time
// pass, a bound on a broken test, never a measure); answers whether it held.
inline bool turnMainLoopUntil(const std::function<bool()>& done) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!done() && Clock::now() < until) {
        plat::RunLoop::main().runDue();
        plat::RunLoop::main().waitAfterRunDue({}, 0.002);
    }
    return done();
}

// Lines of the text that hold `part`.
inline int linesWith(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
}

}  // namespace tuka::test

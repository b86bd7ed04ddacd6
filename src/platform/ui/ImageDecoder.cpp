#include "platform/ui/ImageDecoder.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <jpeglib.h>

namespace plat {
namespace {

bool withinLimits(long long w, long long h) {
    return w > 0 && h > 0 && w <= ImageDecoder::kMaxSide && h <= ImageDecoder::kMaxSide &&
           w * h <= ImageDecoder::kMaxPixels;
}

std::uint32_t be32(const Data& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) << 24 | static_cast<std::uint32_t>(d[at + 1]) << 16 |
           static_cast<std::uint32_t>(d[at + 2]) << 8 | d[at + 3];
}

// ---- PNG ----

bool isPng(const Data& d) {
    static const std::uint8_t magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return d.size() >= 8 && std::memcmp(d.data(), magic, 8) == 0;
}

struct PngReader {
    const Data* data;
    std::size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (length > r->data->size() - r->at) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

std::optional<PixelBuffer> decodePng(const Data& d) {
    // The first chunk must be the header; its size decides before Cairo allocates anything.
    if (d.size() < 33 || std::memcmp(d.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    if (!withinLimits(be32(d, 16), be32(d, 20))) return std::nullopt;
    PngReader reader{&d};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    cairo_surface_flush(s);
    PixelBuffer px;
    px.width = cairo_image_surface_get_width(s);
    px.height = cairo_image_surface_get_height(s);
    px.argb.resize(static_cast<std::size_t>(px.width) * static_cast<std::size_t>(px.height));
    const cairo_format_t format = cairo_image_surface_get_format(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* bytes = cairo_image_surface_get_data(s);
    for (int y = 0; y < px.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < px.width; ++x) {
            std::uint32_t v = row[x];
            if (format == CAIRO_FORMAT_RGB24) v |= 0xff000000u;
            px.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(px.width) + static_cast<std::size_t>(x)] = v;
        }
    }
    cairo_surface_destroy(s);
    return px;
}

// ---- JPEG ----

bool isJpeg(const Data& d) { return d.size() >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff; }

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void onJpegMessage(j_common_ptr) {}  // warnings of damaged files go nowhere

// Only plain old data lives across the jump: the pixels are written into a buffer made before.
std::optional<PixelBuffer> decodeJpeg(const Data& d, int coverWidth = 0, int coverHeight = 0) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.output_message = onJpegMessage;
    auto px = std::make_unique<PixelBuffer>();
    std::vector<unsigned char> row;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, d.data(), static_cast<unsigned long>(d.size()));
    jpeg_read_header(&info, TRUE);
    if (!withinLimits(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    info.out_color_space = JCS_RGB;
    // The library's reduced sizes (1/2, 1/4, 1/8) cost a fraction of the full decode.
    if (coverWidth > 0 && coverHeight > 0) {
        unsigned denom = 8;
        while (denom > 1 && ((info.image_width + denom - 1) / denom < static_cast<unsigned>(coverWidth) ||
                             (info.image_height + denom - 1) / denom < static_cast<unsigned>(coverHeight)))
            denom /= 2;
        info.scale_num = 1;
        info.scale_denom = denom;
    }
    jpeg_start_decompress(&info);
    px->width = static_cast<int>(info.output_width);
    px->height = static_cast<int>(info.output_height);
    px->argb.assign(static_cast<std::size_t>(px->width) * static_cast<std::size_t>(px->height), 0xff000000u);
    row.resize(static_cast<std::size_t>(px->width) * 3);
    while (info.output_scanline < info.output_height) {
        const auto y = static_cast<std::size_t>(info.output_scanline);
        unsigned char* rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::size_t x = 0; x < static_cast<std::size_t>(px->width); ++x)
            px->argb[y * static_cast<std::size_t>(px->width) + x] =
                0xff000000u | static_cast<std::uint32_t>(row[3 * x]) << 16 |
                static_cast<std::uint32_t>(row[3 * x + 1]) << 8 | row[3 * x + 2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return std::move(*px);
}

// Each pixel of the box averages the source pixels under it (premultiplied, so averaging per
// channel is right); a source smaller than the box repeats its pixels.
PixelBuffer resampled(const PixelBuffer& src, int width, int height) {
    PixelBuffer out;
    out.width = width;
    out.height = height;
    out.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    auto span = [](int i, int from, int to) {
        const int a = static_cast<int>(static_cast<long long>(i) * from / to);
        const int b = static_cast<int>(static_cast<long long>(i + 1) * from / to);
        return std::pair<int, int>{a, std::max(b, a + 1)};
    };
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1] = span(y, src.height, height);
        for (int x = 0; x < width; ++x) {
            const auto [x0, x1] = span(x, src.width, width);
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint32_t* row = src.argb.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(src.width);
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += (row[sx] >> (8 * c)) & 0xffu;
            }
            const auto n = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            std::uint32_t v = 0;
            for (int c = 0; c < 4; ++c) v |= static_cast<std::uint32_t>((sum[c] + n / 2) / n) << (8 * c);
            out.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = v;
        }
    }
    return out;
}

}  // namespace

ImagePtr ImageDecoder::decodeToFill(const Data& bytes, Size points, float scale, std::string name) {
    if (!(scale > 0)) scale = 1;
    const float w = std::round(points.width * scale), h = std::round(points.height * scale);
    if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)) return nullptr;
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    std::optional<PixelBuffer> px;
    if (isPng(bytes)) {
        px = decodePng(bytes);
    } else if (isJpeg(bytes)) {
        px = decodeJpeg(bytes, width, height);
    }
    if (!px) return nullptr;
    if (px->width != width || px->height != height) px = resampled(*px, width, height);
    return Image::fromPixels(std::move(*px), scale, std::move(name));
}

ImagePtr ImageDecoder::decode(const Data& bytes, float scale, std::string name) {
    if (!(scale > 0)) scale = 1;
    std::optional<PixelBuffer> px;
    if (isPng(bytes)) {
        px = decodePng(bytes);
    } else if (isJpeg(bytes)) {
        px = decodeJpeg(bytes);
    }
    if (!px) return nullptr;
    return Image::fromPixels(std::move(*px), scale, std::move(name));
}

}  // namespace plat

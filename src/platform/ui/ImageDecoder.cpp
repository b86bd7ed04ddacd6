#include "platform/ui/ImageDecoder.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <jpeglib.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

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

// The chunks Cairo needs for the pixels (the critical ones and the transparency), at most
// kMaxPngChunks in all: the rest (text, compressed text, colour profiles, unknown chunks) is
// left out before the PNG library sees it, so that neither their count nor their inflating
// costs anything.
std::optional<Data> pixelChunks(const Data& d, std::string& why) {
    Data out(d.begin(), d.begin() + 8);
    out.reserve(d.size());
    std::size_t at = 8;
    int chunks = 0;
    while (at + 12 <= d.size()) {
        const std::uint32_t length = be32(d, at);
        if (length > 0x7fffffffu || length > d.size() - at - 12) break;  // cut short: the library says so
        if (++chunks > ImageDecoder::kMaxPngChunks) {
            why = "a PNG of more than " + std::to_string(ImageDecoder::kMaxPngChunks) + " chunks";
            return std::nullopt;
        }
        const char* type = reinterpret_cast<const char*>(d.data() + at + 4);
        const bool critical = (type[0] & 0x20) == 0;
        const std::size_t end = at + 12 + length;
        if (critical || std::memcmp(type, "tRNS", 4) == 0) out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(at), d.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
        if (std::memcmp(type, "IEND", 4) == 0) return out;
    }
    out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(at), d.end());
    return out;
}

std::optional<PixelBuffer> decodePng(const Data& file, std::string& why) {
    // The first chunk must be the header; its size decides before Cairo allocates anything.
    if (file.size() < 33 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
        why = "a PNG without its header";
        return std::nullopt;
    }
    if (!withinLimits(be32(file, 16), be32(file, 20))) {
        why = "a PNG of " + std::to_string(be32(file, 16)) + " x " + std::to_string(be32(file, 20)) + " pixels";
        return std::nullopt;
    }
    const std::optional<Data> chunks = pixelChunks(file, why);
    if (!chunks) return std::nullopt;
    const Data& d = *chunks;
    PngReader reader{&d};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        why = std::string("a damaged PNG (") + cairo_status_to_string(cairo_surface_status(s)) + ")";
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
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}
void onJpegMessage(j_common_ptr) {}  // warnings of damaged files go nowhere

// Called by the library as it reads: a JPEG past the scan bound stops there, as the library's
// own tools bound a hostile file's work.
struct JpegProgress {
    jpeg_progress_mgr manager;
    JpegError* error;
};

void onJpegProgress(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number <= ImageDecoder::kMaxScans) return;
    auto* error = reinterpret_cast<JpegProgress*>(common->progress)->error;
    std::snprintf(error->message, sizeof error->message, "more than %d scans", ImageDecoder::kMaxScans);
    std::longjmp(error->jump, 1);
}

// Only plain old data lives across the jump: the pixels are written into a buffer made before.
std::optional<PixelBuffer> decodeJpeg(const Data& d, std::string& why, int coverWidth = 0, int coverHeight = 0) {
    jpeg_decompress_struct info;
    JpegError error;
    error.message[0] = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.output_message = onJpegMessage;
    JpegProgress progress;
    progress.manager.progress_monitor = onJpegProgress;
    progress.error = &error;
    auto px = std::make_unique<PixelBuffer>();
    std::vector<unsigned char> row;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        why = std::string("a damaged JPEG (") + error.message + ")";
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress.manager;
    jpeg_mem_src(&info, d.data(), static_cast<unsigned long>(d.size()));
    jpeg_read_header(&info, TRUE);
    if (!withinLimits(info.image_width, info.image_height)) {
        why = "a JPEG of " + std::to_string(info.image_width) + " x " + std::to_string(info.image_height) + " pixels";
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

namespace {

struct MainThreadDecodes {
    std::atomic<std::size_t> count{0};
};

MainThreadDecodes& mainThreadDecodes() {
    return *Singleton<MainThreadDecodes>::instance([] { return std::make_shared<MainThreadDecodes>(); });
}

std::optional<PixelBuffer> decodeAny(const Data& bytes, std::string& why, int coverWidth = 0, int coverHeight = 0) {
    if (RunLoop::main().isMainThread()) ++mainThreadDecodes().count;
    if (isPng(bytes)) return decodePng(bytes, why);
    if (isJpeg(bytes)) return decodeJpeg(bytes, why, coverWidth, coverHeight);
    why = bytes.empty() ? "no bytes" : "neither PNG nor JPEG";
    return std::nullopt;
}

}  // namespace

ImagePtr ImageDecoder::decodeToFill(const Data& bytes, Size points, float scale, std::string name, std::string* why) {
    if (!(scale > 0)) scale = 1;
    const float w = std::round(points.width * scale), h = std::round(points.height * scale);
    std::string reason;
    if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)) {
        if (why) *why = "an empty or oversized box";
        return nullptr;
    }
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    std::optional<PixelBuffer> px = decodeAny(bytes, reason, width, height);
    if (!px) {
        if (why) *why = std::move(reason);
        return nullptr;
    }
    if (px->width != width || px->height != height) px = resampled(*px, width, height);
    return Image::fromPixels(std::move(*px), scale, std::move(name));
}

std::size_t ImageDecoder::decodesOnMainThread() { return mainThreadDecodes().count.load(); }

ImagePtr ImageDecoder::decode(const Data& bytes, float scale, std::string name, std::string* why) {
    if (!(scale > 0)) scale = 1;
    std::string reason;
    std::optional<PixelBuffer> px = decodeAny(bytes, reason);
    if (!px) {
        if (why) *why = std::move(reason);
        return nullptr;
    }
    return Image::fromPixels(std::move(*px), scale, std::move(name));
}

}  // namespace plat

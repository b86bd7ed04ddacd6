#include "platform/ui/ImageDecoder.h"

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
#include <jerror.h>
#include <png.h>
#include <zlib.h>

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

// The chunks the pixels need (the critical ones and the transparency): the rest (text,
// compressed text, colour profiles, unknown chunks) is left out before the PNG library sees it,
// so that neither their count nor their inflating costs anything beyond a look at each chunk's
// head. However small its chunks, a file's walk is bounded by its bytes. The image data's spans
// are kept to be checked before the library inflates them.
struct PngChunks {
    Data kept;
    std::vector<std::pair<std::size_t, std::size_t>> imageData;  // offset and length in the file
    bool ended = false;  // the end chunk was reached
};

std::optional<PngChunks> pngChunks(const Data& d, std::string& why) {
    PngChunks out;
    out.kept.assign(d.begin(), d.begin() + 8);
    out.kept.reserve(d.size());
    std::size_t at = 8;
    while (at + 12 <= d.size()) {
        const std::uint32_t length = be32(d, at);
        if (length > 0x7fffffffu || length > d.size() - at - 12) break;
        const char* type = reinterpret_cast<const char*>(d.data() + at + 4);
        const bool critical = (type[0] & 0x20) == 0;
        const std::size_t end = at + 12 + length;
        if (std::memcmp(type, "IDAT", 4) == 0) out.imageData.emplace_back(at + 8, length);
        if (critical || std::memcmp(type, "tRNS", 4) == 0)
            out.kept.insert(out.kept.end(), d.begin() + static_cast<std::ptrdiff_t>(at),
                            d.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
        if (std::memcmp(type, "IEND", 4) == 0) {
            out.ended = true;
            return out;
        }
    }
    why = "a PNG cut short (" + std::to_string(d.size()) + " bytes, without its end)";
    return std::nullopt;
}

// The bytes the image data must inflate to: each row of each pass with its filter byte.
std::uint64_t pngInflatedBytes(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced) {
    const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    const std::uint64_t bits = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(bitDepth);
    auto rows = [&](std::uint64_t w, std::uint64_t h) { return w && h ? h * (1 + (w * bits + 7) / 8) : 0; };
    if (!interlaced) return rows(width, height);
    // Adam7: the passes' first column and row, and their steps.
    static const int x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
    static const int y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t total = 0;
    for (int p = 0; p < 7; ++p)
        total += rows((width + dx[p] - 1 - x0[p]) / dx[p] * (width > static_cast<std::uint32_t>(x0[p])),
                      (height + dy[p] - 1 - y0[p]) / dy[p] * (height > static_cast<std::uint32_t>(y0[p])));
    return total;
}

// Inflates the image data into nothing, to see that it ends within what the declared pixels
// need plus a small margin: a stream that goes on (gigabytes from a few megabytes) is refused
// after that much work, before the library would inflate it all.
bool pngImageDataFits(const Data& d, const PngChunks& chunks, std::uint64_t need, std::string& why) {
    if (chunks.imageData.empty()) {
        why = "a damaged PNG (no pixel data)";
        return false;
    }
    const std::uint64_t most = need + ImageDecoder::kPngInflateMargin;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        why = "a PNG that cannot be inflated now";
        return false;
    }
    unsigned char sink[16384];
    std::uint64_t inflated = 0;
    int status = Z_OK;
    for (const auto& [offset, length] : chunks.imageData) {
        z.next_in = const_cast<unsigned char*>(d.data() + offset);
        z.avail_in = static_cast<uInt>(length);
        while (z.avail_in > 0 && status == Z_OK) {
            z.next_out = sink;
            z.avail_out = sizeof sink;
            status = inflate(&z, Z_NO_FLUSH);
            inflated += sizeof sink - z.avail_out;
            if (status == Z_BUF_ERROR) status = Z_OK;  // no progress without more input
            if (inflated > most) break;
        }
        if (status != Z_OK || inflated > most) break;
    }
    // What inflate holds back once the input is spent.
    while (status == Z_OK && inflated <= most) {
        z.next_out = sink;
        z.avail_out = sizeof sink;
        status = inflate(&z, Z_NO_FLUSH);
        const std::uint64_t more = sizeof sink - z.avail_out;
        inflated += more;
        if (more == 0) break;
    }
    inflateEnd(&z);
    if (inflated > most) {
        why = "a PNG whose pixel data inflates past the " + std::to_string(need) + " bytes its size needs";
        return false;
    }
    if (status != Z_STREAM_END && status != Z_OK) {
        why = "a damaged PNG (its pixel data does not inflate)";
        return false;
    }
    if (status != Z_STREAM_END) {
        why = "a PNG cut short (its pixel data ends early)";
        return false;
    }
    if (inflated < need) {
        why = "a damaged PNG (less pixel data than its size needs)";
        return false;
    }
    return true;
}

struct PngSource {
    const Data* data;
    std::size_t at = 0;
    char message[200] = {};
    std::jmp_buf jump;
};

void onPngError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    std::longjmp(source->jump, 1);
}
void onPngWarning(png_structp, png_const_charp) {}  // warnings of damaged files go nowhere

void readPng(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->data->size() - source->at) png_error(png, "the file ends early");
    std::memcpy(out, source->data->data() + source->at, length);
    source->at += length;
}

// Premultiplied, as the drawing library keeps pixels, rounded as it rounds.
std::uint32_t premultiplied(unsigned r, unsigned g, unsigned b, unsigned a) {
    auto times = [a](unsigned c) {
        const unsigned t = a * c + 0x80;
        return (t + (t >> 8)) >> 8;
    };
    if (a != 0xff) r = times(r), g = times(g), b = times(b);
    return a << 24 | r << 16 | g << 8 | b;
}

// Only plain old data lives across the jump: the pixels go into a buffer made before.
std::optional<PixelBuffer> decodePng(const Data& file, std::string& why) {
    // The first chunk must be the header; its size decides before anything is allocated.
    if (file.size() < 33 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
        why = "a PNG without its header";
        return std::nullopt;
    }
    if (file.size() > ImageDecoder::kMaxBytes) {
        why = "a PNG of more than " + std::to_string(ImageDecoder::kMaxBytes) + " bytes";
        return std::nullopt;
    }
    const std::uint32_t width = be32(file, 16), height = be32(file, 20);
    if (!withinLimits(width, height)) {
        why = "a PNG of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return std::nullopt;
    }
    const int depth = file[24], colourType = file[25];
    const bool depthFits = colourType == 0 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                           : colourType == 3 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                           : colourType == 2 || colourType == 4 || colourType == 6 ? (depth == 8 || depth == 16)
                                                                                      : false;
    if (!depthFits || file[28] > 1) {
        why = "a damaged PNG (its header)";
        return std::nullopt;
    }
    const std::optional<PngChunks> chunks = pngChunks(file, why);
    if (!chunks) return std::nullopt;
    const std::uint64_t need = pngInflatedBytes(width, height, depth, colourType, file[28] == 1);
    if (!pngImageDataFits(file, *chunks, need, why)) return std::nullopt;

    auto px = std::make_unique<PixelBuffer>();
    auto source = std::make_unique<PngSource>();
    source->data = &chunks->kept;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, source.get(), onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "a PNG that cannot be read now";
        return std::nullopt;
    }
    if (setjmp(source->jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = std::string("a damaged PNG (") + source->message + ")";
        return std::nullopt;
    }
    png_set_read_fn(png, source.get(), readPng);
    png_set_user_limits(png, ImageDecoder::kMaxSide, ImageDecoder::kMaxSide);
    png_read_info(png, info);
    // Every kind of PNG as 8-bit RGBA.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height ||
        png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "an unexpected row layout");
    px->width = static_cast<int>(width);
    px->height = static_cast<int>(height);
    px->argb.assign(static_cast<std::size_t>(width) * height, 0);
    // Row by row (each pass of an interlaced picture over the rows before); the end chunk is
    // not read, so nothing past the pixels is inflated.
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(px->argb.data() + static_cast<std::size_t>(y) * width), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    for (std::uint32_t& v : px->argb) {
        const auto* c = reinterpret_cast<const unsigned char*>(&v);
        v = premultiplied(c[0], c[1], c[2], c[3]);
    }
    return std::move(*px);
}

// ---- JPEG ----

bool isJpeg(const Data& d) { return d.size() >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff; }

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool cut = false;
    bool unsupported = false;  // a kind of JPEG the library does not read (12-bit, lossless)
};

void onJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    const int code = info->err->msg_code;
    error->unsupported = code == JERR_BAD_PRECISION || code == JERR_SOF_UNSUPPORTED || code == JERR_NOT_COMPILED ||
                         code == JERR_ARITH_NOTIMPL;
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// The library's warnings of corrupt data are damage it would cover up (grey or smeared blocks,
// the rest of a cut file filled in) and say nothing of: each stops the decode, as a cut file
// does. Bytes left over before the end marker count too: flipped bytes in the pixel data most
// often show only so. Its other warnings are about labels the pixels do not use or the order of
// scans (their number has its own bound) and pass.
void onJpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // the library's trace of what it reads
    auto* error = reinterpret_cast<JpegError*>(info->err);
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF) {
        error->cut = true;
        std::longjmp(error->jump, 1);
    }
    const bool corrupt = code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE ||
                         code == JWRN_MUST_RESYNC || code == JWRN_EXTRANEOUS_DATA || code == JWRN_NOT_SEQUENTIAL;
    if (!corrupt) return;
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Adobe's encoders store CMYK inverted (0 is full ink); others store it as is.
std::uint32_t fromCmyk(unsigned c, unsigned m, unsigned y, unsigned k, bool inverted) {
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    return 0xff000000u | (c * k + 127) / 255 << 16 | (m * k + 127) / 255 << 8 | (y * k + 127) / 255;
}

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
    error.manager.emit_message = onJpegMessage;
    JpegProgress progress;
    progress.manager.progress_monitor = onJpegProgress;
    progress.error = &error;
    auto px = std::make_unique<PixelBuffer>();
    std::vector<unsigned char> row;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        why = error.cut           ? "a JPEG cut short (" + std::to_string(d.size()) + " bytes, without its end)"
              : error.unsupported ? std::string("a kind of JPEG not supported (") + error.message + ")"
                                  : std::string("a damaged JPEG (") + error.message + ")";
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
    // Printers' four-colour pictures come as CMYK (YCCK stored) and are made RGB here.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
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
    const std::size_t channels = cmyk ? 4 : 3;
    row.resize(static_cast<std::size_t>(px->width) * channels);
    while (info.output_scanline < info.output_height) {
        const auto y = static_cast<std::size_t>(info.output_scanline);
        unsigned char* rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        std::uint32_t* out = px->argb.data() + y * static_cast<std::size_t>(px->width);
        for (std::size_t x = 0; x < static_cast<std::size_t>(px->width); ++x) {
            const unsigned char* p = row.data() + channels * x;
            out[x] = cmyk ? fromCmyk(p[0], p[1], p[2], p[3], info.saw_Adobe_marker)
                          : 0xff000000u | static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        }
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

// picture_diff A.png B.png [MAX_PERCENT]: whether two pictures show the same thing. A pixel
// counts as different when one of its channels differs by more than kChannelSlack (smoothing of
// edges and text stays within it); the pictures match when at most MAX_PERCENT of the pixels
// (default 0: none) differ. Prints one line; exit status 0 a match, 1 a difference, 2 a picture
// that cannot be read.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

namespace {

// A channel differs when its values are more than 48 apart on the 0..255 scale, in either
// direction.
constexpr int kChannelSlack = 48;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Answers a null surface both for a file cairo cannot read and for a pixel format other than the
// two 32-bit ones, so main has a single check for "cannot be read".
Surface load(const char* path) {
    Surface s(cairo_image_surface_create_from_png(path), &cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return Surface(nullptr, &cairo_surface_destroy);
    // Both formats cairo reads a PNG into keep a pixel in 32 bits.
    const cairo_format_t format = cairo_image_surface_get_format(s.get());
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return Surface(nullptr, &cairo_surface_destroy);
    // Flushing finishes any pending drawing on the surface before main reads its data directly.
    cairo_surface_flush(s.get());
    return s;
}

// Compares all four bytes of the 32-bit pixel, the top one included. Example: 0x00FF8000 and
// 0x00FFB000 differ by 0x30 = 48 in one lane, which is still within the slack; 0xB1 there (49)
// makes them differ.
bool differ(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
        if (d > kChannelSlack || d < -kChannelSlack) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: picture_diff A.png B.png [MAX_PERCENT]\n";
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        std::fputs("Whether two pictures show the same thing: at most MAX_PERCENT of their pixels (default 0)\n"
                   "differ by more than smoothing does. Prints one line; status 0 a match, 1 a difference,\n"
                   "2 a picture that cannot be read.\n",
                   stdout);
        return 0;
    }
    // Any argument that starts with '-' and has more after it is refused, so a bare "-" goes
    // through as a path.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1]) {
            std::fprintf(stderr, "picture_diff: unknown option \"%s\"\n%s", argv[i], kUsage);
            return 2;
        }
    if (argc < 3 || argc > 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    double maxPercent = 0;
    if (argc == 4) {
        char* end = nullptr;
        maxPercent = std::strtod(argv[3], &end);
        // Trailing text fails the end check, and a NaN fails !(maxPercent >= 0), since NaN
        // compares false with everything.
        if (!end || *end || !(maxPercent >= 0) || maxPercent > 100) {
            std::fprintf(stderr, "picture_diff: MAX_PERCENT is a number from 0 to 100\n");
            return 2;
        }
    }
    Surface a = load(argv[1]), b = load(argv[2]);
    // Both pictures load first; the first one that cannot be read is the one reported.
    for (const auto& [surface, path] : {std::pair{a.get(), argv[1]}, std::pair{b.get(), argv[2]}}) {
        if (!surface) {
            std::printf("%s: not a picture that can be read\n", path);
            return 2;
        }
    }
    const int width = cairo_image_surface_get_width(a.get()), height = cairo_image_surface_get_height(a.get());
    const int widthB = cairo_image_surface_get_width(b.get()), heightB = cairo_image_surface_get_height(b.get());
    // Different sizes count as a difference (status 1), not as an unreadable picture.
    if (width != widthB || height != heightB) {
        std::printf("sizes differ: %dx%d and %dx%d\n", width, height, widthB, heightB);
        return 1;
    }
    const unsigned char* rowsA = cairo_image_surface_get_data(a.get());
    const unsigned char* rowsB = cairo_image_surface_get_data(b.get());
    const int strideA = cairo_image_surface_get_stride(a.get()), strideB = cairo_image_surface_get_stride(b.get());
    long differing = 0;
    for (int y = 0; y < height; ++y) {
        // Rows are reached through the stride because cairo may pad a row beyond width times 4
        // bytes.
        const auto* rowA = reinterpret_cast<const std::uint32_t*>(rowsA + static_cast<std::ptrdiff_t>(y) * strideA);
        const auto* rowB = reinterpret_cast<const std::uint32_t*>(rowsB + static_cast<std::ptrdiff_t>(y) * strideB);
        for (int x = 0; x < width; ++x) differing += differ(rowA[x], rowB[x]);
    }
    const double total = static_cast<double>(width) * height;
    // A picture with no pixels gives 0 % rather than dividing by zero.
    const double percent = total > 0 ? 100.0 * static_cast<double>(differing) / total : 0;
    std::printf("%.3f %% of the pixels differ (%ld of %.0f)\n", percent, differing, total);
    // Example: 25 of 10000 pixels differ, so 0.250 %; this exits 0 with MAX_PERCENT 0.5 and 1 with
    // the default 0.
    return differing > 0 && percent > maxPercent ? 1 : 0;
}

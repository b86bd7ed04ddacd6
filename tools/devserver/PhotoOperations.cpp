// The driver's photo: a small picture drawn for each driver of the fleet, as a PNG.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "Operations.h"

namespace tuka::dev {

namespace {

// The portrait is square, this many pixels on each side.
constexpr int kSide = 96;

// Writes the most significant byte first, the order PNG uses for chunk lengths, image sizes and
// CRCs.
void putBe32(std::string& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// The length counts only the data, while the CRC covers the four type bytes plus the data. For
// example, IEND writes length 0, then "IEND", then the CRC of those four bytes.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    putBe32(out, static_cast<std::uint32_t>(
                     crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// RGB rows, each behind its filter byte (0), deflated.
std::string png(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Filter byte 0 leaves the row unfiltered, so each scanline is width*3+1 bytes (289 for a
        // 96-pixel row).
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(&rgb[static_cast<std::size_t>(y * width * 3)]),
                   static_cast<std::size_t>(width * 3));
    }
    // compressBound gives the worst-case output size, so the buffer is large enough. compress2
    // then writes the real size into packedSize, and the resize trims the buffer to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBe32(header, static_cast<std::uint32_t>(width));
    putBe32(header, static_cast<std::uint32_t>(height));
    // The explicit length of 5 is needed because the literal holds zero bytes, which would
    // otherwise end the string after the 0x02.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", "");
    return out;
}

// Head and shoulders in a light tone on a background coloured by the driver's id.
std::string portrait(const std::string& did) {
    // Each channel takes a different byte of the hash and lands in 60..179. That is always darker
    // than the lightest foreground channel's floor of 210, so the figure stands out.
    const std::uint32_t hash = static_cast<std::uint32_t>(std::hash<std::string>{}(did));
    const std::uint8_t bg[3] = {static_cast<std::uint8_t>(60 + hash % 120), static_cast<std::uint8_t>(60 + (hash >> 8) % 120),
                                static_cast<std::uint8_t>(60 + (hash >> 16) % 120)};
    const std::uint8_t fg[3] = {235, 225, 210};
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kSide * kSide * 3));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The head is a circle of radius 19.2 centred at (48, 36.48). Both body terms share
            // one divisor, so the body is a circle of radius 38.4 centred at y=97.92, below the
            // last row; only its top shows, as shoulders.
            const double dx = x - kSide / 2.0, headY = y - kSide * 0.38, bodyY = y - kSide * 1.02;
            const bool head = dx * dx + headY * headY < (kSide * 0.2) * (kSide * 0.2);
            const bool body = (dx * dx) / (kSide * kSide * 0.16) + (bodyY * bodyY) / (kSide * kSide * 0.16) < 1.0;
            const std::uint8_t* c = head || body ? fg : bg;
            // Pixels are stored row by row as RGB, matching how png slices rows.
            for (int k = 0; k < 3; ++k) rgb[static_cast<std::size_t>((y * kSide + x) * 3 + k)] = c[k];
        }
    }
    return png(kSide, kSide, rgb);
}

}  // namespace

std::string driverPortrait(const std::string& did) { return portrait(did); }

std::string drawBanner(int width, int height, const std::string& seed) {
    const std::uint32_t hash = static_cast<std::uint32_t>(std::hash<std::string>{}(seed));
    // hue rotates which base colour feeds which output channel.
    const int hue = static_cast<int>(hash % 3);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A diagonal gradient with light stripes, its colours turned by the seed.
            const double t = double(x + y) / double(width + height);
            // C++ % keeps the sign of a negative left side, hence abs. The stripes are 12 wide and
            // repeat every 80 along x−2y, shifted by the seed.
            const bool stripe = std::abs((x - y * 2 + static_cast<int>(hash % 97)) % 80) < 12;
            const std::uint8_t base[3] = {static_cast<std::uint8_t>(250 - 40 * t), static_cast<std::uint8_t>(140 + 60 * t),
                                          static_cast<std::uint8_t>(40 + 50 * t)};
            for (int k = 0; k < 3; ++k) {
                // A stripe adds 30; min clamps the result at 255.
                const int v = base[(k + hue) % 3] + (stripe ? 30 : 0);
                rgb[static_cast<std::size_t>((y * width + x) * 3 + k)] = static_cast<std::uint8_t>(std::min(255, v));
            }
        }
    }
    return png(width, height, rgb);
}

void addPhotoOperations(RawOperationTable& table) {
    // The link the client builds for a driver's photo; a driver not in the fleet has none.
    table["p_getdriverphoto"] = {Base::Api, Verb::Get, [](Call& call) -> RawReply {
        const std::string did = call.param("driverId");
        // An empty id or an unknown driver gets a plain-text 404.
        if (did.empty() || !call.world.findDriver(did)) return {404, "text/plain", "no photo"};
        return {200, "image/png", portrait(did)};
    }};
}

}  // namespace tuka::dev

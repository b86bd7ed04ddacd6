// Arbitrary bytes through the picture decoder (PNG, JPEG), whole and at a box's size (the
// library's reduced JPEG sizes): a picture it answers keeps to the decoder's bounds and has
// every pixel it claims.
// Reaches: src/platform/ui/ImageDecoder.cpp
// Reaches-library: libjpeg.so.62 libpng16.so.16
// Links: plat_ui
#include <cstddef>
#include <cstdint>

#include "fuzz/Setup.h"
#include "platform/ui/ImageDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plat::ImageDecoder;
    const plat::Data bytes(data, data + size);
    if (const auto box = ImageDecoder::decodeToFill(bytes, {40, 30}, 2)) {
        const auto px = box->pixels();
        if (!px || px->width != 80 || px->height != 60) __builtin_trap();
    }
    const auto image = ImageDecoder::decode(bytes, 2);
    if (!image) return 0;
    const auto pixels = image->pixels();
    if (!pixels || pixels->width <= 0 || pixels->height <= 0 || pixels->width > ImageDecoder::kMaxSide ||
        pixels->height > ImageDecoder::kMaxSide ||
        static_cast<long long>(pixels->width) * pixels->height > ImageDecoder::kMaxPixels ||
        pixels->argb.size() < static_cast<std::size_t>(pixels->width) * static_cast<std::size_t>(pixels->height))
        __builtin_trap();
    return 0;
}

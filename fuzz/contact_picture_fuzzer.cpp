// Arbitrary bytes as a contact's picture, decoded as a row of the address-book list does it:
// to fill the 35-point avatar at scale 2, within the decoder's bounds of size and work (scans,
// chunks). A picture it answers fills the avatar exactly.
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
    std::string why;
    const auto image = plat::ImageDecoder::decodeToFill(plat::Data(data, data + size), {35, 35}, 2, {}, &why);
    if (!image) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const auto pixels = image->pixels();
    if (!pixels || pixels->width != 70 || pixels->height != 70 || pixels->argb.size() != 70u * 70u) __builtin_trap();
    return 0;
}

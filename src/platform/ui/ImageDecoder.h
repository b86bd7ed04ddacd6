#pragma once
// Pictures from bytes (downloads): PNG through Cairo, JPEG through libjpeg. Outside bytes are
// hostile: the size is read from the header first and a picture past the limits is refused
// before any pixel is allocated.
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Image.h"

namespace plat {

class ImageDecoder {
public:
    static constexpr int kMaxSide = 4096;               // pixels, either way
    static constexpr long long kMaxPixels = 2048 * 2048;  // in all

    // Null when the bytes are neither PNG nor JPEG, are damaged, or exceed the limits.
    static ImagePtr decode(const Data& bytes, float scale = 1, std::string name = {});
    // The picture at the size it is drawn (points x scale pixels, filling the box), so that
    // only those pixels are kept; a JPEG is decoded at the smallest of its reduced sizes that
    // still covers the box. Null as for decode(), or for an empty box.
    static ImagePtr decodeToFill(const Data& bytes, Size points, float scale, std::string name = {});

    ImageDecoder() = delete;
};

}  // namespace plat

#pragma once
// Pictures from bytes (downloads, contact pictures, a page's pictures): PNG through libpng, JPEG
// through libjpeg, as premultiplied ARGB. Outside bytes are hostile: the size is read from the
// header first and a picture past the limits is refused before any pixel is allocated, and the
// work of a decode is bounded by that size too: a JPEG may have at most kMaxScans scans (one
// scan repeated thousands of times costs seconds); a PNG at most kMaxBytes bytes, in chunks of
// any size, of which only those that make the pixels reach the PNG library (a flood of text or
// unknown chunks costs a look at each), and its pixel data may inflate to what its rows need
// plus kPngInflateMargin bytes (a few megabytes may inflate to gigabytes). A JPEG the library
// reads with a warning (damaged data it would fill in) is refused as damaged; one of a kind it
// does not read (12-bit, lossless) is said to be so. Callers off the main thread decode on
// pictureQueue() or rowPictureQueue(), where a slow picture holds up no other work.
#include <cstddef>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Image.h"

namespace plat {

class ImageDecoder {
public:
    static constexpr int kMaxSide = 4096;               // pixels, either way
    static constexpr long long kMaxPixels = 2048 * 2048;  // in all
    static constexpr int kMaxScans = 100;               // an encoder's progressive JPEG has about 10
    static constexpr std::size_t kPngInflateMargin = 64 * 1024;
    // The most a caller fetches for one picture: a larger reply is no picture it shows.
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

    // Null when the bytes are neither PNG nor JPEG, are damaged, or exceed the limits; `why`
    // then says which, in a few words.
    static ImagePtr decode(const Data& bytes, float scale = 1, std::string name = {}, std::string* why = nullptr);
    // The picture at the size it is drawn (points x scale pixels, filling the box), so that
    // only those pixels are kept; a JPEG is decoded at the smallest of its reduced sizes that
    // still covers the box. Null as for decode(), or for an empty box.
    static ImagePtr decodeToFill(const Data& bytes, Size points, float scale, std::string name = {},
                                 std::string* why = nullptr);

    // Decodes run on the main run loop's thread since the services were made: an outside
    // picture's decode belongs on a worker, where its cost holds no person's tap.
    static std::size_t decodesOnMainThread();

    ImageDecoder() = delete;
};

}  // namespace plat

#pragma once

#include <cstddef>

namespace plat {

// What the pixel buffers of keptPixels() hold now, in bytes: those kept for the next drawing
// (a few, bounded in all) and those images hold. For the memory benches, which count them apart.
struct KeptPixelBytes {
    std::size_t kept = 0, inUse = 0;
};
KeptPixelBytes keptPixelBytes();

}  // namespace plat

// Arbitrary bytes as a route file for the location stand-in: read from disk as the program
// reads it, and parsed as text; a route read is points in time order.
// Reaches: src/platform/display/RouteFile.cpp
// Links: plat_display
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/Setup.h"
#include "platform/display/RouteFile.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto parsed = plat::RouteFile::parse(text, &error);
    const std::string path = plat::file::join(plat::Sandbox::temporary(), "route.txt");
    if (!plat::file::writeAtomic(path, text)) return 0;
    const auto loaded = plat::RouteFile::load(path, &error);
    if (parsed.has_value() != loaded.has_value()) std::abort();
    if (!parsed) return 0;
    for (std::size_t i = 1; i < parsed->size(); ++i)
        if ((*parsed)[i].time < (*parsed)[i - 1].time) std::abort();
    return 0;
}

// Arbitrary bytes as JSON text: the client's reader accepts exactly what the JSON library
// accepts, within the same nesting bound, and builds the same value (kinds and bits alike).
// Reaches: src/platform/foundation/JsonReader.cpp
// Links: plat_foundation
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/LibraryJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::size_t depth : {plat::kMaxJsonDepth, std::size_t{2}}) {
        const auto ours = plat::parseJson(text, depth);
        const auto library = tuka::test::libraryParse(text, depth);
        if (ours.has_value() != library.has_value()) {
            std::fprintf(stderr, "the reader %s what the library %s (nesting bound %zu)\n",
                         ours ? "accepts" : "refuses", library ? "accepts" : "refuses", depth);
            std::abort();
        }
        if (ours && !tuka::test::sameValue(*ours, *library)) {
            std::fprintf(stderr, "the reader builds %s where the library builds %s\n", ours->dump().c_str(),
                         library->dump().c_str());
            std::abort();
        }
    }
    return 0;
}

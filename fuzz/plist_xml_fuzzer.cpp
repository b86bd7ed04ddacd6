// libFuzzer entry: arbitrary bytes through the XML property-list reader and through libplist's
// own XML reader; where both read them, the values must be the same, and what ours reads must
// survive the writer. Built by `make fuzz` with clang (-fsanitize=fuzzer,address,undefined).
// Reaches: src/platform/foundation/PropertyList.cpp
// Links: plat_foundation
#include "fuzz/PlistFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tuka::fuzz::xmlBytes(data, size);
}

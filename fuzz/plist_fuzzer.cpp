// libFuzzer entry: arbitrary bytes through the property-list reader, and what it reads back
// through the writer. Built by `make fuzz` with clang (-fsanitize=fuzzer,address,undefined).
// Reaches: src/platform/foundation/PropertyList.cpp
#include "fuzz/PlistFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tuka::fuzz::plistBytes(data, size);
}

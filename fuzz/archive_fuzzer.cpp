// libFuzzer entry: arbitrary bytes through the keyed-archive reader.
// Built by `make fuzz` with clang (-fsanitize=fuzzer,address,undefined).
// Reaches: src/platform/foundation/Archive.cpp
#include "fuzz/PlistFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tuka::fuzz::archiveBytes(data, size);
}

// libFuzzer entry: arbitrary bytes through the vCard reader of the address book. Built by
// `make fuzz` with clang (-fsanitize=fuzzer,address,undefined).
// Reaches: src/platform/device/VCardReader.cpp
// Reaches-library: gconv/
#include "fuzz/VCardFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tuka::fuzz::vcardBytes(data, size);
}

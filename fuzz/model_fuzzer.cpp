// libFuzzer entry: arbitrary bytes through the JSON reader and every reply model's parser.
// Built by `make fuzz` with clang (-fsanitize=fuzzer,address,undefined).
// Reaches: src/Classes/Model/
#include "fuzz/ModelFuzz.h"
#include "fuzz/Setup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tuka::fuzz::parseBytes(data, size);
}

// libFuzzer entry: arbitrary text through the record store's condition parser.
// Built by `make fuzz` with clang (-fsanitize=fuzzer,address,undefined).
// Reaches: src/orvan-framework/Library/OVPredicate.cpp
#include "fuzz/ConditionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tuka::fuzz::conditionBytes(data, size);
}

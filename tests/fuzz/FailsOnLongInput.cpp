// A fuzz target for the runner's own test: it fails (aborts) on any input longer than 16 bytes,
// so a 16-byte seed passes and the first mutation that grows it fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t size) {
    if (size > 16) std::abort();
    return 0;
}

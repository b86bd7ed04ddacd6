// libFuzzer entry: arbitrary bytes as the sandbox's lock file, read for its holder's pid. Built
// by `make fuzz` with clang (-fsanitize=fuzzer,address,undefined).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/SandboxLock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const long pid = plat::SandboxLock::holderIn(std::string_view(reinterpret_cast<const char*>(data), size));
    if (pid < 0) __builtin_trap();  // never a negative pid
    return 0;
}

// libFuzzer entry: arbitrary bytes through the JSON reader and every reply model's parser.
// Built by `make fuzz` with clang (-fsanitize=fuzzer,address,undefined).
#include <cstdlib>
#include <string>

#include "fuzz/ModelFuzz.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/tuka-fuzz-XXXXXX";
    if (mkdtemp(dir)) plat::Sandbox::setRoot(dir);
    plat::Clock::useVirtual();
    plat::RunLoop::main().adoptCurrentThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tuka::fuzz::parseBytes(data, size);
}

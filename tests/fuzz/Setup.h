#pragma once
// What every fuzz target sets up once: a sandbox of its own (removed when the process exits),
// the virtual clock and the main run loop on this thread, as the client's own start would.
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

namespace tuka::fuzz {

inline void setUp() {
    plat::Sandbox::useThrowaway("tuka-fuzz");
    plat::Clock::useVirtual();
    plat::RunLoop::main().adoptCurrentThread();
}

}  // namespace tuka::fuzz

#pragma once
// Waiting on real time for what the network does while the virtual clock stands still.
#include <functional>

#include "platform/foundation/RunLoop.h"

namespace tuka::test {

// Runs the main loop until cond holds (giving up after about 20 s): for transfers that go on
// while another request is held at the server.
inline bool pumpUntil(const std::function<bool()>& cond) {
    auto& loop = plat::RunLoop::main();
    for (int i = 0; i < 4000; ++i) {
        loop.runDue();
        if (cond()) return true;
        loop.waitAfterRunDue({}, 0.005);
    }
    return cond();
}

}  // namespace tuka::test

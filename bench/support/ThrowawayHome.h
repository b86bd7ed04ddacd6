#pragma once
// For benchmarks that start the client inside their own process: a sandbox of their own
// (/tmp/tuka-bench-XXXXXX), removed when the process exits, after the last write at exit (the
// log's flush), and server addresses where nothing answers (nothing they measure waits on the
// network). Settings already in the environment win: a TUKA_HOME given is used and kept. Make
// it first thing in main, before any service exists.
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Sandbox.h"

namespace tuka::bench {

class ThrowawayHome {
public:
    ThrowawayHome() {
        setenv("TUKA_API_BASE", "http://127.0.0.1:9/api/v2", 0);
        setenv("TUKA_PAY_BASE", "http://127.0.0.1:9/pay/api/v2", 0);
        // Never the person's own sandbox.
        if (!std::getenv("TUKA_HOME") && !plat::Sandbox::useThrowaway("tuka-bench")) {
            std::fprintf(stderr, "no throwaway sandbox could be made\n");
            std::exit(1);
        }
    }
    ThrowawayHome(const ThrowawayHome&) = delete;
    ThrowawayHome& operator=(const ThrowawayHome&) = delete;
};

}  // namespace tuka::bench

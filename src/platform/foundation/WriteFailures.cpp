#include "platform/foundation/WriteFailures.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include "platform/foundation/File.h"
#include "platform/foundation/Services.h"

namespace plat {

namespace {

struct FailingSaves {
    std::mutex lock;
    std::set<std::string, std::less<>> kinds;
    bool quiet = false;
};

FailingSaves& failingSaves() {
    return *Singleton<FailingSaves>::instance([] { return std::make_shared<FailingSaves>(); });
}

}  // namespace

bool WriteFailures::note(std::string_view what, bool saved) {
    const std::string reason = saved ? std::string() : file::lastWriteError();
    FailingSaves& state = failingSaves();
    {
        std::lock_guard guard(state.lock);
        const auto at = state.kinds.find(what);
        if (saved) {
            if (at != state.kinds.end()) state.kinds.erase(at);
            return false;
        }
        if (at != state.kinds.end() || state.quiet) return false;
        state.kinds.emplace(what);
    }
    std::fprintf(stderr, "plat: %.*s could not be saved (%s); kept in memory, the next save tries again\n",
                 static_cast<int>(what.size()), what.data(), reason.c_str());
    return true;
}

void WriteFailures::quiet() {
    FailingSaves& state = failingSaves();
    std::lock_guard guard(state.lock);
    state.quiet = true;
}

}  // namespace plat

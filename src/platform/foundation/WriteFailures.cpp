/*
 * Records, for each kind of save, the failure reasons it has already reported, in one process-wide
 * instance guarded by a mutex. note() checks and updates that record under the lock, then prints
 * outside it. A success erases the kind's entry, so its next failure is reported again.
 */
#include "platform/foundation/WriteFailures.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/foundation/File.h"
#include "platform/foundation/Services.h"

namespace plat {

namespace {

struct FailingSaves {
    std::mutex lock;
    std::map<std::string, std::set<std::string>, std::less<>> kinds;  // kind -> reasons said
    bool quiet = false;
    std::function<void(const std::string&)> echo;
};

FailingSaves& failingSaves() {
    return *Singleton<FailingSaves>::instance([] { return std::make_shared<FailingSaves>(); });
}

}  // namespace

bool WriteFailures::note(std::string_view what, bool saved, std::string_view then) {
    // The reason is read before any lock is taken; a successful save has none.
    const std::string reason = saved ? std::string() : file::lastWriteError();
    FailingSaves& state = failingSaves();
    std::function<void(const std::string&)> echo;
    {
        std::lock_guard guard(state.lock);
        const auto at = state.kinds.find(what);
        if (saved) {
            // A success clears every reason recorded for the kind, even when quiet is set.
            if (at != state.kinds.end()) state.kinds.erase(at);
            return false;
        }
        // When quiet, the reason is not recorded either.
        if (state.quiet) return false;
        auto& said = at != state.kinds.end() ? at->second : state.kinds[std::string(what)];
        // A reason already reported for this kind makes note() answer false without printing
        // anything.
        if (!said.insert(reason).second) return false;
        // The echo is copied under the lock and called after it is released, so an echo that calls
        // note() or setEcho() does not block on the non-recursive mutex.
        echo = state.echo;
    }
    std::string line = "plat: " + std::string(what) + " could not be saved (" + reason + "); " + std::string(then);
    // The system refused the write: which file, and what would let it be written.
    if (const std::string path = file::lastWritePath(); !path.empty())
        line += "; file: " + path + "; fix: " + file::fixForUnwritable(path, file::lastWriteErrorNumber());
    std::fprintf(stderr, "%s\n", line.c_str());
    if (echo) echo(line);
    return true;
}

void WriteFailures::setEcho(std::function<void(const std::string& line)> echo) {
    FailingSaves& state = failingSaves();
    std::lock_guard guard(state.lock);
    state.echo = std::move(echo);
}

void WriteFailures::quiet() {
    FailingSaves& state = failingSaves();
    std::lock_guard guard(state.lock);
    state.quiet = true;
}

}  // namespace plat

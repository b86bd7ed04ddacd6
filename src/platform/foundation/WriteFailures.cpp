#include "platform/foundation/WriteFailures.h"

#include <cstdio>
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
    std::set<std::string, std::less<>> kinds;
    bool quiet = false;
    std::function<void(const std::string&)> echo;
};

FailingSaves& failingSaves() {
    return *Singleton<FailingSaves>::instance([] { return std::make_shared<FailingSaves>(); });
}

}  // namespace

bool WriteFailures::note(std::string_view what, bool saved, std::string_view then) {
    const std::string reason = saved ? std::string() : file::lastWriteError();
    FailingSaves& state = failingSaves();
    std::function<void(const std::string&)> echo;
    {
        std::lock_guard guard(state.lock);
        const auto at = state.kinds.find(what);
        if (saved) {
            if (at != state.kinds.end()) state.kinds.erase(at);
            return false;
        }
        if (at != state.kinds.end() || state.quiet) return false;
        state.kinds.emplace(what);
        echo = state.echo;
    }
    const std::string line = "plat: " + std::string(what) + " could not be saved (" + reason + "); " + std::string(then);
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

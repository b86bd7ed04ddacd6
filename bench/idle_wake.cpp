// What a wake with nothing to do costs the client: `tuka` started headless and in a window
// (on a private Xvfb), left alone once its launch's requests are done (the dev server served
// none for 10 s), its processor time over a minute divided by the wakes of its threads in that
// time (the one-second tick and the 3-s location cycle, and whatever they wake). A minute holds
// exactly one change of the status bar's clock, so the window's one frame a minute at rest is
// always in the figure once. Times are the scheduler's nanosecond counts
// (/proc/<pid>/task/*/schedstat), not the tick-granular times of /proc/<pid>/stat.
//
// Two floors are watched over the same minute as the client, side by side with it: a bare
// wake (a fresh process that only sleeps, about as often as the client wakes) and a sleeper of
// the client's resident size (the same, holding as much touched memory as the client has
// resident). On a virtual machine a wake's cost grows with the resident memory of the process
// woken, whatever it does awake (measured here: 0.2 ms a wake at 1 MiB, 0.7 ms at 40 MiB), so
// the second floor tells the client's own work from what its size costs.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/ClientProcess.h"

namespace {

using tuka::bench::ClientProcess;

// The launch's requests come within about 10 s (the version check at 3 s, the push token's
// report at 5 s and what their replies start); settled means no request for longer than the
// widest gap between them.
constexpr auto kQuiet = std::chrono::seconds(10);
constexpr auto kMostSettle = std::chrono::seconds(90);
constexpr auto kWatch = std::chrono::seconds(60);
constexpr const char* kSleeperFlag = "--sleeper-mib=";

// The sleeper: touches memory until it has `mib` resident, then sleeps 0.7 s at a time (the
// client wakes about 80 times a minute).
[[noreturn]] void sleeper(double mib) {
    std::vector<char*> blocks;
    while (tuka::bench::residentMiB(getpid()) < mib) {
        constexpr std::size_t kBlock = 256 * 1024;
        char* b = static_cast<char*>(std::malloc(kBlock));
        if (!b) break;
        std::memset(b, 1, kBlock);
        blocks.push_back(b);
    }
    const timespec pause{0, 700'000'000};
    for (;;) nanosleep(&pause, nullptr);
}

// A fresh process (this program again), so that it holds none of this one's memory.
pid_t startSleeper(double mib) {
    const pid_t pid = fork();
    if (pid == 0) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) {
            self[n] = 0;
            const std::string arg = kSleeperFlag + std::to_string(mib);
            execl(self, self, arg.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    return pid;
}

void stopProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Watched {
    pid_t pid;
    double cpu0 = 0, wakes0 = 0;
    double usPerWake = 0, wakesPerMin = 0, cpuPercent = 0;
};

// Processor time per wake of each process over the same stretch of time.
void watchTogether(std::vector<Watched>& list) {
    for (auto& w : list) {
        w.cpu0 = tuka::bench::cpuSeconds(w.pid);
        w.wakes0 = tuka::bench::wakes(w.pid);
    }
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kWatch);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& w : list) {
        const double cpu = tuka::bench::cpuSeconds(w.pid) - w.cpu0, wakes = tuka::bench::wakes(w.pid) - w.wakes0;
        w.usPerWake = wakes > 0 ? cpu / wakes * 1e6 : 0;
        w.wakesPerMin = wakes / wall * 60;
        w.cpuPercent = 100.0 * cpu / wall;
    }
}

struct Figures {
    double client = 0, bare = 0, sized = 0, clientMiB = 0;
};
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> m;
    return m;
}

void BM_ClientIdle(benchmark::State& state) {
    const bool window = state.range(0) != 0;
    const std::string name = window ? "window" : "headless";
    for (auto _ : state) {
        ClientProcess client(window ? ClientProcess::Mode::Window : ClientProcess::Mode::Headless);
        const bool settled = client.settle(kQuiet, kMostSettle);
        if (!client.running()) {
            std::fprintf(stderr, "%s", client.errors().c_str());
            state.SkipWithError("the client did not start");
            return;
        }
        if (!settled) {
            state.SkipWithError("the client's requests did not stop");
            return;
        }
        const double mib = tuka::bench::residentMiB(client.pid());
        const pid_t bare = startSleeper(0);
        const pid_t sized = startSleeper(mib);
        // Let the sleepers touch their memory and settle into their sleeps.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const long requests = client.requestsServed();
        std::vector<Watched> list{{client.pid()}, {bare}, {sized}};
        watchTogether(list);
        stopProcess(bare);
        stopProcess(sized);
        state.SetIterationTime(list[0].usPerWake / 1e6);
        state.counters["cpu_percent"] = list[0].cpuPercent;
        state.counters["wakes_per_min"] = list[0].wakesPerMin;
        state.counters["us_per_wake"] = list[0].usPerWake;
        state.counters["bare_us_per_wake"] = list[1].usPerWake;
        state.counters["sized_us_per_wake"] = list[2].usPerWake;
        state.counters["resident_MiB"] = mib;
        state.counters["requests_in_watch"] = static_cast<double>(client.requestsServed() - requests);
        figures()[name] = {list[0].usPerWake, list[1].usPerWake, list[2].usPerWake, mib};
    }
    state.SetLabel(window ? "window (Xvfb)" : "headless");
}
BENCHMARK(BM_ClientIdle)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kSleeperFlag, std::strlen(kSleeperFlag)) == 0)
        sleeper(std::atof(argv[1] + std::strlen(kSleeperFlag)));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [name, f] : figures())
        if (f.bare > 0 && f.sized > 0)
            std::printf("%s wake: %.0f us; / bare wake (%.0f us): %.1fx; / a sleeper of its resident %.1f MiB (%.0f us): "
                        "%.1fx\n",
                        name.c_str(), f.client, f.bare, f.client / f.bare, f.clientMiB, f.sized, f.client / f.sized);
    benchmark::Shutdown();
    return 0;
}

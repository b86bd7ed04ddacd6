// What a wake with nothing to do costs the client: `tuka` started headless and in a window
// (on a private Xvfb), left alone once its launch's requests are done (the dev server served
// none for 10 s), its processor time over a minute divided by the wakes of its threads in that
// time (the one-second tick and the 3-s location cycle, and whatever they wake). A minute holds
// exactly one change of the status bar's clock, so the window's one frame a minute at rest is
// always in the figure once. The floor is a bare wake: a process that only sleeps and wakes at
// about the same rate. Prints each client's cost per wake as a multiple of the floor's.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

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

std::map<std::string, double>& perWakeUs() {
    static std::map<std::string, double> m;
    return m;
}

void watch(benchmark::State& state, pid_t pid, const std::string& name) {
    const double cpu0 = tuka::bench::cpuSeconds(pid), wakes0 = tuka::bench::wakes(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kWatch);
    const double cpu = tuka::bench::cpuSeconds(pid) - cpu0, wakes = tuka::bench::wakes(pid) - wakes0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double us = wakes > 0 ? cpu / wakes * 1e6 : 0;
    state.SetIterationTime(us / 1e6);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["wakes_per_min"] = wakes / wall * 60;
    state.counters["us_per_wake"] = us;
    perWakeUs()[name] = us;
}

void BM_ClientIdle(benchmark::State& state) {
    const bool window = state.range(0) != 0;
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
        const long requests = client.requestsServed();
        watch(state, client.pid(), window ? "window" : "headless");
        state.counters["requests_in_watch"] = static_cast<double>(client.requestsServed() - requests);
    }
    state.SetLabel(window ? "window (Xvfb)" : "headless");
}
BENCHMARK(BM_ClientIdle)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A process that sleeps 0.7 s at a time (the client wakes about 85 times a minute).
void BM_BareWake(benchmark::State& state) {
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const timespec pause{0, 700'000'000};
            for (;;) nanosleep(&pause, nullptr);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        watch(state, pid, "bare");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}
BENCHMARK(BM_BareWake)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const double bare = perWakeUs()["bare"];
    for (const char* name : {"headless", "window"})
        if (bare > 0 && perWakeUs()[name] > 0)
            std::printf("%s wake / bare wake: %.1fx (%.0f us against %.0f us)\n", name, perWakeUs()[name] / bare,
                        perWakeUs()[name], bare);
    benchmark::Shutdown();
    return 0;
}

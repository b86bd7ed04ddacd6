// The client's resident memory after its launch settled: `tuka` started headless and in a
// window (on a private Xvfb), read from /proc 8 s after the start, split into the
// program's own anonymous memory and the files it maps (code, fonts). Prints the resident size
// against its goal (33 MiB headless with at most 8 MiB the program's own, 40 MiB in the window)
// beside the proportional size, which shares the pages of the libraries among the processes that
// map them.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "support/ClientProcess.h"

namespace {

using tuka::bench::ClientProcess;

struct Footprint {
    double rss = 0, pss = 0, anon = 0;  // MiB
};

std::map<std::string, Footprint>& footprints() {
    static std::map<std::string, Footprint> m;
    return m;
}

void BM_ClientResident(benchmark::State& state) {
    const bool window = state.range(0) != 0;
    for (auto _ : state) {
        ClientProcess client(window ? ClientProcess::Mode::Window : ClientProcess::Mode::Headless);
        std::this_thread::sleep_for(std::chrono::seconds(8));
        if (!client.running()) {
            std::fprintf(stderr, "%s", client.errors().c_str());
            state.SkipWithError("the client did not start");
            return;
        }
        const std::string rollup = "/proc/" + std::to_string(client.pid()) + "/smaps_rollup";
        const double rss = tuka::bench::residentMiB(client.pid());
        state.SetIterationTime(rss);  // shown in the time column as MiB
        state.counters["rss_MiB"] = rss;
        // Shared libraries count in full in the resident size; the proportional size divides
        // each page among the processes that map it.
        const double pss = tuka::bench::statusField(rollup, "Pss") / 1024;
        state.counters["pss_MiB"] = pss;
        const double anon = tuka::bench::statusField(rollup, "Anonymous") / 1024;
        state.counters["anon_MiB"] = anon;
        state.counters["file_MiB"] = (tuka::bench::statusField(rollup, "Rss") - tuka::bench::statusField(rollup, "Anonymous")) / 1024;
        footprints()[window ? "window" : "headless"] = {rss, pss, anon};
    }
    state.SetLabel(window ? "window (Xvfb)" : "headless");
}
BENCHMARK(BM_ClientResident)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    struct Goal {
        double rss, anon;  // MiB; no bound on the program's own where 0
    };
    const std::map<std::string, Goal> goals{{"headless", {33, 8}}, {"window", {40, 0}}};
    for (const auto& [name, goal] : goals) {
        const Footprint f = footprints()[name];
        if (f.rss <= 0) continue;
        std::printf("%s resident %.1f MiB / %.0f MiB goal: %.2fx (proportional %.1f MiB", name.c_str(), f.rss, goal.rss,
                    f.rss / goal.rss, f.pss);
        if (goal.anon > 0)
            std::printf("; the program's own %.2f MiB / %.0f MiB goal: %.2fx", f.anon, goal.anon, f.anon / goal.anon);
        std::printf(")\n");
    }
    benchmark::Shutdown();
    return 0;
}

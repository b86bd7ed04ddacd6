// What a wake with nothing to do costs the client: `tuka` started headless and in a window
// (on a private Xvfb), left alone once its launch's requests are done (the dev server served
// none for 10 s), its processor time over a minute divided by the wakes of its threads in that
// time (the one-second tick and the 3-s location cycle, and whatever they wake). A minute holds
// exactly one change of the status bar's clock, so the window's one frame a minute at rest is
// always in the figure once. Times are the scheduler's nanosecond counts
// (/proc/<pid>/task/*/schedstat, each thread's kept from its last sample so that one
// that ends takes nothing away), not the tick-granular times of /proc/<pid>/stat.
//
// Two floors are watched over the same minutes as the client, side by side with it, all
// waking as often as the client (its rate counted over 20 s before): a bare sleeper (a tiny
// program on libc alone, about 1.3 MiB resident, that only sleeps) and sleepers of the
// client's resident size (the same program holding as much touched memory as the client has
// resident, touching none of it awake). On a virtual machine a wake's cost grows with the
// resident memory of the process woken, whatever it does awake, so the bare ratio depends on
// the machine and the second floor tells the client's own work from what its size costs
// (goal: at most 1.25x). That cost is not the same for every process of a size: identical
// sleepers watched in the same minutes split into cheap ones, which cost what a bare one does,
// and dear ones, two to three times that, so one sleeper of the size would make the floor a
// toss; five are watched and the floor of a minute is their median.
// Each minute is one round; the program prints the median and range of each ratio over the
// rounds ("--rounds=N", 3 by default).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/ClientProcess.h"
#include "support/Rounds.h"
#include "support/ThreadTally.h"

namespace {

using tuka::bench::ClientProcess;

// The launch's requests come within about 10 s (the version check at 3 s, the push token's
// report at 5 s and what their replies start); settled means no request for longer than the
// widest gap between them.
constexpr auto kQuiet = std::chrono::seconds(10);
constexpr auto kMostSettle = std::chrono::seconds(90);
constexpr auto kCountRate = std::chrono::seconds(20);
constexpr auto kWatch = std::chrono::seconds(60);
constexpr double kGoal = 1.25;
constexpr int kSizedSleepers = 5;

int& rounds() {
    static int n = 3;
    return n;
}

pid_t startSleeper(double mib, long periodUs) {
    std::string program = TUKA_SLEEPER_PROGRAM, size = std::to_string(mib), period = std::to_string(periodUs);
    char* argv[] = {program.data(), size.data(), period.data(), nullptr};
    char* envp[] = {nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp) != 0) return -1;
    return pid;
}

void stopProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Watched {
    pid_t pid;
    double usPerWake = 0, wakesPerMin = 0, cpuPercent = 0;
};

// Processor time per wake of each process over the same stretch of time.
void watchTogether(std::vector<Watched>& list, std::chrono::seconds length) {
    std::vector<tuka::bench::ThreadTally> tallies;
    for (auto& w : list) tallies.emplace_back(w.pid);
    std::vector<tuka::bench::ThreadTally*> all;
    for (auto& t : tallies) all.push_back(&t);
    const auto start = std::chrono::steady_clock::now();
    tuka::bench::ThreadTally::watch(all, length);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const double cpu = tallies[i].cpuSeconds(), wakes = tallies[i].wakes();
        list[i].usPerWake = wakes > 0 ? cpu / wakes * 1e6 : 0;
        list[i].wakesPerMin = wakes / wall * 60;
        list[i].cpuPercent = 100.0 * cpu / wall;
    }
}

struct Figures {
    std::vector<double> client, bare, sized, perBare, perSized, clientWakes, sleeperWakes, requests;
    std::vector<double> perCheapest, perDearest;
    std::vector<std::vector<double>> eachSized;  // per sleeper of the size, its minutes
    double clientMiB = 0, bareMiB = 0, sizedMiB = 0;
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
        // The sleepers wake as often as the client does at rest.
        std::vector<Watched> alone{{client.pid()}};
        watchTogether(alone, kCountRate);
        const double perMin = alone[0].wakesPerMin > 1 ? alone[0].wakesPerMin : 80;
        const long periodUs = static_cast<long>(60e6 / perMin);
        const double mib = tuka::bench::residentMiB(client.pid());
        const pid_t bare = startSleeper(0, periodUs);
        std::vector<pid_t> sized;
        for (int i = 0; i < kSizedSleepers; ++i) sized.push_back(startSleeper(mib, periodUs));
        // Let the sleepers touch their memory and settle into their sleeps.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Figures& f = figures()[name];
        f.clientMiB = mib;
        f.bareMiB = tuka::bench::residentMiB(bare);
        f.sizedMiB = tuka::bench::residentMiB(sized.front());
        f.eachSized.assign(sized.size(), {});
        for (int r = 0; r < rounds(); ++r) {
            const long requests = client.requestsServed();
            std::vector<Watched> list{{client.pid()}, {bare}};
            for (pid_t s : sized) list.push_back({s});
            watchTogether(list, kWatch);
            std::vector<double> sizedNow;
            for (std::size_t i = 0; i < sized.size(); ++i) {
                f.eachSized[i].push_back(list[2 + i].usPerWake);
                if (list[2 + i].usPerWake > 0) sizedNow.push_back(list[2 + i].usPerWake);
            }
            const tuka::bench::Spread floor = tuka::bench::spreadOf(sizedNow);
            f.client.push_back(list[0].usPerWake);
            f.bare.push_back(list[1].usPerWake);
            f.sized.push_back(floor.median);
            if (list[1].usPerWake > 0) f.perBare.push_back(list[0].usPerWake / list[1].usPerWake);
            if (floor.count > 0) {
                f.perSized.push_back(list[0].usPerWake / floor.median);
                f.perCheapest.push_back(list[0].usPerWake / floor.low);
                f.perDearest.push_back(list[0].usPerWake / floor.high);
            }
            f.clientWakes.push_back(list[0].wakesPerMin);
            f.sleeperWakes.push_back(list[2].wakesPerMin);
            f.requests.push_back(static_cast<double>(client.requestsServed() - requests));
        }
        stopProcess(bare);
        for (pid_t s : sized) stopProcess(s);
        const double clientUs = tuka::bench::spreadOf(f.client).median;
        state.SetIterationTime(clientUs / 1e6);
        state.counters["us_per_wake"] = clientUs;
        state.counters["bare_us_per_wake"] = tuka::bench::spreadOf(f.bare).median;
        state.counters["sized_us_per_wake"] = tuka::bench::spreadOf(f.sized).median;
        state.counters["wakes_per_min"] = tuka::bench::spreadOf(f.clientWakes).median;
        state.counters["resident_MiB"] = mib;
    }
    state.SetLabel(window ? "window (Xvfb)" : "headless");
}
BENCHMARK(BM_ClientIdle)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::string show(const std::vector<double>& v, const char* format) {
    return tuka::bench::RoundsReporter::show(tuka::bench::spreadOf(v), format);
}

}  // namespace

int main(int argc, char** argv) {
    rounds() = tuka::bench::roundsFromArgs(argc, argv, 3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nCPU per wake over %d minute(s), client and floors side by side; median (range) over the minutes\n",
                rounds());
    for (const auto& [name, f] : figures()) {
        if (f.client.empty()) continue;
        std::printf("%s: client %s us a wake (%.1f MiB resident, %s wakes a minute, %s requests a minute)\n",
                    name.c_str(), show(f.client, "%.0f").c_str(), f.clientMiB, show(f.clientWakes, "%.0f").c_str(),
                    show(f.requests, "%.0f").c_str());
        std::printf("  bare sleeper (%.1f MiB): %s us; client / bare %s\n", f.bareMiB, show(f.bare, "%.0f").c_str(),
                    show(f.perBare, "%.2fx").c_str());
        std::string each;
        for (const auto& minutes : f.eachSized) each += (each.empty() ? "" : ", ") + show(minutes, "%.0f");
        std::printf("  %d sleepers of the client's size (%.1f MiB, %s wakes a minute), each: %s us\n", kSizedSleepers,
                    f.sizedMiB, show(f.sleeperWakes, "%.0f").c_str(), each.c_str());
        std::printf("  their median: %s us; client / that median %s (goal at most %.2fx: %s)\n",
                    show(f.sized, "%.0f").c_str(), show(f.perSized, "%.2fx").c_str(), kGoal,
                    tuka::bench::spreadOf(f.perSized).median <= kGoal ? "met" : "not met");
        std::printf("  client / the cheapest of them %s, / the dearest %s\n", show(f.perCheapest, "%.2fx").c_str(),
                    show(f.perDearest, "%.2fx").c_str());
    }
    benchmark::Shutdown();
    return 0;
}

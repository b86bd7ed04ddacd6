// The back button's snapshot of the client's home window at scale 2 (the window drawn into an
// image that the next page keeps) against its floor: drawing the same window into a buffer the
// caller keeps between calls. Also the same drawing into a fresh buffer each time, which is
// what a snapshot cost before its buffers were kept (less the copy it also made). The window
// shows home with its map, as a passenger sees it after the first launch: the first-launch
// guide a fresh sandbox opens with is left as its skip button leaves it. The three run in
// alternating rounds (support/Rounds.h), timed by the thread's CPU; the program prints the
// snapshot's and the fresh buffer's time as multiples of the floor's, taken within each round.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Classes/TuKaKit/CommonView/DLLaunchViewController.h"
#include "app/GHRevealViewController.h"
#include "app/TKAppDelegate.h"
#include "app/TKRootViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/ThrowawayHome.h"
#include "support/Rounds.h"

namespace {

// The launched client's key window at home: nothing presented over it.
std::shared_ptr<plat::Window> homeWindow() {
    static auto app = TKAppDelegate::launch();
    static const bool atHome = [] {
        plat::RunLoop::main().runUntilIdle();
        auto nav = std::dynamic_pointer_cast<plat::NavigationController>(app->revealController()->contentViewController());
        auto home = nav ? std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front()) : nullptr;
        if (!home) return false;
        if (auto guide = home->lavc()) guide->tapAction();
        plat::RunLoop::main().runUntil([&nav] { return !nav->presentedViewController(); }, 5);
        plat::RunLoop::main().runUntilIdle();
        return !nav->presentedViewController();
    }();
    return atHome ? plat::Application::shared().keyWindow() : nullptr;
}

void BM_SnapshotHome(benchmark::State& state) {
    auto window = homeWindow();
    plat::render::snapshot(*window, 2);  // fonts and layouts loaded once, as in the client
    for (auto _ : state) benchmark::DoNotOptimize(plat::render::snapshot(*window, 2));
}

void BM_DrawHomeIntoKeptBuffer(benchmark::State& state) {
    auto window = homeWindow();
    plat::PixelBuffer kept;
    plat::render::renderView(kept, *window, 2);
    for (auto _ : state) {
        plat::render::renderView(kept, *window, 2);
        benchmark::DoNotOptimize(kept.argb.data());
    }
}

void BM_DrawHomeIntoFreshBuffer(benchmark::State& state) {
    auto window = homeWindow();
    for (auto _ : state) benchmark::DoNotOptimize(plat::render::renderView(*window, 2));
}

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    if (!homeWindow()) {
        std::fprintf(stderr, "the client did not come to rest at home\n");
        return 1;
    }
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 9);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    all.add("home", {{"snapshot", BM_SnapshotHome}, {"kept_buffer", BM_DrawHomeIntoKeptBuffer},
                     {"fresh_buffer", BM_DrawHomeIntoFreshBuffer}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) { b->MinTime(0.2)->Unit(benchmark::kMillisecond); });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nthread CPU per drawing of home at scale 2, median (range) over %d rounds\n", rounds);
    for (const char* v : {"snapshot", "kept_buffer", "fresh_buffer"})
        std::printf("%-13s %s ms\n", v, R::show(reporter.time("home", v), "%.2f").c_str());
    std::printf("snapshot / drawing into a kept buffer: %s\n",
                R::show(reporter.ratio("home", "snapshot", "kept_buffer"), "%.2fx").c_str());
    std::printf("drawing into a fresh buffer / into a kept one: %s\n",
                R::show(reporter.ratio("home", "fresh_buffer", "kept_buffer"), "%.2fx").c_str());
    benchmark::Shutdown();
    return 0;
}

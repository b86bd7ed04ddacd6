// The back button's snapshot of the client's home window at scale 2 (the window drawn into an
// image that the next page keeps) against its floor: drawing the same window into a buffer the
// caller keeps between calls. Also the same drawing into a fresh buffer each time, which is
// what a snapshot cost before its buffers were kept (less the copy it also made). Prints the
// snapshot's CPU time as a multiple of the floor's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/TKAppDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/ThrowawayHome.h"
#include "support/TimesReporter.h"

namespace {

std::shared_ptr<plat::Window> homeWindow() {
    static auto app = TKAppDelegate::launch();
    plat::RunLoop::main().runUntilIdle();
    return plat::Application::shared().keyWindow();
}

void BM_SnapshotHome(benchmark::State& state) {
    auto window = homeWindow();
    plat::render::snapshot(*window, 2);  // fonts and layouts loaded once, as in the client
    for (auto _ : state) benchmark::DoNotOptimize(plat::render::snapshot(*window, 2));
}
BENCHMARK(BM_SnapshotHome)->Unit(benchmark::kMillisecond);

void BM_DrawHomeIntoKeptBuffer(benchmark::State& state) {
    auto window = homeWindow();
    plat::PixelBuffer kept;
    plat::render::renderView(kept, *window, 2);
    for (auto _ : state) {
        plat::render::renderView(kept, *window, 2);
        benchmark::DoNotOptimize(kept.argb.data());
    }
}
BENCHMARK(BM_DrawHomeIntoKeptBuffer)->Unit(benchmark::kMillisecond);

void BM_DrawHomeIntoFreshBuffer(benchmark::State& state) {
    auto window = homeWindow();
    for (auto _ : state) benchmark::DoNotOptimize(plat::render::renderView(*window, 2));
}
BENCHMARK(BM_DrawHomeIntoFreshBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    benchmark::Initialize(&argc, argv);
    tuka::bench::TimesReporter reporter(tuka::bench::TimesReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double snap = reporter.time("BM_SnapshotHome"), floor = reporter.time("BM_DrawHomeIntoKeptBuffer");
    const double fresh = reporter.time("BM_DrawHomeIntoFreshBuffer");
    if (snap > 0 && floor > 0) std::printf("snapshot / drawing into a kept buffer: %.2fx\n", snap / floor);
    if (fresh > 0 && floor > 0) std::printf("drawing into a fresh buffer / into a kept one: %.2fx\n", fresh / floor);
    benchmark::Shutdown();
    return 0;
}

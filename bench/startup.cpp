// The client's start-up to its first drawn home screen: the whole launch (first-launch flag,
// crash capture, analytics, the map kit, the side menu with its four content screens in the
// key window, location, push registration, the version check's timer) and one drawing of the
// screen, against an empty start: an application whose delegate only puts an empty screen in
// a key window, drawn the same way. Both draw into one buffer kept across the runs, as the
// window does, so neither pays for fresh pages of a 2.9-MB frame (which once made most of the
// empty start and hid the launch's own cost). The ratio is the launch's work over the least
// an application does to show a screen. Also a redraw of the home screen alone. The launch's
// requests go to a closed port on 127.0.0.1. The three run in alternating rounds
// (support/Rounds.h); the program prints the client start over the empty start in real time
// and in the main thread's CPU, the ratios taken within each round.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/TKAppDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ThrowawayHome.h"
#include "support/Rounds.h"

namespace {

class EmptyDelegate : public plat::ApplicationDelegate {
public:
    bool didFinishLaunching(plat::Application&, const plat::LaunchOptions&) override {
        window_ = plat::Window::create();
        window_->setRootViewController(std::make_shared<plat::ViewController>());
        window_->makeKeyAndVisible();
        return true;
    }

private:
    std::shared_ptr<plat::Window> window_;
};

void drop() {
    plat::Application::shared().reset();
    plat::RunLoop::main().reset();
}

plat::PixelBuffer& keptFrame() {
    static plat::PixelBuffer frame;
    return frame;
}

void BM_ClientStart(benchmark::State& state) {
    for (auto _ : state) {
        auto app = TKAppDelegate::launch();
        plat::RunLoop::main().runUntilIdle();
        plat::render::renderScreen(keptFrame(), 2);
        benchmark::DoNotOptimize(keptFrame().argb.data());
        state.PauseTiming();
        app.reset();
        drop();
        state.ResumeTiming();
    }
}

// A full redraw of the client's home screen at scale 2 into a kept buffer, as the window draws
// each changed frame (frames per second in the counter).
void BM_RenderHomeScale2(benchmark::State& state) {
    auto app = TKAppDelegate::launch();
    plat::RunLoop::main().runUntilIdle();
    plat::PixelBuffer frame;
    plat::render::renderScreen(frame, 2);  // fonts and layouts loaded once, as in the client
    for (auto _ : state) {
        plat::render::renderScreen(frame, 2);
        benchmark::DoNotOptimize(frame.argb.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    app.reset();
    drop();
}

void BM_EmptyStart(benchmark::State& state) {
    for (auto _ : state) {
        plat::Application::shared().launch(std::make_shared<EmptyDelegate>());
        plat::RunLoop::main().runUntilIdle();
        plat::render::renderScreen(keptFrame(), 2);
        benchmark::DoNotOptimize(keptFrame().argb.data());
        state.PauseTiming();
        drop();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    // Fonts, pictures and the map kit's first loads are paid once per process: not in a round.
    {
        auto app = TKAppDelegate::launch();
        plat::RunLoop::main().runUntilIdle();
        plat::render::renderScreen(keptFrame(), 2);
        app.reset();
        drop();
    }
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    all.add("start", {{"client", BM_ClientStart}, {"empty", BM_EmptyStart}, {"render_home", BM_RenderHomeScale2}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) { b->MinTime(0.2)->Unit(benchmark::kMillisecond); });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nmedian (range) over %d rounds: real ms, main thread CPU ms\n", rounds);
    for (const char* v : {"client", "empty", "render_home"})
        std::printf("%-12s %-22s %-22s\n", v, R::show(reporter.time("start", v), "%.2f").c_str(),
                    R::show(reporter.cpuTime("start", v), "%.2f").c_str());
    std::printf("client start / empty start: real %s, CPU %s\n",
                R::show(reporter.ratio("start", "client", "empty"), "%.1fx").c_str(),
                R::show(reporter.cpuRatio("start", "client", "empty"), "%.1fx").c_str());
    benchmark::Shutdown();
    return 0;
}

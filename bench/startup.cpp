// The client's start-up to its first drawn home screen: the whole launch (first-launch flag,
// crash capture, analytics, the map kit, the side menu with its four content screens in the
// key window, location, push registration, the version check's timer) and one drawing of the
// screen, against an empty start: an application whose delegate only puts an empty screen in
// a key window, drawn the same way. Both draw into one buffer kept across the runs, as the
// window does, so neither pays for fresh pages of a 2.9-MB frame (which once made most of the
// empty start and hid the launch's own cost). The ratio is the launch's work over the least
// an application does to show a screen. Also a redraw of the home screen alone. The launch's
// requests go to a closed port on 127.0.0.1.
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
#include "support/TimesReporter.h"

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
BENCHMARK(BM_ClientStart)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_RenderHomeScale2)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_EmptyStart)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    benchmark::Initialize(&argc, argv);
    tuka::bench::TimesReporter reporter(tuka::bench::TimesReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double client = reporter.time("BM_ClientStart"), empty = reporter.time("BM_EmptyStart");
    if (client > 0 && empty > 0) std::printf("client start / empty start: %.1fx\n", client / empty);
    benchmark::Shutdown();
    return 0;
}

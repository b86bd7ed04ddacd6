// What the window does on every wake before it decides whether to draw, and what it draws when
// the status bar's minute turns. Measured on the client's home screen a few seconds after its
// start, in alternating rounds (support/Rounds.h), by the thread's CPU:
// - the check when nothing changed: laying out the screen's windows and then either taking
//   the fingerprint of every view ("fingerprint", what the window did before) or the change
//   check (`display::ScreenChangeCheck`, which looks at the views only after a setter counted a
//   change); the floor is a bare pass over the same views (visiting each one and nothing else);
// - the minute's frame: the whole screen drawn again into a kept buffer against the status
//   bar's strip alone (`render::renderScreenArea`).
// Prints each variant's median and range and the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/TKAppDelegate.h"
#include "app/TKClientProgram.h"
#include "app/TKRootViewController.h"
#include "app/installServices.h"
#include "platform/display/ScreenChangeCheck.h"
#include "platform/display/ScreenFingerprint.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "support/Rounds.h"
#include "support/ThrowawayHome.h"

namespace {

void launchHome() {
    static auto app = [] {
        TKClientProgram::prepare();
        installServices();
        // A launch of this version behind it: home, not the first-launch guide.
        std::string everLaunched = TKAppDelegate::kEverLaunchedKey;
        everLaunched.replace(everLaunched.find("%@"), 2, plat::Bundle::main().version());
        plat::UserDefaults::standard().setBool(everLaunched, true);
        plat::UserDefaults::standard().setBool(TKRootViewController::kShowUpdateKey, true);
        auto started = TKClientProgram::start();
        // Its start-up's delayed work done, as a person sees it after a few seconds.
        auto& loop = plat::RunLoop::main();
        loop.performAfter(8, [&loop] { loop.stop(); });
        loop.run();
        return started;
    }();
    for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
}

std::size_t visit(const plat::View& v) {
    std::size_t n = 1;
    for (const auto& s : v.subviews()) n += visit(*s);
    return n;
}

std::size_t& viewCount() {
    static std::size_t n = 0;
    return n;
}

void layOut() {
    for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
}

void fingerprint(benchmark::State& state) {
    launchHome();
    for (auto _ : state) {
        layOut();
        benchmark::DoNotOptimize(plat::display::screenFingerprint());
    }
}

void changeCheck(benchmark::State& state) {
    launchHome();
    static plat::display::ScreenChangeCheck check;
    check.check();  // the frame on the window is of this screen
    for (auto _ : state) {
        layOut();
        benchmark::DoNotOptimize(check.check());
    }
}

void visitViews(benchmark::State& state) {
    launchHome();
    std::size_t n = 0;
    for (auto _ : state) {
        n = 0;
        for (auto& w : plat::Keyboard::screenWindows()) n += visit(*w);
        benchmark::DoNotOptimize(n);
    }
    viewCount() = n;
}

plat::PixelBuffer& frame() {
    static plat::PixelBuffer px = [] {
        launchHome();
        return plat::render::renderScreen(2);
    }();
    return px;
}

void wholeScreen(benchmark::State& state) {
    auto& px = frame();
    for (auto _ : state) plat::render::renderScreen(px.argb.data(), px.width, px.height, px.width * 4, 2);
}

void statusBarStrip(benchmark::State& state) {
    auto& px = frame();
    const plat::Rect strip{0, 0, static_cast<float>(plat::Device::current().screenWidth()), 20};
    for (auto _ : state) plat::render::renderScreenArea(px.argb.data(), px.width, px.height, px.width * 4, 2, strip);
}

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 7);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    all.add("check", {{"fingerprint", fingerprint}, {"change_check", changeCheck}, {"visit", visitViews}});
    all.add("minute", {{"whole", wholeScreen}, {"strip", statusBarStrip}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) { b->MinTime(0.2)->Unit(benchmark::kMicrosecond); });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nthread CPU, median (range) over %d rounds; home shows %zu views\n", rounds, viewCount());
    std::printf("check at rest: fingerprint %s us, change check %s us, bare visit %s us\n",
                R::show(reporter.time("check", "fingerprint"), "%.2f").c_str(),
                R::show(reporter.time("check", "change_check"), "%.2f").c_str(),
                R::show(reporter.time("check", "visit"), "%.2f").c_str());
    std::printf("  fingerprint / visit %s, change check / visit %s\n",
                R::show(reporter.ratio("check", "fingerprint", "visit"), "%.2fx").c_str(),
                R::show(reporter.ratio("check", "change_check", "visit"), "%.2fx").c_str());
    std::printf("the minute's frame: whole screen %s us, status bar strip %s us, strip / whole %s\n",
                R::show(reporter.time("minute", "whole"), "%.0f").c_str(),
                R::show(reporter.time("minute", "strip"), "%.0f").c_str(),
                R::show(reporter.ratio("minute", "strip", "whole"), "%.3fx").c_str());
    benchmark::Shutdown();
    return 0;
}

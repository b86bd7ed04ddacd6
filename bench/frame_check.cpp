// What the window does on every wake before it decides whether to draw: lay out the screen's
// windows and take the fingerprint of what they show. Measured on the client's home screen
// a few seconds after its start, when nothing changed since the last wake,
// against its floor, a bare pass over the same views (visiting each one and nothing else).
// Prints the check's CPU time as a multiple of the floor's and the number of views.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/TKAppDelegate.h"
#include "app/TKClientProgram.h"
#include "app/TKRootViewController.h"
#include "app/installServices.h"
#include "platform/display/ScreenFingerprint.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "support/ThrowawayHome.h"
#include "support/TimesReporter.h"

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

void BM_FrameCheckUnchanged(benchmark::State& state) {
    launchHome();
    for (auto _ : state) {
        for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
        benchmark::DoNotOptimize(plat::display::screenFingerprint());
    }
}
BENCHMARK(BM_FrameCheckUnchanged)->Unit(benchmark::kMicrosecond);

void BM_VisitViews(benchmark::State& state) {
    launchHome();
    std::size_t n = 0;
    for (auto _ : state) {
        n = 0;
        for (auto& w : plat::Keyboard::screenWindows()) n += visit(*w);
        benchmark::DoNotOptimize(n);
    }
    viewCount() = n;
}
BENCHMARK(BM_VisitViews)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    benchmark::Initialize(&argc, argv);
    tuka::bench::TimesReporter reporter(tuka::bench::TimesReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double check = reporter.time("BM_FrameCheckUnchanged"), floor = reporter.time("BM_VisitViews");
    if (check > 0 && floor > 0)
        std::printf("frame check / bare visit of %zu views: %.1fx (%.1f us against %.1f us)\n", viewCount(),
                    check / floor, check, floor);
    benchmark::Shutdown();
    return 0;
}

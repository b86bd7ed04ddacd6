// Speed of the Gaussian blur on a full-screen snapshot (640 x 1136 pixels), the recording
// overlay's background: the passenger waits for it between pressing the call button and
// seeing the overlay. The floor is 40 ms of CPU for a full screen at any radius; each radius
// prints its time as a share of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/ui/Image.h"
#include "support/TimesReporter.h"

namespace {

constexpr double kFloorMs = 40;
// 0.9 pt is the widest radius the Gaussian's own weights take (below 2 px); 4 pt is the
// recording overlay's.
const float kRadii[] = {0.5f, 0.9f, 1.0f, 4.0f, 16.0f};

plat::ImagePtr snapshot() {
    plat::PixelBuffer px;
    px.width = 640;
    px.height = 1136;
    px.argb.resize(static_cast<std::size_t>(px.width) * px.height);
    for (std::size_t i = 0; i < px.argb.size(); ++i)
        px.argb[i] = 0xff000000u | static_cast<std::uint32_t>((i * 2654435761u) & 0x00ffffffu);
    return plat::Image::fromPixels(std::move(px), 2);
}

std::string label(float radius) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f pt", static_cast<double>(radius));
    return text;
}

void blur(benchmark::State& state, float radius) {
    auto image = snapshot();
    for (auto _ : state) benchmark::DoNotOptimize(image->blurred(radius));
}

}  // namespace

int main(int argc, char** argv) {
    for (float radius : kRadii)
        benchmark::RegisterBenchmark(("BM_BlurSnapshot/" + label(radius)).c_str(), blur, radius)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    tuka::bench::TimesReporter reporter(tuka::bench::TimesReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (float radius : kRadii) {
        const double ms = reporter.time("BM_BlurSnapshot/" + label(radius));
        if (ms > 0) std::printf("blur at %s / %.0f ms floor: %.2fx\n", label(radius).c_str(), kFloorMs, ms / kFloorMs);
    }
    benchmark::Shutdown();
    return 0;
}

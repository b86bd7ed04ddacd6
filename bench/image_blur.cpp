// Speed of the Gaussian blur on a full-screen snapshot (640 x 1136 pixels), the recording
// overlay's background: the passenger waits for it between pressing the call button and
// seeing the overlay.
#include <benchmark/benchmark.h>

#include "platform/ui/Image.h"

namespace {

plat::ImagePtr snapshot() {
    plat::PixelBuffer px;
    px.width = 640;
    px.height = 1136;
    px.argb.resize(static_cast<std::size_t>(px.width) * px.height);
    for (std::size_t i = 0; i < px.argb.size(); ++i)
        px.argb[i] = 0xff000000u | static_cast<std::uint32_t>((i * 2654435761u) & 0x00ffffffu);
    return plat::Image::fromPixels(std::move(px), 2);
}

void BM_BlurSnapshot(benchmark::State& state) {
    auto image = snapshot();
    const float radius = static_cast<float>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(image->blurred(radius));
    state.SetLabel("radius " + std::to_string(state.range(0)) + " pt");
}
BENCHMARK(BM_BlurSnapshot)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

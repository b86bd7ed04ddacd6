// Speed of the Gaussian blur on a full-screen snapshot (640 x 1136 pixels), the recording
// overlay's background: the passenger waits for it between pressing the call button and
// seeing the overlay. Its floor is a plain three-pass box blur of the same picture and spread:
// three boxes a direction whose variances add up to the Gaussian's, with running sums per
// channel and the edge pixels repeated, into buffers kept between calls. Both run in
// alternating rounds (support/Rounds.h), timed by the thread's CPU; the program prints, per
// radius, the client's blur as a multiple of the floor's (median and range of the ratios taken
// within each round).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "support/Rounds.h"

namespace {

constexpr int kWidth = 640, kHeight = 1136;
constexpr float kScale = 2;
// 0.9 pt is the widest radius the Gaussian's own weights take (below 2 px); 4 pt is the
// recording overlay's.
const float kRadii[] = {0.5f, 0.9f, 1.0f, 4.0f, 16.0f};

plat::PixelBuffer picture() {
    plat::PixelBuffer px;
    px.width = kWidth;
    px.height = kHeight;
    px.argb.resize(static_cast<std::size_t>(px.width) * px.height);
    for (std::size_t i = 0; i < px.argb.size(); ++i)
        px.argb[i] = 0xff000000u | static_cast<std::uint32_t>((i * 2654435761u) & 0x00ffffffu);
    return px;
}

std::string label(float radius) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f_pt", static_cast<double>(radius));
    return text;
}

void blur(benchmark::State& state, float radius) {
    auto image = plat::Image::fromPixels(picture(), kScale);
    for (auto _ : state) benchmark::DoNotOptimize(image->blurred(radius));
}

// Box widths (odd) of three boxes whose variances sum to sigma squared as nearly as they can.
std::array<int, 3> boxWidths(double sigma) {
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(ideal);
    if (lower % 2 == 0) --lower;
    const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) out[static_cast<std::size_t>(i)] = i < m ? lower : lower + 2;
    return out;
}

// One box pass of half-width r along lines of `count` pixels `step` apart, `lines` of them
// `stride` apart; the edge pixels stand in past the ends.
void boxPass(const std::uint32_t* in, std::uint32_t* out, int lines, int count, std::size_t stride, std::size_t step,
             int r) {
    const double inv = 1.0 / (2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        const std::uint32_t* src = in + static_cast<std::size_t>(l) * stride;
        std::uint32_t* dst = out + static_cast<std::size_t>(l) * stride;
        auto at = [&](int i) { return src[static_cast<std::size_t>(std::clamp(i, 0, count - 1)) * step]; };
        int sum[4] = {};
        for (int i = -r; i <= r; ++i)
            for (int c = 0; c < 4; ++c) sum[c] += static_cast<int>((at(i) >> (8 * c)) & 0xff);
        for (int i = 0; i < count; ++i) {
            std::uint32_t px = 0;
            for (int c = 0; c < 4; ++c) px |= static_cast<std::uint32_t>(sum[c] * inv + 0.5) << (8 * c);
            dst[static_cast<std::size_t>(i) * step] = px;
            const std::uint32_t add = at(i + r + 1), sub = at(i - r);
            for (int c = 0; c < 4; ++c)
                sum[c] += static_cast<int>((add >> (8 * c)) & 0xff) - static_cast<int>((sub >> (8 * c)) & 0xff);
        }
    }
}

void boxFloor(benchmark::State& state, float radius) {
    const plat::PixelBuffer in = picture();
    std::vector<std::uint32_t> a(in.argb.size()), b(in.argb.size());
    const auto widths = boxWidths(static_cast<double>(radius * kScale));
    const std::size_t w = static_cast<std::size_t>(kWidth);
    for (auto _ : state) {
        const std::uint32_t* src = in.argb.data();
        std::uint32_t* dst = a.data();
        for (int width : widths) {  // rows
            boxPass(src, dst, kHeight, kWidth, w, 1, width / 2);
            src = dst;
            dst = dst == a.data() ? b.data() : a.data();
        }
        for (int width : widths) {  // columns
            boxPass(src, dst, kWidth, kHeight, 1, w, width / 2);
            src = dst;
            dst = dst == a.data() ? b.data() : a.data();
        }
        benchmark::DoNotOptimize(src);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 7);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    for (float radius : kRadii)
        all.add(label(radius), {{"blur", [radius](benchmark::State& s) { blur(s, radius); }},
                                {"box_floor", [radius](benchmark::State& s) { boxFloor(s, radius); }}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) { b->MinTime(0.2)->Unit(benchmark::kMillisecond); });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nthread CPU per blur of %d x %d, median (range) over %d rounds\n", kWidth, kHeight, rounds);
    std::printf("%-8s %-20s %-20s %-20s\n", "radius", "blur ms", "box floor ms", "blur / floor");
    for (float radius : kRadii) {
        const std::string g = label(radius);
        std::printf("%-8s %-20s %-20s %-20s\n", g.c_str(), R::show(reporter.time(g, "blur"), "%.1f").c_str(),
                    R::show(reporter.time(g, "box_floor"), "%.1f").c_str(),
                    R::show(reporter.ratio(g, "blur", "box_floor"), "%.2fx").c_str());
    }
    benchmark::Shutdown();
    return 0;
}

// Speed of the voice encoder as a real-time factor: seconds of speech encoded per second of
// work ("x_realtime"). A voice order of 13 s must convert well within a blink on the phone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "Classes/TuKaKit/TuKaUtils/VoiceConvert.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"

namespace {

constexpr double kSeconds = 60.0;

// Gliding pitch with formant-shaped harmonics, in syllables: close enough to speech for the
// codec's search to do its usual work.
plat::Data speechLikePcm(double seconds) {
    const int rate = 8000;
    const auto n = static_cast<std::size_t>(seconds * rate);
    plat::Data out;
    out.reserve(2 * n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f0 = 140 + 40 * std::sin(2 * std::numbers::pi * 0.7 * t);
        phase += 2 * std::numbers::pi * f0 / rate;
        const double syllable = std::fmod(t, 0.25) / 0.25;
        const double envelope = syllable < 0.8 ? std::pow(std::sin(std::numbers::pi * syllable / 0.8), 2) : 0;
        const double f1 = 500 + 300 * std::sin(2 * std::numbers::pi * 1.3 * t);
        double v = 0;
        for (int k = 1; k * f0 < 3600; ++k) {
            const double f = k * f0;
            const double gain = std::exp(-std::pow((f - f1) / 200, 2)) +
                                0.6 * std::exp(-std::pow((f - 1500) / 250, 2)) +
                                0.3 * std::exp(-std::pow((f - 2600) / 300, 2)) + 0.05;
            v += gain * std::sin(k * phase) / std::sqrt(k);
        }
        const auto s = static_cast<std::uint16_t>(static_cast<short>(std::lround(2500 * envelope * v)));
        out.push_back(static_cast<std::uint8_t>(s & 0xFF));
        out.push_back(static_cast<std::uint8_t>(s >> 8));
    }
    return out;
}

void BM_AmrEncodeSpeech(benchmark::State& state) {
    // The conversion leaves a copy in the caches folder: keep it in a throw-away root.
    char root[] = "/tmp/tuka-bench-amr-XXXXXX";
    if (!mkdtemp(root)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    plat::Sandbox::setRoot(root);
    const plat::Data pcm = speechLikePcm(kSeconds);
    std::size_t amrBytes = 0;
    for (auto _ : state) {
        auto amr = convertPcmToAmr(pcm, 1, 16);
        amrBytes = amr ? amr->size() : 0;
        benchmark::DoNotOptimize(amr);
    }
    state.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["amr_bytes"] = static_cast<double>(amrBytes);
    plat::file::removeAll(root);
}
BENCHMARK(BM_AmrEncodeSpeech)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// How long a picture shown alone (the driver's face, 96 x 96 JPEG) waits for its decode when a
// list has just asked for twenty rows' pictures: rows of an ordinary 32-KB 16-bit interlaced
// 2048 x 2048 PNG that is slow to decode, against rows of small JPEGs that decode at once (the
// floor). The rows ask as a screen of contacts does (each its own bytes, at the 35-point avatar's
// size at scale 2) and hold their waits; the face is asked for right after them, and its wait
// is from its ask to its decoded picture (real time). Between runs the rows let go of their
// waits and what still runs ends, untimed. A third variant decodes the face on the rows' queue,
// behind them, as when every picture shared one worker. Variants alternate (support/Rounds.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/PictureCache.h"
#include "support/HostilePictures.h"
#include "support/Rounds.h"

namespace {

// One colour in 16 bits a channel, interlaced: 32 MiB of pixel data inflated from 32 KB.
plat::Data slowPng() {
    plat::Data out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<plat::Data*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    const int side = 2048;
    png_set_IHDR(png, info, side, side, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<unsigned char> row(side * 8);
    for (int x = 0; x < side; ++x) {
        const unsigned char px[8] = {0x3a, 0x00, 0x8e, 0x00, 0xe8, 0x00, 0xff, 0xff};
        std::copy(px, px + 8, row.begin() + x * 8);
    }
    std::vector<png_bytep> rows(side, row.data());
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Pictures {
    plat::Data slow = slowPng(), fast = tuka::test::greyJpeg(64, 64, 0x80, false, 75),
               face = tuka::test::greyJpeg(96, 96, 0x80, false, 75);
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

// Twenty rows ask, then the face; the face's wait is the iteration's time.
void faceAfterRows(benchmark::State& state, const plat::Data* rowBytes, bool oneQueue) {
    auto& cache = plat::PictureCache::shared();
    for (auto _ : state) {
        std::vector<std::shared_ptr<plat::PictureWait>> waits;
        for (int i = 0; i < 20; ++i)
            waits.push_back(cache.pictureLater(std::make_shared<const plat::Data>(*rowBytes), {35, 35}, 2, nullptr));
        std::promise<void> decoded;
        const auto asked = std::chrono::steady_clock::now();
        (oneQueue ? plat::rowPictureQueue() : plat::pictureQueue()).add([&decoded] {
            benchmark::DoNotOptimize(plat::ImageDecoder::decode(pictures().face));
            decoded.set_value();
        });
        decoded.get_future().wait();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        waits.clear();  // the rows leave the screen
        plat::rowPictureQueue().waitUntilIdle();
        plat::RunLoop::main().runUntilIdle();
    }
}

}  // namespace

int main(int argc, char** argv) {
    plat::RunLoop::main().adoptCurrentThread();
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 3);
    benchmark::Initialize(&argc, argv);
    auto& p = pictures();
    tuka::bench::Rounds all;
    all.add("face", {{"after_fast_rows", [&p](benchmark::State& s) { faceAfterRows(s, &p.fast, false); }},
                     {"after_slow_rows", [&p](benchmark::State& s) { faceAfterRows(s, &p.slow, false); }},
                     {"one_queue_after_slow_rows", [&p](benchmark::State& s) { faceAfterRows(s, &p.slow, true); }}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
    });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nthe face's wait, real time, median (range) over %d rounds; a slow row is %zu bytes\n", rounds,
                p.slow.size());
    std::printf("after 20 fast rows %s ms, after 20 slow rows %s ms (%s), on one queue behind 20 slow rows %s ms (%s)\n",
                R::show(reporter.time("face", "after_fast_rows"), "%.1f").c_str(),
                R::show(reporter.time("face", "after_slow_rows"), "%.1f").c_str(),
                R::show(reporter.ratio("face", "after_slow_rows", "after_fast_rows"), "%.2fx").c_str(),
                R::show(reporter.time("face", "one_queue_after_slow_rows"), "%.0f").c_str(),
                R::show(reporter.ratio("face", "one_queue_after_slow_rows", "after_fast_rows"), "%.0fx").c_str());
    benchmark::Shutdown();
    return 0;
}

// Speed of the Gaussian blur on a full-screen snapshot (640 x 1136 pixels), the recording
// overlay's background: the passenger waits for it between pressing the call button and
// seeing the overlay. Its floor is a competent integer three-pass box blur of the same picture
// and spread: three boxes a direction whose variances add up to the Gaussian's, each pass with
// running sums in integers (along a row per channel, the edge pixels read only where a box
// reaches past them; down the columns a whole row of sums at a time), a division by multiply
// and shift, between two pictures kept across calls. Before timing, the floor's result is
// checked against the client's (within a level away from the borders, where both read the
// picture itself). Both run in alternating rounds (support/Rounds.h), timed by the thread's
// CPU; the program prints, per radius, the client's blur as a multiple of the floor's (median
// and range of the ratios taken within each round). Under 2 px the client uses the Gaussian's
// own weights; those radii are printed apart, against the same floor.
// Then the first blur of a process, as the first press of the call button meets it: fresh
// processes, each blurring the picture at the overlay's radius twice (wall time and minor page
// faults of each); the second blur of the same process is the floor of the first. Cold processes
// alternate with ones that first blur a tiny picture at the same radius (what a warm-up of the
// blur's code could do).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "support/Rounds.h"

extern char** environ;

namespace {

constexpr int kWidth = 640, kHeight = 1136;
constexpr float kScale = 2;
// 0.9 pt is the widest radius the Gaussian's own weights take (below 2 px); 4 pt is the
// recording overlay's.
const float kRadii[] = {0.5f, 0.9f, 1.0f, 4.0f, 16.0f};
// The client's blur takes three boxes from this deviation (pixels) on.
constexpr float kBoxesFromPixels = 2.0f;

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

// Division by the box's width as an integer multiply and shift, exact to well under a level
// for sums of up to 255 times the width.
struct Divide {
    explicit Divide(int width) : mul(static_cast<std::uint32_t>(std::lround(double(1 << 24) / width))) {}
    std::uint8_t operator()(std::uint32_t sum) const { return static_cast<std::uint8_t>((sum * mul + (1u << 23)) >> 24); }
    std::uint32_t mul;
};

// One box pass of half-width r along each row, running sums per channel in integers; the
// row's end pixels stand in past its ends, read only where the box reaches past them.
void boxRows(const std::uint32_t* in, std::uint32_t* out, int w, int h, int r) {
    const Divide divide(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = reinterpret_cast<const std::uint8_t*>(in + static_cast<std::size_t>(y) * w);
        std::uint8_t* dst = reinterpret_cast<std::uint8_t*>(out + static_cast<std::size_t>(y) * w);
        std::uint32_t sum[4];
        for (int c = 0; c < 4; ++c) {
            sum[c] = static_cast<std::uint32_t>(r + 1) * src[c];
            for (int i = 1; i <= r; ++i) sum[c] += src[std::min(i, w - 1) * 4 + c];
        }
        auto emit = [&](int x, int add, int sub) {
            for (int c = 0; c < 4; ++c) {
                dst[x * 4 + c] = divide(sum[c]);
                sum[c] += static_cast<std::uint32_t>(src[add * 4 + c]) - src[sub * 4 + c];
            }
        };
        const int head = std::min(r, w), tail = std::max(head, w - r - 1);
        int x = 0;
        for (; x < head; ++x) emit(x, std::min(x + r + 1, w - 1), 0);
        for (; x < tail; ++x) emit(x, x + r + 1, x - r);
        for (; x < w; ++x) emit(x, std::min(x + r + 1, w - 1), std::max(x - r, 0));
    }
}

// One step down the columns over a row of n channel values.
void columnStep(std::uint32_t* __restrict s, const std::uint8_t* __restrict add, const std::uint8_t* __restrict sub,
                std::uint8_t* __restrict o, std::size_t n, Divide divide) {
    auto one = [&](std::size_t k) {
        o[k] = divide(s[k]);
        s[k] += static_cast<std::uint32_t>(add[k]) - sub[k];
    };
    // Blocks of a fixed length, which the compiler vectorises at -O2 too.
    constexpr std::size_t kBlock = 16;
    const std::size_t whole = n - n % kBlock;
    for (std::size_t k = 0; k < whole; k += kBlock)
        for (std::size_t j = 0; j < kBlock; ++j) one(k + j);
    for (std::size_t k = whole; k < n; ++k) one(k);
}

// One box pass of half-width r along the columns, a whole row of running sums at a time; the
// first and last rows stand in past the ends.
void boxColumns(const std::uint32_t* in, std::uint32_t* out, int w, int h, int r, std::vector<std::uint32_t>& sums) {
    const Divide divide(2 * r + 1);
    const std::size_t n = static_cast<std::size_t>(w) * 4;
    auto row = [&](int y) { return reinterpret_cast<const std::uint8_t*>(in) + static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * n; };
    std::fill(sums.begin(), sums.end(), 0u);
    for (int i = -r; i <= r; ++i) {
        const std::uint8_t* add = row(i);
        for (std::size_t k = 0; k < n; ++k) sums[k] += add[k];
    }
    for (int y = 0; y < h; ++y)
        columnStep(sums.data(), row(y + r + 1), row(y - r), reinterpret_cast<std::uint8_t*>(out) + static_cast<std::size_t>(y) * n,
                   n, divide);
}

// The floor's blur: three box passes along the rows, then three along the columns, each
// between two whole pictures kept across calls. Returns the buffer holding the result.
struct BoxFloor {
    explicit BoxFloor(float radius)
        : widths(boxWidths(static_cast<double>(radius * kScale))), a(kWidth * kHeight), b(kWidth * kHeight), sums(kWidth * 4) {}
    const std::vector<std::uint32_t>& run(const std::vector<std::uint32_t>& in) {
        boxRows(in.data(), a.data(), kWidth, kHeight, widths[0] / 2);
        boxRows(a.data(), b.data(), kWidth, kHeight, widths[1] / 2);
        boxRows(b.data(), a.data(), kWidth, kHeight, widths[2] / 2);
        boxColumns(a.data(), b.data(), kWidth, kHeight, widths[0] / 2, sums);
        boxColumns(b.data(), a.data(), kWidth, kHeight, widths[1] / 2, sums);
        boxColumns(a.data(), b.data(), kWidth, kHeight, widths[2] / 2, sums);
        return b;
    }
    int reach() const { return widths[0] / 2 + widths[1] / 2 + widths[2] / 2; }
    std::array<int, 3> widths;
    std::vector<std::uint32_t> a, b, sums;
};

void boxFloor(benchmark::State& state, float radius) {
    const plat::PixelBuffer in = picture();
    BoxFloor floor(radius);
    for (auto _ : state) benchmark::DoNotOptimize(floor.run(in.argb).data());
}

// The floor's result against the client's: the largest difference of a channel in levels,
// away from the borders (where both read the picture itself) and within the boxes' joint
// reach of a border (where the client extends the picture once and the floor each pass's input).
struct Check {
    int inner = 0, border = 0;
};
Check compare(float radius) {
    const plat::PixelBuffer in = picture();
    BoxFloor floor(radius);
    const auto& mine = floor.run(in.argb);
    const auto image = plat::Image::fromPixels(picture(), kScale)->blurred(radius);
    const auto& theirs = image->pixels()->argb;
    const int reach = floor.reach();
    Check check;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
            const bool inner = x >= reach && y >= reach && x < kWidth - reach && y < kHeight - reach;
            for (int c = 0; c < 32; c += 8) {
                const int d = std::abs(static_cast<int>((mine[i] >> c) & 0xff) - static_cast<int>((theirs[i] >> c) & 0xff));
                int& worst = inner ? check.inner : check.border;
                worst = std::max(worst, d);
            }
        }
    return check;
}

// ---- the first blur of a process ----

struct Blurred {
    double ms = 0;
    long faults = 0;
};

Blurred timedBlur(const plat::ImagePtr& image, float radius) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(image->blurred(radius));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    return {ms, after.ru_minflt - before.ru_minflt};
}

// In the fresh process: "first ms faults second ms faults" on stdout. Warmed, the process first
// blurs a tiny picture at the same radius, as home does after it appears.
int freshProcess(bool warmed) {
    if (warmed) {
        plat::PixelBuffer tiny;
        tiny.width = tiny.height = 32;
        tiny.argb.assign(32 * 32, 0xff808080u);
        benchmark::DoNotOptimize(plat::Image::fromPixels(std::move(tiny), kScale)->blurred(4.0f));
    }
    auto image = plat::Image::fromPixels(picture(), kScale);
    const Blurred first = timedBlur(image, 4.0f), second = timedBlur(image, 4.0f);
    std::printf("%.3f %ld %.3f %ld\n", first.ms, first.faults, second.ms, second.faults);
    return 0;
}

std::optional<std::pair<Blurred, Blurred>> runFresh(const std::string& self, bool warmed) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string arg0 = self, arg1 = warmed ? "--fresh-warmed" : "--fresh";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    std::pair<Blurred, Blurred> out;
    if (std::sscanf(text.c_str(), "%lf %ld %lf %ld", &out.first.ms, &out.first.faults, &out.second.ms, &out.second.faults) != 4)
        return std::nullopt;
    return out;
}

std::string spread(std::vector<double> v, const char* format) {
    if (v.empty()) return "-";
    std::sort(v.begin(), v.end());
    auto one = [&](double x) {
        char t[32];
        std::snprintf(t, sizeof t, format, x);
        return std::string(t);
    };
    return one(v[v.size() / 2]) + " (" + one(v.front()) + "-" + one(v.back()) + ")";
}

// Cold and warmed processes alternate.
void firstBlurs(int processes) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    struct Figures {
        std::vector<double> first, second, ratio, firstFaults, secondFaults;
    } figures[2];
    for (int i = 0; i < 2 * processes; ++i) {
        const bool warmed = i % 2 != 0;
        const auto r = runFresh(self, warmed);
        if (!r) continue;
        Figures& f = figures[warmed];
        f.first.push_back(r->first.ms);
        f.second.push_back(r->second.ms);
        f.ratio.push_back(r->first.ms / r->second.ms);
        f.firstFaults.push_back(static_cast<double>(r->first.faults));
        f.secondFaults.push_back(static_cast<double>(r->second.faults));
    }
    for (bool warmed : {false, true}) {
        const Figures& f = figures[warmed];
        std::printf("\nthe first blur of a process at 4 pt (the overlay's)%s, wall ms, median (range) over %zu processes\n",
                    warmed ? ", after a 32 x 32 one" : "", f.first.size());
        std::printf("first %s, %s page faults; second %s, %s page faults; first / second %s (goal: at most 1.5x)\n",
                    spread(f.first, "%.2f").c_str(), spread(f.firstFaults, "%.0f").c_str(), spread(f.second, "%.2f").c_str(),
                    spread(f.secondFaults, "%.0f").c_str(), spread(f.ratio, "%.2fx").c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--fresh") == 0 || std::strcmp(argv[i], "--fresh-warmed") == 0)
            return freshProcess(std::strcmp(argv[i], "--fresh-warmed") == 0);
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 7);
    benchmark::Initialize(&argc, argv);
    // The floor must make the client's picture: within a level wherever both read the picture
    // itself.
    bool checked = true;
    std::printf("floor against the client (largest difference of a channel, levels):\n");
    for (float radius : kRadii) {
        if (radius * kScale < kBoxesFromPixels) continue;
        const Check c = compare(radius);
        std::printf("  %s: %d inside, %d within the boxes' reach of a border\n", label(radius).c_str(), c.inner, c.border);
        checked = checked && c.inner <= 1;
    }
    if (!checked) {
        std::printf("the floor does not make the client's picture\n");
        return 1;
    }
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
    for (int part = 0; part < 2; ++part) {
        std::printf(part == 0 ? "three boxes a direction (goal: at most 1.00x the floor)\n"
                              : "under 2 px: the Gaussian's own weights against the same box floor (no goal)\n");
        for (float radius : kRadii) {
            if ((radius * kScale >= kBoxesFromPixels) != (part == 0)) continue;
            const std::string g = label(radius);
            std::printf("%-8s %-20s %-20s %-20s\n", g.c_str(), R::show(reporter.time(g, "blur"), "%.1f").c_str(),
                        R::show(reporter.time(g, "box_floor"), "%.1f").c_str(),
                        R::show(reporter.ratio(g, "blur", "box_floor"), "%.2fx").c_str());
        }
    }
    firstBlurs(rounds * 3);
    benchmark::Shutdown();
    return 0;
}

// The largest pages a web view accepts, one kind of bound at a time: the time from a page's
// bytes to its first drawn screen (320 x 548 points at scale 2), made in this process (as the
// page process's entry does it) against the page process itself, in alternating rounds (wall
// time: the page process's work is not this thread's); the peak memory of a process that only
// makes and lays out the page (a child per page, its maximum resident size), and the page
// process's own peak. The floor is a one-paragraph page, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/PageProcess.h"
#include "platform/ui/PageServer.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebPageCheck.h"
#include "support/Rounds.h"

namespace {

using plat::webcheck::Limits;

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct Page {
    std::string name;
    std::string html;
};

std::vector<Page> pages() {
    const std::string sentence = "这是一段很长的文字，用来看看最长的页面要多久。";  // 23 characters
    std::vector<Page> out;
    out.push_back({"floor", "<p>一段文字</p>"});
    out.push_back({"words", repeat(sentence, Limits::kMaxTextPieces / 24)});
    out.push_back({"elements", repeat("<p>段</p>", Limits::kMaxElements - 10)});
    out.push_back({"bytes", repeat("<p>" + repeat("x", 1000) + "</p>", plat::WebPage::kMaxBytes / 1008)});
    out.push_back({"depth", repeat("<div>", plat::WebPage::kMaxDepth - 3) + sentence});
    out.push_back({"tables", repeat("<table><tr><td>" + sentence, Limits::kMaxTableNesting)});
    out.push_back({"errors", repeat("<div>", 100) + repeat("</x>", Limits::kMaxParseErrors - 200)});
    return out;
}

bool makeAndLayOut(const std::string& html) {
    std::string error;
    auto page = plat::WebPage::create(html, "http://127.0.0.1/", &error);
    if (!page) {
        std::fprintf(stderr, "refused: %s\n", error.c_str());
        return false;
    }
    benchmark::DoNotOptimize(page->layout(320, 548));
    return true;
}

const plat::Rect kScreen{0, 0, 320, 548};

// This process, through the page process's own entry.
void drawnHere(benchmark::State& state, const std::string& html) {
    using plat::pagewire::Kind;
    static auto* memory = new std::vector<std::uint32_t>(plat::pagewire::kDrawBytes / 4);
    for (auto _ : state) {
        plat::PageServer server(memory->data(), plat::pagewire::kDrawBytes);
        plat::pagewire::Writer load;
        load.u64(1);
        load.str(html);
        load.str("http://127.0.0.1/");
        load.f32(kScreen.width());
        load.f32(kScreen.height());
        if (server.handle(Kind::Load, load.out).first != Kind::Answer) return state.SkipWithError("refused");
        plat::pagewire::Writer draw;
        draw.u64(1);
        for (float v : {kScreen.x(), kScreen.y(), kScreen.width(), kScreen.height(), 2.0f}) draw.f32(v);
        if (server.handle(Kind::Draw, draw.out).first != Kind::Answer) return state.SkipWithError("not drawn");
    }
}

// The page process: the bytes handed over, the layout answered, the screen's pixels copied back.
void drawnThere(benchmark::State& state, const std::string& html) {
    auto pages = plat::PageProcess::shared();
    for (auto _ : state) {
        const std::uint64_t page = pages->newPage();
        bool done = false;
        std::string error;
        pages->load(page, html, "http://127.0.0.1/", kScreen.size,
                    [&](std::optional<plat::PageLayout>, std::string why) {
                        done = true;
                        error = why;
                    });
        plat::RunLoop::main().runUntil([&] { return done; }, 60);
        if (!error.empty()) return state.SkipWithError(error.c_str());
        if (!pages->draw(page, kScreen, 2, nullptr)) return state.SkipWithError("not drawn");
        pages->drop(page);
    }
    pages->waitUntilIdle();
}

long peakOfProcess(int pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    std::FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char line[256];
    long value = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) value = std::atol(line + 6);
    std::fclose(f);
    return value;
}

long statusKib(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long value = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) value = std::atol(line + n);
    std::fclose(f);
    return value;
}

// How much the child's resident memory rose at its peak while it made and laid out the page, in
// KiB (its peak is reset first, so what it shares with this process does not count).
long peakInChild(const std::string& html) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);  // what this process freed would otherwise be used again unseen
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = statusKib("VmRSS:");
        makeAndLayOut(html);
        const long rise = statusKib("VmHWM:") - before;
        ssize_t n = write(fds[1], &rise, sizeof rise);
        _exit(n == sizeof rise ? 0 : 1);
    }
    close(fds[1]);
    long rise = 0;
    if (read(fds[0], &rise, sizeof rise) != sizeof rise) rise = 0;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return rise;
}

}  // namespace

int main(int argc, char** argv) {
    plat::RunLoop::main().adoptCurrentThread();
    plat::PageProcess::Limits limits;
    limits.loadSeconds = 60;
    limits.frameBudget = 60;  // the bench waits for every drawing
    limits.drawSeconds = 60;
    plat::PageProcess::shared()->setLimits(limits);
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 3);
    const std::vector<Page> all = pages();
    tuka::bench::Rounds variants;
    for (const Page& p : all)
        variants.add("BM_FirstDrawn/" + p.name, {{"here", [html = p.html](benchmark::State& s) { drawnHere(s, html); }},
                                                 {"page_process", [html = p.html](benchmark::State& s) { drawnThere(s, html); }}});
    variants.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->MinTime(0.2)->Unit(benchmark::kMillisecond)->UseRealTime();
    });
    benchmark::Initialize(&argc, argv);
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const long processPeak = peakOfProcess(plat::PageProcess::shared()->pid());

    // Memory: each page in a fresh child, alternating with the floor, three rounds; the least
    // of each is kept (the others carry the machine's noise).
    std::vector<long> peak(all.size(), 0), floorPeak(all.size(), 0);
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 1; i < all.size(); ++i) {
            long f = peakInChild(all[0].html), p = peakInChild(all[i].html);
            floorPeak[i] = round ? std::min(floorPeak[i], f) : f;
            peak[i] = round ? std::min(peak[i], p) : p;
        }
    using R = tuka::bench::RoundsReporter;
    std::printf("\nreply to first drawn screen, wall ms, median (range) over %d rounds\n", rounds);
    std::printf("%-9s %9s  %-22s %-22s %-20s %s\n", "page", "bytes", "in this process", "page process",
                "page process / here", "peak +MiB (floor)");
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string g = "BM_FirstDrawn/" + all[i].name;
        std::printf("%-9s %9zu  %-22s %-22s %-20s %.1f (%.1f)\n", all[i].name.c_str(), all[i].html.size(),
                    R::show(reporter.time(g, "here"), "%.1f").c_str(),
                    R::show(reporter.time(g, "page_process"), "%.1f").c_str(),
                    R::show(reporter.ratio(g, "page_process", "here"), "%.2fx").c_str(), peak[i] / 1024.0,
                    floorPeak[i] / 1024.0);
    }
    std::printf("page process peak resident size: %.1f MiB\n", processPeak / 1024.0);
    benchmark::Shutdown();
    return 0;
}

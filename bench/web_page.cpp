// The largest pages a web view accepts, one kind of bound at a time: how long making and laying
// out each takes (Google Benchmark, CPU time) and the peak memory of a process that only does
// that (a child per page, its maximum resident size). The floor is a one-paragraph page,
// measured in the same run between the pages.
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

#include "platform/ui/WebPage.h"
#include "platform/ui/WebPageCheck.h"
#include "support/TimesReporter.h"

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

void layOut(benchmark::State& state, const std::string& html) {
    for (auto _ : state)
        if (!makeAndLayOut(html)) state.SkipWithError("refused");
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
    const std::vector<Page> all = pages();
    for (const Page& p : all)
        benchmark::RegisterBenchmark(("BM_WebPage/" + p.name).c_str(), layOut, p.html)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    tuka::bench::TimesReporter reporter(tuka::bench::TimesReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Memory: each page in a fresh child, alternating with the floor, three rounds; the least
    // of each is kept (the others carry the machine's noise).
    std::vector<long> peak(all.size(), 0), floorPeak(all.size(), 0);
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 1; i < all.size(); ++i) {
            long f = peakInChild(all[0].html), p = peakInChild(all[i].html);
            floorPeak[i] = round ? std::min(floorPeak[i], f) : f;
            peak[i] = round ? std::min(peak[i], p) : p;
        }
    const double floorMs = reporter.time("BM_WebPage/floor");
    for (std::size_t i = 1; i < all.size(); ++i) {
        const double ms = reporter.time("BM_WebPage/" + all[i].name);
        std::printf("largest page by %-9s %8zu bytes: %7.1f ms CPU (floor %.2f ms), peak +%6.1f MiB (floor +%.1f MiB)\n",
                    all[i].name.c_str(), all[i].html.size(), ms, floorMs, peak[i] / 1024.0, floorPeak[i] / 1024.0);
    }
    benchmark::Shutdown();
    return 0;
}

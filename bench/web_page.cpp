// The largest pages a web view accepts, one kind of bound at a time: the time from a page's
// bytes to its first drawn screen (320 x 548 points at scale 2), made in this process (as the
// page process's entry does it) against the page process itself, in alternating rounds (wall
// time: the page process's work is not this thread's); the peak memory of a process that only
// makes and lays out the page (a child per page, its maximum resident size), and the page
// process's own peak. The floor is a one-paragraph page, measured in the same run; an ordinary
// page with a few pictures (their bytes handed over and decoded where the page is) is timed too.
// Then the client's own memory with a page open: this process's resident growth while a page
// is open (laid out, its first screen drawn and its pixels here) through the page process,
// against the same page made and drawn in this process, in alternating rounds. And the page
// process's own start: the floor page as the first page (the process started for it) against
// the floor page with the process running, alternating; the resident size of both processes
// with the pictures page open; and how long after the last page closed the process is gone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/PageProcess.h"
#include "platform/ui/PageServer.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebPageCheck.h"
#include "support/HostilePictures.h"
#include "support/Rounds.h"

namespace {

using plat::webcheck::Limits;

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct Picture {
    std::string url;
    plat::Data bytes;
};

struct Page {
    std::string name;
    std::string html;
    std::vector<Picture> pictures;  // handed over before the first screen is drawn
};

// A gradient of width x height, as a photo's smooth tones compress.
std::vector<unsigned char> gradient(int width, int height) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(255 * x / width);
            p[1] = static_cast<unsigned char>(255 * y / height);
            p[2] = static_cast<unsigned char>((x * y) & 0xff);
        }
    return rgb;
}

plat::Data pngOf(int width, int height) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    const auto rgb = gradient(width, height);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            data[y * stride + x] = 0xff000000u | p[0] << 16 | p[1] << 8 | p[2];
        }
    cairo_surface_mark_dirty(s);
    plat::Data out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            auto* into = static_cast<plat::Data*>(closure);
            into->insert(into->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

plat::Data jpegOf(int width, int height) {
    const auto rgb = gradient(width, height);
    return tuka::test::jpegOfRows(
        width, height, 3,
        [&](int y, unsigned char* row) {
            std::copy_n(&rgb[static_cast<std::size_t>(y) * width * 3], static_cast<std::size_t>(width) * 3, row);
        },
        false, 85);
}

// An activity page as the operator serves them: a banner, a few photos and some text.
Page picturesPage() {
    Page page{"pictures", "<h1>活动</h1><img src=\"http://127.0.0.1/banner.png\" style=\"width:100%\">", {}};
    page.pictures.push_back({"http://127.0.0.1/banner.png", pngOf(640, 240)});
    for (int i = 0; i < 3; ++i) {
        const std::string url = "http://127.0.0.1/photo" + std::to_string(i) + ".jpg";
        page.html += "<p>第" + std::to_string(i + 1) + "张照片，打车抽奖，天天有礼。</p><img src=\"" + url +
                     "\" style=\"width:100%\">";
        page.pictures.push_back({url, jpegOf(800, 600)});
    }
    return page;
}

std::vector<Page> pages() {
    const std::string sentence = "这是一段很长的文字，用来看看最长的页面要多久。";  // 23 characters
    std::vector<Page> out;
    out.push_back({"floor", "<p>一段文字</p>", {}});
    out.push_back(picturesPage());
    out.push_back({"words", repeat(sentence, Limits::kMaxTextPieces / 24), {}});
    out.push_back({"elements", repeat("<p>段</p>", Limits::kMaxElements - 10), {}});
    out.push_back({"bytes", repeat("<p>" + repeat("x", 1000) + "</p>", plat::WebPage::kMaxBytes / 1008), {}});
    out.push_back({"depth", repeat("<div>", plat::WebPage::kMaxDepth - 3) + sentence, {}});
    out.push_back({"tables", repeat("<table><tr><td>" + sentence, Limits::kMaxTableNesting), {}});
    out.push_back({"errors", repeat("<div>", 100) + repeat("</x>", Limits::kMaxParseErrors - 200), {}});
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
// Loads the page into the server, hands its pictures over and draws the first screen; false
// when one of them failed.
bool openIn(plat::PageServer& server, const Page& page) {
    using plat::pagewire::Kind;
    plat::pagewire::Writer load;
    load.u64(1);
    load.str(page.html);
    load.str("http://127.0.0.1/");
    load.f32(kScreen.width());
    load.f32(kScreen.height());
    if (server.handle(Kind::Load, load.out).first != Kind::Answer) return false;
    if (!page.pictures.empty()) {
        plat::pagewire::Writer set;
        set.u64(1);
        set.u32(static_cast<std::uint32_t>(page.pictures.size()));
        for (const Picture& picture : page.pictures) {
            set.str(picture.url);
            set.u32(static_cast<std::uint32_t>(picture.bytes.size()));
            set.bytes(picture.bytes.data(), picture.bytes.size());
        }
        if (server.handle(Kind::SetImage, set.out).first != Kind::Answer) return false;
    }
    plat::pagewire::Writer draw;
    draw.u64(1);
    for (float v : {kScreen.x(), kScreen.y(), kScreen.width(), kScreen.height(), 2.0f}) draw.f32(v);
    return server.handle(Kind::Draw, draw.out).first == Kind::Answer;
}

void drawnHere(benchmark::State& state, const Page& page) {
    static auto* memory = new std::vector<std::uint32_t>(plat::pagewire::kDrawBytes / 4);
    for (auto _ : state) {
        plat::PageServer server(memory->data(), plat::pagewire::kDrawBytes);
        if (!openIn(server, page)) return state.SkipWithError("refused");
    }
}

// A page open through the page process: its layout as the view keeps it, the first screen's
// pixels copied here.
struct OpenThere {
    std::uint64_t page = 0;
    std::optional<plat::PageLayout> layout;
    std::optional<plat::PagePixels> pixels;
    std::string error;
};

OpenThere openThere(const Page& page) {
    auto pages = plat::PageProcess::shared();
    OpenThere out;
    out.page = pages->newPage();
    // As the view hands them over: the pictures that came together follow the page in one
    // request, without waiting for its answer.
    std::size_t answers = 0;
    auto answered = [&](std::optional<plat::PageLayout> layout, std::string why) {
        ++answers;
        if (!layout) out.error = why;
        else if (!layout->refusal.empty()) out.error = layout->refusal;
        else out.layout = std::move(layout);
    };
    pages->load(out.page, page.html, "http://127.0.0.1/", kScreen.size, answered);
    std::vector<plat::PageProcess::Picture> pictures;
    for (const Picture& picture : page.pictures) pictures.push_back({picture.url, picture.bytes, nullptr});
    if (!pictures.empty()) pages->setImages(out.page, std::move(pictures), 0, answered);
    plat::RunLoop::main().runUntil([&] { return answers == (page.pictures.empty() ? 1u : 2u); }, 60);
    if (out.error.empty() && !(out.pixels = pages->draw(out.page, kScreen, 2, nullptr))) out.error = "not drawn";
    return out;
}

// The page process: the bytes handed over, the layout answered, the screen's pixels copied back.
void drawnThere(benchmark::State& state, const Page& page) {
    auto pages = plat::PageProcess::shared();
    for (auto _ : state) {
        OpenThere open = openThere(page);
        pages->drop(open.page);
        if (!open.error.empty()) return state.SkipWithError(open.error.c_str());
    }
    pages->waitUntilIdle();
}

// A field of a process's status in KiB (pid 0: this process).
long statusKib(const char* field, int pid = 0) {
    char path[64];
    if (pid) std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    else std::snprintf(path, sizeof path, "/proc/self/status");
    std::FILE* f = std::fopen(path, "r");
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

long residentKib() { return statusKib("VmRSS:"); }

// The floor page opened as the first page, the page process started for it, against the same
// with the process running.
void firstPage(benchmark::State& state, const Page& page, bool start) {
    auto pages = plat::PageProcess::shared();
    plat::PageProcess::Limits limits = pages->limits();
    for (auto _ : state) {
        state.PauseTiming();
        // Ended as one no page needs; a warm process is started beforehand instead.
        limits.unneededSeconds = start ? 0 : 1e6;
        pages->setLimits(limits);
        if (start) {
            pages->drop(pages->newPage());  // a request that leaves no page held: the timer starts
            plat::RunLoop::main().runUntil([&] { return pages->pid() == 0; }, 30);
            limits.unneededSeconds = 1e6;
            pages->setLimits(limits);
        } else if (pages->pid() == 0) {
            pages->drop(openThere(page).page);
            pages->waitUntilIdle();
        }
        state.ResumeTiming();
        OpenThere open = openThere(page);
        pages->drop(open.page);
        if (!open.error.empty()) return state.SkipWithError(open.error.c_str());
        if (start && pages->processesStarted() == 0) return state.SkipWithError("not started");
    }
    pages->waitUntilIdle();
}

// This process's resident growth, in KiB, while the page is open in it: made, laid out, its
// pictures set and its first screen drawn into pixels of the screen's size.
long openHereGrowth(const Page& page) {
    malloc_trim(0);
    const long before = residentKib();
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(kScreen.width() * 2) * kScreen.height() * 2);
    long growth = 0;
    {
        plat::PageServer server(screen.data(), screen.size() * 4);
        if (openIn(server, page)) growth = residentKib() - before;
    }
    malloc_trim(0);
    return growth;
}

// The same through the page process: the growth while this process holds the page's layout and
// its first screen's pixels.
long openThereGrowth(const Page& page) {
    malloc_trim(0);
    const long before = residentKib();
    long growth = 0;
    {
        OpenThere open = openThere(page);
        if (open.error.empty()) growth = residentKib() - before;
        plat::PageProcess::shared()->drop(open.page);
    }
    plat::PageProcess::shared()->waitUntilIdle();
    malloc_trim(0);
    return growth;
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
        variants.add("BM_FirstDrawn/" + p.name, {{"here", [&p](benchmark::State& s) { drawnHere(s, p); }},
                                                 {"page_process", [&p](benchmark::State& s) { drawnThere(s, p); }}});
    variants.add("BM_FirstPage/floor", {{"running", [&all](benchmark::State& s) { firstPage(s, all[0], false); }},
                                        {"started_for_it", [&all](benchmark::State& s) { firstPage(s, all[0], true); }}});
    variants.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->MinTime(0.2)->Unit(benchmark::kMillisecond)->UseRealTime();
    });
    // The process's start is timed on its own (BM_FirstPage): the other pages find it running.
    {
        auto pages = plat::PageProcess::shared();
        pages->drop(openThere(all[0]).page);
        pages->waitUntilIdle();
    }
    benchmark::Initialize(&argc, argv);
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const long processPeak = statusKib("VmHWM:", plat::PageProcess::shared()->pid());

    // Memory: each page in a fresh child, alternating with the floor, three rounds; the least
    // of each is kept (the others carry the machine's noise).
    std::vector<long> peak(all.size(), 0), floorPeak(all.size(), 0);
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 1; i < all.size(); ++i) {
            long f = peakInChild(all[0].html), p = peakInChild(all[i].html);
            floorPeak[i] = round ? std::min(floorPeak[i], f) : f;
            peak[i] = round ? std::min(peak[i], p) : p;
        }
    // The client's own memory with a page open, here and through the page process, alternating
    // which goes first; the median of the rounds.
    std::vector<std::vector<double>> grewHere(all.size()), grewThere(all.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (round % 2 == 0) {
                grewHere[i].push_back(openHereGrowth(all[i]) / 1024.0);
                grewThere[i].push_back(openThereGrowth(all[i]) / 1024.0);
            } else {
                grewThere[i].push_back(openThereGrowth(all[i]) / 1024.0);
                grewHere[i].push_back(openHereGrowth(all[i]) / 1024.0);
            }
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
    const std::string first = "BM_FirstPage/floor";
    std::printf("\nthe floor page, wall ms, median (range): process running %s, started for it %s (%s)\n",
                R::show(reporter.time(first, "running"), "%.1f").c_str(),
                R::show(reporter.time(first, "started_for_it"), "%.1f").c_str(),
                R::show(reporter.ratio(first, "started_for_it", "running"), "%.2fx").c_str());
    std::printf("\nthe client's resident growth with the page open, MiB, median (range) over %d rounds\n", rounds);
    std::printf("%-9s  %-22s %s\n", "page", "made in this process", "through the page process");
    for (std::size_t i = 0; i < all.size(); ++i)
        std::printf("%-9s  %-22s %s\n", all[i].name.c_str(), R::show(tuka::bench::spreadOf(grewHere[i]), "%.1f").c_str(),
                    R::show(tuka::bench::spreadOf(grewThere[i]), "%.1f").c_str());

    // Both processes with the pictures page open (the default limits), then at rest.
    auto pages = plat::PageProcess::shared();
    pages->setLimits(limits);
    malloc_trim(0);
    const long clientBefore = residentKib();
    {
        OpenThere open = openThere(all[1]);
        std::printf("\nwith the %s page open: the client %.1f MiB resident (%+.1f MiB), the page process %.1f MiB\n",
                    all[1].name.c_str(), residentKib() / 1024.0, (residentKib() - clientBefore) / 1024.0,
                    statusKib("VmRSS:", pages->pid()) / 1024.0);
        pages->drop(open.page);
    }
    pages->waitUntilIdle();
    const auto closed = std::chrono::steady_clock::now();
    const bool gone = plat::RunLoop::main().runUntil([&] { return pages->pid() == 0; }, limits.unneededSeconds + 10);
    malloc_trim(0);
    std::printf("page closed: the page process %s after %.1f s; the client then %.1f MiB resident\n",
                gone ? "ended" : "still runs",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count(), residentKib() / 1024.0);
    benchmark::Shutdown();
    return 0;
}

// Web views with many large pictures, against the dev server in a process of its own (its
// replies' bytes are not the client's). Two measures, in alternating rounds:
// - memory: one view, or eight, each loading a page of 64 pictures of 4 MiB (noise JPEGs just
//   under the decoder's 4 MiB bound); the client's resident peak from the load's start until
//   every picture has ended and the page process has all it took, and its resident size 5 s
//   after the views closed, against the same process before they opened (the floor, taken in
//   the same run).
// - waits: view A's one ordinary picture, from A's page shown to the picture in its layout,
//   alone (the floor), while view B's four pictures never answer, and while two or eight other
//   views each hold eight pictures that trickle (4 MiB declared, a byte every 4 s). Goal: within
//   1 s beside the trickles.
// - page beside pictures: view A's one-paragraph page, from its bytes handed to the view to the
//   page shown, alone (the floor) and while sixteen other views each hand over eight pictures of
//   1.2 MB (noise JPEGs) to the page process. Goal: within 0.5 s beside them.
//
// With --in-one-process the memory over rounds in this one process instead (the platform
// alone, no client above it): its warm rest (one view of the many pictures' page opened and
// closed, the page process idle and 5 s passed), then --rounds= (10) rounds of 8 views opened
// and closed, and as many of 32; each round's resident size 5 s after its views closed against
// the warm rest (goal: within 1.05x in every round, no growth from round to round), with its
// anonymous memory, the heap in use and the pixel buffers kept for the next drawing, and where
// the rest of it is (file pages, shared memory, the heaps' extent and what of it is free).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/KeptPixelBytes.h"
#include "platform/ui/PageProcess.h"
#include "platform/ui/WebView.h"
#include "support/HostilePictures.h"
#include "support/ServerChild.h"
#include "support/Rounds.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPictures = 64;
int port = 0;

std::string base() { return "http://127.0.0.1:" + std::to_string(port) + "/web/"; }

// A JPEG of noise as large as a picture may be, or just under.
plat::Data largestPicture() { return tuka::test::largestNoiseJpeg(plat::ImageDecoder::kMaxBytes); }

// The dev server in a child started before this process has threads.
tuka::bench::ServerChild serverChild;
bool startServer() {
    const bool said = serverChild.start(
        [](const tuka::bench::ServerReady& ready) {
            tuka::dev::DevServer server;
            const plat::Data picture = largestPicture();
            server.setRawBody("large.jpg", std::string(picture.begin(), picture.end()));
            std::string page = "<p>图片很多的页面</p>";
            for (int i = 0; i < kPictures; ++i)
                page += "<img src=\"large.jpg?" + std::to_string(i) + "\" width=\"40\">";
            server.setRawBody("many.html", page);
            server.setDelay("never.png", 1e6);
            server.setTrickleReply("trickle.jpg", plat::ImageDecoder::kMaxBytes, 4);
            const plat::Data photo = tuka::test::largestNoiseJpeg(1200 * 1000);
            server.setRawBody("photo.jpg", std::string(photo.begin(), photo.end()));
            ready(std::to_string(server.start(0)));
            server.stop();
        },
        60000);
    port = said ? std::atoi(serverChild.text.c_str()) : 0;
    return port > 0;
}

double statusMB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::strtod(line.c_str() + name.size(), nullptr) * 1024 / 1e6;
    return 0;
}

void turn(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        plat::RunLoop::main().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class Seen : public plat::WebViewDelegate {
public:
    int finished = 0, failed = 0;
    void webViewDidFinishLoad(plat::WebView&) override { ++finished; }
    void webViewDidFailLoad(plat::WebView&, const std::string& e) override {
        ++failed;
        std::fprintf(stderr, "a page failed: %s\n", e.c_str());
    }
};

struct Opened {
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    std::vector<std::shared_ptr<plat::WebView>> views;
    bool settled = false;
};

// Opens `views` views of the many pictures' page and runs until every picture has ended and the
// page process has all it took (at most 600 s).
Opened openUntilSettled(int views) {
    auto pages = plat::PageProcess::shared();
    Opened open;
    for (int i = 0; i < views; ++i) {
        open.views.push_back(plat::WebView::create({0, 0, 320, 548}));
        open.views.back()->setDelegate(open.seen);
        open.views.back()->loadRequest(plat::UrlRequest(base() + "many.html"));
    }
    open.settled = plat::RunLoop::main().runUntil([&] {
        return open.seen->finished + open.seen->failed == views &&
               plat::HttpClient::pagePictures().operationCount() == 0 && pages->idle() &&
               pages->pictureBytesWaiting() == 0;
    }, 600);
    return open;
}

void memory(benchmark::State& state, int views) {
    for (auto _ : state) {
        auto pages = plat::PageProcess::shared();
        turn(1);
        const double before = statusMB("VmRSS");
        // The peak from here on.
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        Opened open = openUntilSettled(views);
        const bool settled = open.settled;
        const double peak = statusMB("VmHWM");
        open.views.clear();
        pages->waitUntilIdle();
        turn(5);
        const double after = statusMB("VmRSS");
        if (!settled) state.SkipWithError("the pictures did not settle");
        state.SetIterationTime(peak);  // the time column shows MB
        state.counters["before_MB"] = before;
        state.counters["peak_MB"] = peak;
        state.counters["after_MB"] = after;
        state.counters["after_over_before"] = after / before;
    }
}

// ---- rounds in one process ----

struct Taken {
    int views = 0;
    double resident = 0, anonymous = 0, heap = 0, kept = 0;
    // Where the rest of resident is: file pages (the program and its libraries), shared memory
    // (the drawings'), and the heaps' extent with what of it is free.
    double file = 0, shared = 0, extent = 0, free = 0;
};

// Opens `views` views of the many pictures' page, waits until every picture has ended and the
// page process has all it took, closes them and lets 5 s pass: the figures then.
bool roundOf(int views, Taken& t) {
    auto pages = plat::PageProcess::shared();
    Opened open = openUntilSettled(views);
    const bool settled = open.settled;
    open.views.clear();
    pages->waitUntilIdle();
    turn(5);
    const struct mallinfo2 info = mallinfo2();
    t.views = views;
    t.resident = statusMB("VmRSS");
    t.anonymous = statusMB("RssAnon");
    t.heap = double(info.uordblks + info.hblkhd) / 1e6;
    t.kept = double(plat::keptPixelBytes().kept) / 1e6;
    t.file = statusMB("RssFile");
    t.shared = statusMB("RssShmem");
    t.extent = double(info.arena) / 1e6;
    t.free = double(info.fordblks) / 1e6;
    return settled && open.seen->failed == 0;
}

std::vector<Taken> taken;  // the warm rest first, then every round

void overRounds(benchmark::State& state, int rounds) {
    for (auto _ : state) {
        taken.clear();
        Taken t;
        bool ok = roundOf(1, t);
        taken.push_back(t);
        for (const int views : {8, 32})
            for (int i = 0; ok && i < rounds; ++i) {
                ok = roundOf(views, t);
                taken.push_back(t);
            }
        if (!ok) state.SkipWithError("the pictures did not settle");
        double worst = 0;
        for (std::size_t i = 1; i < taken.size(); ++i) worst = std::max(worst, taken[i].resident / taken.front().resident);
        state.SetIterationTime(taken.front().resident);
        state.counters["rest_MB"] = taken.front().resident;
        state.counters["worst_over_rest"] = worst;
    }
}

void printRounds() {
    if (taken.empty()) return;
    const Taken& rest = taken.front();
    std::printf("\nwarm rest (one view opened and closed): %.1f MB resident, %.2f MB anonymous, %.2f MB heap in use, "
                "%.2f MB pixels kept\n",
                rest.resident, rest.anonymous, rest.heap, rest.kept);
    std::printf("file %.2f MB, shared %.2f MB, heaps' extent %.2f MB of which free %.2f MB\n", rest.file, rest.shared,
                rest.extent, rest.free);
    std::printf("%-6s %-6s %-12s %-10s %-14s %-10s %-10s %-8s %-8s %-10s %-8s\n", "views", "round", "resident MB",
                "of rest", "anonymous MB", "heap MB", "kept MB", "file MB", "shm MB", "extent MB", "free MB");
    for (const int views : {8, 32}) {
        const Taken *first = nullptr, *last = nullptr;
        int round = 0;
        double worst = 0;
        for (const Taken& t : taken) {
            if (&t == &rest || t.views != views) continue;
            if (!first) first = &t;
            last = &t;
            worst = std::max(worst, t.resident / rest.resident);
            std::printf("%-6d %-6d %-12.1f %-10.3f %-14.2f %-10.2f %-10.2f %-8.2f %-8.2f %-10.2f %-8.2f\n", views, ++round,
                        t.resident, t.resident / rest.resident, t.anonymous, t.heap, t.kept, t.file, t.shared, t.extent,
                        t.free);
        }
        if (first)
            std::printf("%d views: worst %.3fx of the warm rest (goal 1.05x); first round to last: resident %+.2f MB, "
                        "anonymous %+.2f MB, heap %+.2f MB\n",
                        views, worst, last->resident - first->resident, last->anonymous - first->anonymous,
                        last->heap - first->heap);
    }
}

// Views whose pictures hang: four that never answer, or eight that trickle in each view.
std::vector<std::shared_ptr<plat::WebView>> hangingViews(int views, bool trickle) {
    std::vector<std::shared_ptr<plat::WebView>> out;
    for (int v = 0; v < views; ++v) {
        out.push_back(plat::WebView::create({0, 0, 320, 548}));
        std::string html = "<p>B</p>";
        for (int i = 0; i < (trickle ? 8 : 4); ++i)
            html += std::string("<img src=\"") + (trickle ? "trickle.jpg?" : "never.png?") + std::to_string(i) + "\">";
        out.back()->loadHTMLString(html, base());
    }
    const std::size_t running = std::size_t(views) * plat::HttpClient::kMaxConcurrent;
    plat::RunLoop::main().runUntil([&] { return plat::HttpClient::pagePictures().operationCount() >= running; }, 60);
    turn(0.5);  // the trickles' first bytes came
    return out;
}

// From A's page shown to its picture in the layout, with other views' pictures hanging or not.
void waits(benchmark::State& state, int views, bool trickle) {
    for (auto _ : state) {
        auto hanging = hangingViews(views, trickle);
        const std::size_t running = std::size_t(views) * plat::HttpClient::kMaxConcurrent;
        auto seen = std::make_shared<Seen>();
        auto view = plat::WebView::create({0, 0, 320, 548});
        view->setDelegate(seen);
        view->loadHTMLString("<p>A</p><img src=\"activity/1001/banner.png\">", base());
        plat::RunLoop::main().runUntil([&] { return seen->finished > 0; }, 60);
        const auto shown = Clock::now();
        const bool came = plat::RunLoop::main().runUntil([&] { return view->pageImageBytes() > 0; }, 60);
        const double wait = std::chrono::duration<double>(Clock::now() - shown).count();
        if (!came) state.SkipWithError("A's picture did not come");
        if (plat::HttpClient::pagePictures().operationCount() < running) state.SkipWithError("the others' pictures ended");
        state.SetIterationTime(wait);
        view.reset();
        hanging.clear();
        plat::RunLoop::main().runUntil([] { return plat::HttpClient::pagePictures().operationCount() == 0; }, 30);
        plat::PageProcess::shared()->waitUntilIdle();
        // The server's threads held by trickles notice the end at their next byte.
        turn(trickle ? 4.5 : 0.3);
    }
}

// From A's page's bytes to its page shown, with other views' pictures going to the page process
// or not.
void pageBesidePictures(benchmark::State& state, int views) {
    auto pages = plat::PageProcess::shared();
    for (auto _ : state) {
        std::vector<std::shared_ptr<plat::WebView>> others;
        for (int v = 0; v < views; ++v) {
            others.push_back(plat::WebView::create({0, 0, 320, 548}));
            std::string html = "<p>照片</p>";
            for (int i = 0; i < 8; ++i)
                html += "<img src=\"photo.jpg?" + std::to_string(v * 8 + i) + "\" width=\"40\">";
            others.back()->loadHTMLString(html, base());
        }
        // Their pictures are being handed over.
        if (views)
            plat::RunLoop::main().runUntil([&] {
                for (const auto& other : others)
                    if (other->pageImageBytes() > 0) return true;
                return false;
            }, 60);
        auto seen = std::make_shared<Seen>();
        auto view = plat::WebView::create({0, 0, 320, 548});
        view->setDelegate(seen);
        const auto asked = Clock::now();
        view->loadHTMLString("<p>A</p>", base());
        const bool shown = plat::RunLoop::main().runUntil([&] { return seen->finished + seen->failed > 0; }, 60);
        const double wait = std::chrono::duration<double>(Clock::now() - asked).count();
        int besideDone = 0;
        for (const auto& other : others) besideDone += other->pageImageBytes() > 0;
        if (!shown || seen->failed) state.SkipWithError("A's page was not shown");
        state.SetIterationTime(wait);
        state.counters["views_with_pictures_by_then"] = besideDone;
        view.reset();
        others.clear();
        plat::RunLoop::main().runUntil([] { return plat::HttpClient::pagePictures().operationCount() == 0; }, 60);
        pages->waitUntilIdle();
        turn(0.3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!startServer()) {
        std::fprintf(stderr, "the dev server does not start\n");
        return 1;
    }
    plat::RunLoop::main().adoptCurrentThread();
    plat::PageProcess::Limits limits;
    limits.loadSeconds = 120;  // a loaded machine
    limits.unneededSeconds = 1e6;
    plat::PageProcess::shared()->setLimits(limits);
    bool inOneProcess = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--in-one-process") == 0) {
            inOneProcess = true;
            for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, inOneProcess ? 10 : 2);
    if (inOneProcess) {
        // As in the client: the page process ends once no page is held for its while.
        limits.unneededSeconds = plat::PageProcess::Limits().unneededSeconds;
        plat::PageProcess::shared()->setLimits(limits);
        benchmark::RegisterBenchmark("BM_MemoryOverRounds/one_process",
                                     [rounds](benchmark::State& s) { overRounds(s, rounds); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        printRounds();
        benchmark::Shutdown();
        serverChild.stop();
        return 0;
    }
    tuka::bench::Rounds variants;
    variants.add("BM_PeakMemory", {{"one_view", [](benchmark::State& s) { memory(s, 1); }},
                                   {"eight_views", [](benchmark::State& s) { memory(s, 8); }}});
    variants.add("BM_PictureWait", {{"alone", [](benchmark::State& s) { waits(s, 0, false); }},
                                    {"beside_endless", [](benchmark::State& s) { waits(s, 1, false); }},
                                    {"beside_two_trickling", [](benchmark::State& s) { waits(s, 2, true); }},
                                    {"beside_eight_trickling", [](benchmark::State& s) { waits(s, 8, true); }}});
    variants.add("BM_PageBesidePictures", {{"alone", [](benchmark::State& s) { pageBesidePictures(s, 0); }},
                                           {"beside_sixteen", [](benchmark::State& s) { pageBesidePictures(s, 16); }}});
    variants.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
    });
    // The page process is started before the rounds.
    {
        auto seen = std::make_shared<Seen>();
        auto view = plat::WebView::create({0, 0, 320, 548});
        view->setDelegate(seen);
        view->loadHTMLString("<p>起步</p>", base());
        plat::RunLoop::main().runUntil([&] { return seen->finished + seen->failed > 0; }, 60);
    }
    benchmark::Initialize(&argc, argv);
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nover %d rounds, median (range)\n", rounds);
    for (const char* views : {"one_view", "eight_views"})
        std::printf("%s: before %s MB, peak %s MB, 5 s after closing %s MB (%s of before)\n", views,
                    R::show(reporter.counter("BM_PeakMemory", views, "before_MB"), "%.1f").c_str(),
                    R::show(reporter.counter("BM_PeakMemory", views, "peak_MB"), "%.1f").c_str(),
                    R::show(reporter.counter("BM_PeakMemory", views, "after_MB"), "%.1f").c_str(),
                    R::show(reporter.counter("BM_PeakMemory", views, "after_over_before"), "%.2fx").c_str());
    std::printf("A's picture after its page, ms: alone %s, beside B's endless pictures %s, beside two views of "
                "trickling pictures %s, beside eight %s (goal 1000)\n",
                R::show(reporter.time("BM_PictureWait", "alone"), "%.3f").c_str(),
                R::show(reporter.time("BM_PictureWait", "beside_endless"), "%.3f").c_str(),
                R::show(reporter.time("BM_PictureWait", "beside_two_trickling"), "%.3f").c_str(),
                R::show(reporter.time("BM_PictureWait", "beside_eight_trickling"), "%.3f").c_str());
    std::printf("A's page from its bytes, ms: alone %s, beside sixteen views handing over 1.2-MB pictures %s "
                "(goal 500)\n",
                R::show(reporter.time("BM_PageBesidePictures", "alone"), "%.3f").c_str(),
                R::show(reporter.time("BM_PageBesidePictures", "beside_sixteen"), "%.3f").c_str());
    benchmark::Shutdown();
    serverChild.stop();
    return 0;
}

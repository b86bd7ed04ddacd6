// The main loop's longest wait while a web view loads a page from the dev server: the largest
// page a view takes (2 MiB) with 64 pictures whose replies never end (each runs on until the
// picture's bound cuts it), against a one-paragraph page, in alternating rounds. A thread posts
// a probe to the main loop every 2 ms; the wait is the longest a probe waited to run, from the
// load's start until the page is shown and every picture has ended. That wait is each run's
// time (manual time), so the reporter's ratio is the large page's longest wait over the small's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/PageProcess.h"
#include "platform/ui/WebView.h"
#include "support/MainLoopProbe.h"
#include "support/Rounds.h"

namespace {

constexpr int kPictures = 64;

tuka::dev::DevServer& server() {
    static tuka::dev::DevServer made;
    return made;
}

std::string base() { return "http://127.0.0.1:" + std::to_string(server().port()) + "/web/"; }

std::string largePage() {
    std::string html = "<html><head><title>大页面</title></head><body>";
    for (int i = 0; i < kPictures; ++i) html += "<img src=\"endless" + std::to_string(i) + ".png\">";
    // Long paragraphs, as the page bench's largest page in bytes: within the page's bound of elements.
    const std::string paragraph = "<p>" + std::string(1000, 'x') + "</p>\n";
    while (html.size() + paragraph.size() + 20 < plat::WebPage::kMaxBytes) html += paragraph;
    return html + "</body></html>";
}

class Seen : public plat::WebViewDelegate {
public:
    bool ended = false;
    void webViewDidFinishLoad(plat::WebView&) override { ended = true; }
    void webViewDidFailLoad(plat::WebView&, const std::string& e) override {
        ended = true;
        std::fprintf(stderr, "the page failed: %s\n", e.c_str());
    }
};

void load(benchmark::State& state, const std::string& name, bool withPictures) {
    for (auto _ : state) {
        server().clearRequests();
        auto seen = std::make_shared<Seen>();
        auto view = plat::WebView::create({0, 0, 320, 548});
        view->setDelegate(seen);
        const auto picturesEnded = [&] {
            std::size_t asked = 0;
            for (const auto& r : server().requests())
                if (r.method.rfind("endless", 0) == 0) ++asked;
            return asked == (withPictures ? kPictures : 0u) && plat::HttpClient::pagePictures().operationCount() == 0;
        };
        double longest = 0;
        {
            tuka::bench::MainLoopProbe probe(std::chrono::milliseconds(2));
            view->loadRequest(plat::UrlRequest(base() + name));
            plat::RunLoop::main().runUntil([&] { return seen->ended && picturesEnded(); }, 300);
            longest = probe.longest();
        }
        if (!seen->ended || !picturesEnded()) state.SkipWithError("the page or its pictures did not end");
        state.SetIterationTime(longest);
        view.reset();
        plat::PageProcess::shared()->waitUntilIdle();
        plat::RunLoop::main().runUntilIdle();
    }
}

}  // namespace

int main(int argc, char** argv) {
    plat::RunLoop::main().adoptCurrentThread();
    if (server().start(0) <= 0) {
        std::fprintf(stderr, "the dev server does not start: %s\n", server().startError().c_str());
        return 1;
    }
    server().setRawBody("small.html", "<p>一段文字</p>");
    server().setRawBody("large.html", largePage());
    for (int i = 0; i < kPictures; ++i)
        server().setLargeReply("endless" + std::to_string(i) + ".png", std::size_t(1) << 40, true);
    plat::PageProcess::Limits limits;
    limits.loadSeconds = 120;  // the large page on a loaded machine
    limits.unneededSeconds = 1e6;
    plat::PageProcess::shared()->setLimits(limits);
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 5);
    tuka::bench::Rounds variants;
    variants.add("BM_LongestWait", {{"small", [](benchmark::State& s) { load(s, "small.html", false); }},
                                    {"large", [](benchmark::State& s) { load(s, "large.html", true); }}});
    variants.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
    });
    // The page process is started before the rounds: its start is no page's wait.
    {
        auto seen = std::make_shared<Seen>();
        auto view = plat::WebView::create({0, 0, 320, 548});
        view->setDelegate(seen);
        view->loadRequest(plat::UrlRequest(base() + "small.html"));
        plat::RunLoop::main().runUntil([&] { return seen->ended; }, 60);
    }
    benchmark::Initialize(&argc, argv);
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nthe main loop's longest wait while the page loads, ms, median (range) over %d rounds\n", rounds);
    std::printf("small page %s, 2 MiB page with %d endless pictures %s, ratio %s\n",
                R::show(reporter.time("BM_LongestWait", "small"), "%.1f").c_str(), kPictures,
                R::show(reporter.time("BM_LongestWait", "large"), "%.1f").c_str(),
                R::show(reporter.ratio("BM_LongestWait", "large", "small"), "%.1fx").c_str());
    benchmark::Shutdown();
    server().stop();
    return 0;
}

// What a person waits for in the address picker with a long history: the picker (TKPOIView) in
// a window against the dev server on 127.0.0.1, with a history of 8,326 places of one city (a
// 3.8-MB file) and of 10, alternating in rounds (support/Rounds.h). Each measure is the main
// loop's longest wait (support/MainLoopProbe.h) over
// - "reopen": the picker opened again while the history file changed since it was last read
//   (as at a process's first opening), until the history shows and the server's places are in;
// - "tap": a tap on a place the server recommends, which is new to the history (the list grows
//   by one and the file is written), the keyboard up as when the person was typing;
// - "tap_history": a tap on the first place of the history (already kept, nothing written);
// - "scroll": ten drags of the list by 40 pt each (five down, five back), the longest step;
// and the reopening's floor, "reopen/idle": the main loop idle for as long as the last reopening
// with the long history took. Apart from the waits, it prints the history worker's processor time
// and minor page faults per reopening (read on the worker before and after).
// The file's write after a tap runs on the history's worker; the bench waits for it outside
// the measure. Each run's time is its longest wait (manual time), so the ratios are the long
// history's wait over the short one's. Under callgrind each measured action is counted alone,
// labelled "reopen 8326" and so on (support/InstructionCount.h).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "DevServer.h"
#include "UiDriverCore.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/HistoryPlaces.h"
#include "support/InstructionCount.h"
#include "support/MainLoopProbe.h"
#include "support/Rounds.h"
#include "support/ThrowawayHome.h"

namespace {

using Driver = tuka::uidriver::UiDriverCore;
constexpr int kLarge = 8326, kSmall = 10;
constexpr int kSuggestSection = 1, kHistorySection = 3;

class Picks : public TKPOIViewDelegate {
public:
    void poiCancel(TKPOIView&) override {}
    void poiView(TKPOIView&, const std::shared_ptr<TKAddrRecommendModel>&, std::int32_t) override { ++picks; }
    int picks = 0;
};

struct Scene {
    tuka::dev::DevServer server;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::NavigationController> nav;
    std::shared_ptr<TKPOIView> picker;
    std::shared_ptr<Picks> picks = std::make_shared<Picks>();
    std::size_t largeFileBytes = 0;
};

Scene& scene() {
    static Scene s;
    return s;
}

void settle() {
    for (int round = 0; round < 3; ++round) {
        TKFileUtil::waitForHistoryWrites();
        plat::waitForBackgroundIdle();
        plat::HttpClient::shared().waitUntilIdle();
        plat::RunLoop::main().runUntilIdle();
    }
}

// The history file of that many places of Beijing (about 460 bytes each), written behind the
// picker's back, so that its next opening reads it.
std::size_t writeHistory(int places) {
    const plat::Value entries = tuka::bench::historyOf(places);
    const std::string path = plat::file::join(TKFileUtil::cachePath(), "history_addr.dat");
    TKFileUtil::waitForHistoryWrites();
    plat::plist::writeFile(path, entries, plat::plist::Format::Xml);
    return static_cast<std::size_t>(plat::file::size(path).value_or(0));
}

// Opens the picker for destinations with that history; answers whether it shows.
bool open(int places) {
    Scene& s = scene();
    s.picker->endEditing(true);
    settle();
    writeHistory(places);
    s.picker->requestAddr(std::nullopt, 1, s.picks);
    settle();
    Driver::layout();
    return s.picker->tableView()->numberOfRowsInSection(kHistorySection) == places;
}

double mainThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The main thread's own processor time per action, by label: what the main loop did, apart
// from how long it waited for a core on a loaded machine.
std::map<std::string, std::vector<double>>& mainThreadTimes() {
    static std::map<std::string, std::vector<double>> times;
    return times;
}

template <class Action>
double longestWait(const char* what, int places, Action action) {
    double longest = 0;
    const std::string label = std::string(what) + " " + std::to_string(places);
    {
        const tuka::bench::CountedAction counted(label);
        tuka::bench::MainLoopProbe probe;
        const double start = mainThreadSeconds();
        action();
        plat::RunLoop::main().runUntilIdle();
        mainThreadTimes()[label].push_back(mainThreadSeconds() - start);
        longest = probe.longest();
    }
    settle();
    return longest;
}

// The history worker's own processor time (s) and minor page faults so far, read on the worker.
struct WorkerUsage {
    double seconds = 0;
    long faults = 0;
};
WorkerUsage workerUsage() {
    auto usage = std::make_shared<WorkerUsage>();
    TKFileUtil::onHistoryWorker([usage] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        *usage = {static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9, r.ru_minflt};
    });
    TKFileUtil::waitForHistoryWrites();
    return *usage;
}

// What the worker spent on each reopening (reading, parsing, building the places, letting the
// replaced list go), by history.
std::map<int, std::vector<WorkerUsage>>& workerPerReopen() {
    static std::map<int, std::vector<WorkerUsage>> usage;
    return usage;
}

// How long the last reopening with the long history took, until its list showed.
double& lastLargeReopen() {
    static double seconds = 0.2;
    return seconds;
}

void reopen(benchmark::State& state, int places) {
    Scene& s = scene();
    for (auto _ : state) {
        s.picker->endEditing(true);
        settle();
        writeHistory(places);
        const WorkerUsage before = workerUsage();
        const auto start = std::chrono::steady_clock::now();
        const double wait = longestWait("reopen", places, [&] {
            s.picker->requestAddr(std::nullopt, 1, s.picks);
            // Until the history shows (read on the worker) and the server's places are in.
            plat::RunLoop::main().runUntil([&] {
                return s.picker->tableView()->numberOfRowsInSection(kHistorySection) == places &&
                       s.picker->tableView()->numberOfRowsInSection(kSuggestSection) > 0;
            }, 60);
        });
        if (places == kLarge)
            lastLargeReopen() = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const WorkerUsage after = workerUsage();
        workerPerReopen()[places].push_back({after.seconds - before.seconds, after.faults - before.faults});
        if (s.picker->tableView()->numberOfRowsInSection(kHistorySection) != places)
            state.SkipWithError("the history does not show");
        state.SetIterationTime(wait);
    }
}

// The floor of the reopening: the main loop with nothing to do for as long as the long
// history's reopening took (the history's worker parses the file meanwhile), so that what a
// loaded machine adds to a longer wait shows apart from the picker's work.
void idleAsLongAsReopen(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = lastLargeReopen();
        state.SetIterationTime(longestWait("idle", 0, [&] { plat::RunLoop::main().runUntil([] { return false; }, seconds); }));
    }
}

void tap(benchmark::State& state, int places, int section) {
    Scene& s = scene();
    for (auto _ : state) {
        if (!open(places)) state.SkipWithError("the picker does not show its history");
        s.picker->tfAddr()->becomeFirstResponder();
        settle();
        // The row in the middle of what shows above the keyboard, as the person sees it.
        s.picker->tableView()->scrollToRow({section, 0}, plat::TableViewScrollPosition::Middle, false);
        Driver::layout();
        const int before = s.picks->picks;
        const double wait = longestWait(section == kSuggestSection ? "tap" : "tap_history", places,
                                        [&] { Driver::tapRow(*s.picker->tableView(), {section, 0}); });
        if (s.picks->picks != before + 1) state.SkipWithError("the tap picked nothing");
        const int grown = section == kSuggestSection ? 1 : 0;
        if (s.picker->arrHistory()->list().size() != static_cast<std::size_t>(places + grown))
            state.SkipWithError("the history did not take the pick as it should");
        state.SetIterationTime(wait);
    }
}

void scroll(benchmark::State& state, int places) {
    Scene& s = scene();
    for (auto _ : state) {
        if (!open(places)) state.SkipWithError("the picker does not show its history");
        auto table = s.picker->tableView();
        double longest = 0;
        // Five steps down and five back, which the short list holds too.
        for (int step = 0; step < 10; ++step) {
            const float before = table->contentOffset().y;
            const float by = step < 5 ? -40 : 40;
            longest = std::max(longest, longestWait("scroll", places, [&] { Driver::dragScrollView(*table, {0, by}, {}, 1); }));
            if (table->contentOffset().y != before - by) state.SkipWithError("the list did not scroll by the step");
        }
        state.SetIterationTime(longest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    Scene& s = scene();
    if (s.server.start(0) <= 0) {
        std::fprintf(stderr, "the dev server does not start: %s\n", s.server.startError().c_str());
        return 1;
    }
    plat::Settings::update([&](plat::Settings& settings) { settings.apiBase = s.server.apiBase(); });
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setConfigModel(TKConfigModel::parseDataFromJson(
        plat::Value{{"errno", 0}, {"city", plat::Value::array({plat::Value{{"c_id", "1"}, {"c_name", "北京市"}}})}}));
    setting->setCurrentCity("北京市");
    LocationService::sharedInstance()->setCoor({39.9087, 116.3975});
    s.window = plat::Window::create();
    s.window->makeKeyAndVisible();
    s.nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
    s.window->setRootViewController(s.nav);
    s.picker = TKPOIView::create({0, 20, 320, 548});
    s.picker->setCityModel(TKCityModel::parseDataFromJson(plat::Value{{"c_id", "1"}, {"c_name", "北京市"}}));
    s.nav->view()->addSubview(s.picker);
    s.picker->setPropertyWhenShowPOI(true);
    s.largeFileBytes = writeHistory(kLarge);

    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    all.add("reopen", {{"large", [](benchmark::State& st) { reopen(st, kLarge); }},
                       {"small", [](benchmark::State& st) { reopen(st, kSmall); }},
                       {"idle", [](benchmark::State& st) { idleAsLongAsReopen(st); }}});
    all.add("tap", {{"large", [](benchmark::State& st) { tap(st, kLarge, kSuggestSection); }},
                    {"small", [](benchmark::State& st) { tap(st, kSmall, kSuggestSection); }}});
    all.add("tap_history", {{"large", [](benchmark::State& st) { tap(st, kLarge, kHistorySection); }},
                            {"small", [](benchmark::State& st) { tap(st, kSmall, kHistorySection); }}});
    all.add("scroll", {{"large", [](benchmark::State& st) { scroll(st, kLarge); }},
                       {"small", [](benchmark::State& st) { scroll(st, kSmall); }}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
    });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nthe main loop's longest wait, ms, median (range) over %d rounds; histories of %d places (%.2f MB) and %d\n",
                rounds, kLarge, static_cast<double>(s.largeFileBytes) / 1e6, kSmall);
    for (const char* what : {"reopen", "tap", "tap_history", "scroll"})
        std::printf("%-12s %d places %s, %d places %s, ratio %s\n", what, kLarge,
                    R::show(reporter.time(what, "large"), "%.2f").c_str(), kSmall,
                    R::show(reporter.time(what, "small"), "%.2f").c_str(),
                    R::show(reporter.ratio(what, "large", "small"), "%.2fx").c_str());
    std::printf("reopen floor: the main loop idle as long as a reopening with %d places took, %s; ratio %s\n", kLarge,
                R::show(reporter.time("reopen", "idle"), "%.2f").c_str(),
                R::show(reporter.ratio("reopen", "large", "idle"), "%.2fx").c_str());
    std::printf("the main thread's processor time, ms, median (range) over every action:\n");
    for (auto& [label, times] : mainThreadTimes()) {
        std::sort(times.begin(), times.end());
        std::printf("%-18s %.2f (%.2f-%.2f)\n", label.c_str(), times[times.size() / 2] * 1e3, times.front() * 1e3,
                    times.back() * 1e3);
    }
    std::printf("the history worker per reopening, median (range): processor ms, minor page faults\n");
    for (auto& [places, usage] : workerPerReopen()) {
        if (usage.empty()) continue;
        std::sort(usage.begin(), usage.end(), [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
        std::vector<long> faults;
        for (const auto& u : usage) faults.push_back(u.faults);
        std::sort(faults.begin(), faults.end());
        std::printf("%5d places       %.2f (%.2f-%.2f) ms, %ld (%ld-%ld) faults\n", places, usage[usage.size() / 2].seconds * 1e3,
                    usage.front().seconds * 1e3, usage.back().seconds * 1e3, faults[faults.size() / 2], faults.front(),
                    faults.back());
    }
    std::printf("history file reads and writes on the main thread in the measures: %zu\n",
                TKFileUtil::historyFileWorkOnMain());
    s.picker.reset();
    s.nav.reset();
    s.window.reset();
    s.server.stop();
    benchmark::Shutdown();
    return 0;
}

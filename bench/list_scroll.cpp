// What a person waits for while scrolling a long list: the address book's invitation list
// (TKAdrBookViewController) in a window with 10,000 people of 2 numbers each (20,000 rows, the
// most the list keeps) against 10 people (20 rows), alternating in rounds (support/Rounds.h).
// Each run drags the list ten times by 40 pt through the real touch path; its time is the main
// loop's longest wait (support/MainLoopProbe.h) over one step (manual time), so the ratio is the
// long list's step over the short one's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/MoreModules/ShareToFriendModule/TKAdrBookViewController.h"
#include "UiDriverCore.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "support/MainLoopProbe.h"
#include "support/Rounds.h"
#include "support/ThrowawayHome.h"

namespace {

using Driver = tuka::uidriver::UiDriverCore;
// Each person gets two numbers, so these sizes give 20,000 and 20 rows; scroll checks the table
// against twice each value.
constexpr int kLargePeople = 10000, kSmallPeople = 10;

// Family names cycle through the ten in kFamily by index, and both numbers carry the index, so
// person 7 gets 13810000007 and 13910000007 and every number differs.
std::shared_ptr<TKAdrBookViewController> listOf(int people) {
    std::vector<plat::Person> book;
    static const char* const kFamily[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    for (int i = 0; i < people; ++i) {
        plat::Person p;
        p.familyName = kFamily[i % 10];
        p.givenName = "联系人" + std::to_string(i);
        p.phoneNumbers = {"138" + std::to_string(10000000 + i), "139" + std::to_string(10000000 + i)};
        book.push_back(std::move(p));
    }
    auto list = TKAdrBookViewController::create();
    list->setDatasource(TKAdrBookViewController::peopleEntries(book));
    return list;
}

// main fills this before the runs and resets its members before shutdown, and both benchmark
// lambdas read it.
struct Scene {
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKAdrBookViewController> large, small;
};

// A function-local static, so the captureless lambdas registered in main can reach the window and
// lists.
Scene& scene() {
    static Scene s;
    return s;
}

// Before timing, the list goes into the window, is reloaded and put back at the top, laid out, and
// the main loop drained. Each round reuses a list an earlier round left scrolled down, so the
// offset reset keeps every run starting from the top.
void scroll(benchmark::State& state, const std::shared_ptr<TKAdrBookViewController>& list, int rows) {
    Scene& s = scene();
    s.window->setRootViewController(list);
    auto table = list->tableView();
    table->reloadData();
    table->setContentOffset({0, 0});
    Driver::layout();
    plat::RunLoop::main().runUntilIdle();
    // For the large list the table must report exactly 20,000 rows in section 0.
    if (table->numberOfRowsInSection(0) != rows) state.SkipWithError("the list does not hold its rows");
    for (auto _ : state) {
        double longest = 0;
        // The iteration's time is the single longest wait over all ten drags, not their sum.
        for (int step = 0; step < 10; ++step) {
            const float before = table->contentOffset().y;
            {
                tuka::bench::MainLoopProbe probe;
                Driver::dragScrollView(*table, {0, -40}, {}, 1);
                plat::RunLoop::main().runUntilIdle();
                longest = std::max(longest, probe.longest());
            }
            plat::RunLoop::main().runUntilIdle();
            // A drag of -40 moves the content up, so the offset must grow on every step; if it
            // does not, the run is marked as failed.
            if (table->contentOffset().y <= before) state.SkipWithError("the list did not scroll");
        }
        state.SetIterationTime(longest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    Scene& s = scene();
    s.window = plat::Window::create();
    s.window->makeKeyAndVisible();
    s.large = listOf(kLargePeople);
    s.small = listOf(kSmallPeople);
    // Read before benchmark::Initialize sees the arguments, and defaults to 5 rounds.
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    all.add("scroll", {{"large", [](benchmark::State& st) { scroll(st, scene().large, 2 * kLargePeople); }},
                       {"small", [](benchmark::State& st) { scroll(st, scene().small, 2 * kSmallPeople); }}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
    });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    // The reporter gives each list's median and range over the rounds, and the ratio is large over
    // small.
    std::printf("\nthe main loop's longest wait per scroll step of 40 pt, ms, median (range) over %d rounds\n", rounds);
    std::printf("%d rows %s, %d rows %s, ratio %s\n", 2 * kLargePeople,
                R::show(reporter.time("scroll", "large"), "%.2f").c_str(), 2 * kSmallPeople,
                R::show(reporter.time("scroll", "small"), "%.2f").c_str(),
                R::show(reporter.ratio("scroll", "large", "small"), "%.2fx").c_str());
    // The window and lists are released here, before the benchmark library shuts down and before
    // home is destroyed at the end of main.
    s.window.reset();
    s.large.reset();
    s.small.reset();
    benchmark::Shutdown();
    return 0;
}

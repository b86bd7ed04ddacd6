// A pick in the address picker with a large history against one with a small history: what
// the tap costs the main thread (its thread CPU) with 8,326 places of one city (a 3.8-MB file)
// and with 10. The tap does what the picker's pick does to its history: looks for the place in
// the list, adds it, and hands the writer the list (shared entries, none copied); the file is
// written on the history's worker, which each iteration waits for (waiting costs the main
// thread no CPU), so every pick's file is written before the next. For comparison, the same
// pick as it was before: the whole list made into dictionaries, the file read, measured and
// written on the main thread. The variants alternate in rounds (support/Rounds.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "support/Rounds.h"
#include "support/ThrowawayHome.h"

namespace {

using Entries = std::vector<TKFileUtil::HistoryEntry>;

struct History {
    std::vector<std::shared_ptr<TKAddrRecommendModel>> models;
    Entries entries;
    std::size_t fileBytes = 0;
};

// Places as the picker keeps them: about 460 bytes each in the file.
History history(int places) {
    History h;
    plat::Value raw = plat::Value::array();
    for (int i = 0; i < places; ++i)
        raw.push_back(plat::Value{{"name", "朝阳区地点" + std::to_string(i)},
                                  {"address", "北京市朝阳区建国门外大街" + std::to_string(i) + "号" + std::string(20, 'a')},
                                  {"cityID", "1"}, {"lat", "39.908"}, {"lng", "116.459"},
                                  {"addrRecommendSource", "1"}, {"uid", "u" + std::to_string(i)},
                                  {"cotype", "3"}});
    const auto parsed = TKAddrRecommendListModel::parseDataFromSavedArray(raw);
    for (const auto& place : parsed->list()) {
        h.models.push_back(place);
        h.entries.push_back(std::make_shared<const plat::Value>(place->toDict()));
    }
    plat::Value dicts = plat::Value::array();
    for (const auto& e : h.entries) dicts.push_back(*e);
    h.fileBytes = plat::plist::serialize(dicts).size();
    return h;
}

History& large() {
    static History h = history(8326);
    return h;
}
History& small() {
    static History h = history(10);
    return h;
}

std::shared_ptr<TKAddrRecommendModel> newPlace() {
    auto place = std::make_shared<TKAddrRecommendModel>();
    place->setName("国贸");
    place->setAddress("建国门外大街1号");
    return place;
}

// The tap as the picker makes it now; the place leaves the list again after the write.
void pick(benchmark::State& state, History& h) {
    for (auto _ : state) {
        auto place = newPlace();
        bool known = false;
        for (const auto& m : h.models) known = known || m->isEqual(place);
        if (known) state.SkipWithError("the place is in the history");
        place->setCityID(std::string("1"));
        h.models.push_back(place);
        h.entries.push_back(std::make_shared<const plat::Value>(place->toDict()));
        TKFileUtil::queueHistoryWrite(h.entries, nullptr);
        TKFileUtil::waitForHistoryWrites();
        h.models.pop_back();
        h.entries.pop_back();
    }
}

// The tap as it was: the list made into dictionaries, and the file read, measured and
// written, all on the main thread.
void pickBefore(benchmark::State& state, History& h) {
    for (auto _ : state) {
        auto list = std::make_shared<TKAddrRecommendListModel>();
        list->list() = h.models;
        auto place = newPlace();
        place->setCityID(std::string("1"));
        list->list().push_back(place);
        TKFileUtil::writeHistoryAddr(list);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 7);
    benchmark::Initialize(&argc, argv);
    const std::size_t before = TKFileUtil::historyFileWorkOnMain();
    tuka::bench::Rounds all;
    all.add("pick", {{"large", [](benchmark::State& s) { pick(s, large()); }},
                     {"small", [](benchmark::State& s) { pick(s, small()); }},
                     {"large_before", [](benchmark::State& s) { pickBefore(s, large()); }}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) { b->Iterations(5)->Unit(benchmark::kMillisecond); });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nmain thread's CPU per pick, median (range) over %d rounds; histories of %zu places (%.2f MB) and %zu\n",
                rounds, large().models.size(), large().fileBytes / 1e6, small().models.size());
    std::printf("pick, large history: %s ms; small: %s ms; large / small %s\n",
                R::show(reporter.time("pick", "large"), "%.3f").c_str(),
                R::show(reporter.time("pick", "small"), "%.3f").c_str(),
                R::show(reporter.ratio("pick", "large", "small"), "%.2fx").c_str());
    std::printf("the same pick before (all on the main thread): %s ms, %s the small history's pick now\n",
                R::show(reporter.time("pick", "large_before"), "%.1f").c_str(),
                R::show(reporter.ratio("pick", "large_before", "small"), "%.0fx").c_str());
    std::printf("history file reads and writes on the main thread: %zu (the picks before only)\n",
                TKFileUtil::historyFileWorkOnMain() - before);
    benchmark::Shutdown();
    return 0;
}

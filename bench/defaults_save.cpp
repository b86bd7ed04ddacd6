// Saving the user defaults as the client does after a login: what the main thread pays for one
// key set and the store synchronized, with an ordinary store (a passenger's keys and
// configuration, about 6 KB) and with one holding a large common-address list (5,000 places,
// about 2.5 MB). Beside them, a reverse-geocoding reply whose city alone would take the file past
// its bound (2.1 MB written two bytes a character): the set is refused and the save that follows
// writes the rest. The floor is a synchronize with nothing to save. Wall time: the writer's
// copy of the values may hold a set that comes meanwhile. Each variant's saves are on disk before
// the next variant starts (not timed). The variants alternate in rounds (support/Rounds.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "support/Rounds.h"
#include "support/ThrowawayHome.h"

namespace {

using plat::Value;

// A logged-in passenger's keys, with a configuration of some hundred entries.
void ordinaryKeys(plat::UserDefaults& d) {
    d.setString("token", "tk-5f1c9e0123456789");
    d.setString("phoneNumber", "13800138000");
    Value config = Value::object();
    for (int i = 0; i < 120; ++i) config["key" + std::to_string(i)] = "配置" + std::to_string(i);
    d.set("kConfigData", config);
    for (int i = 0; i < 20; ++i) d.setInteger("flag" + std::to_string(i), i);
}

Value commonAddresses(int count) {
    Value list = Value::array();
    for (int i = 0; i < count; ++i)
        list.push_back(Value{{"name", "朝阳区常用地址" + std::to_string(i)},
                             {"address", "北京市朝阳区建国门外大街" + std::to_string(i) + "号" + std::string(120, 'a')},
                             {"lat", "39.908"}, {"lng", "116.459"}, {"uid", "u" + std::to_string(i)}});
    return list;
}

void prepare(bool large) {
    auto& d = plat::UserDefaults::standard();
    d.forEach([&d](const std::string& key, const Value&) { d.remove(key); });
    ordinaryKeys(d);
    if (large) {
        d.set("kCommonAddress", commonAddresses(5000));
        if (!d.object("kCommonAddress")) std::fprintf(stderr, "the address list was refused\n");
    }
    d.synchronize();
    d.flush();
}

void login(benchmark::State& state, bool large) {
    prepare(large);
    auto& d = plat::UserDefaults::standard();
    int n = 0;
    for (auto _ : state) {
        d.setString("token", "tk-" + std::to_string(++n));
        if (!d.synchronize()) state.SkipWithError("not saved");
    }
    if (!d.flush()) state.SkipWithError("not saved");
}

void refusedCity(benchmark::State& state) {
    prepare(true);
    auto& d = plat::UserDefaults::standard();
    const std::string city = "城" + std::string(2100000, 'x');
    for (auto _ : state) {
        d.setString("city", city);
        if (!d.synchronize() || d.object("city")) state.SkipWithError("the city was kept");
    }
    if (!d.flush()) state.SkipWithError("not saved");
}

void nothingToSave(benchmark::State& state) {
    prepare(false);
    auto& d = plat::UserDefaults::standard();
    for (auto _ : state) d.synchronize();
}

}  // namespace

int main(int argc, char** argv) {
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 7);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    all.add("save", {{"ordinary", [](benchmark::State& s) { login(s, false); }},
                     {"large", [](benchmark::State& s) { login(s, true); }},
                     {"refused_city", [](benchmark::State& s) { refusedCity(s); }},
                     {"floor", [](benchmark::State& s) { nothingToSave(s); }}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
    });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nmain thread's wall time per save, median (range) over %d rounds\n", rounds);
    std::printf("ordinary store: %s ms; with a large address list: %s ms; a refused 2.1-MB city and the save after it: "
                "%s ms; nothing to save (floor): %s ms\n",
                R::show(reporter.time("save", "ordinary"), "%.3f").c_str(),
                R::show(reporter.time("save", "large"), "%.1f").c_str(),
                R::show(reporter.time("save", "refused_city"), "%.1f").c_str(),
                R::show(reporter.time("save", "floor"), "%.4f").c_str());
    benchmark::Shutdown();
    return 0;
}

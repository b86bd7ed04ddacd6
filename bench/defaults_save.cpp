// Saving the user defaults as the client does after a login: what the main thread pays for one
// key set and the store synchronized, with an ordinary store (a passenger's keys and
// configuration, about 6 KB) and with one holding a large common-address list (5,000 places,
// about 1.7 MB written; the run fails if the list is refused). Beside them, a reverse-geocoding
// reply whose city alone would take the store past its bound (8.4 MB, written two bytes a
// character): the set is refused and the save that follows writes the rest. The floor is a
// synchronize with nothing to save. Each save's wall time is timed; the longest is kept too.
//
// Then the main thread reading a key while the writer writes the 5,000-address store whole into
// its file (a save, then the fold that the end of a run asks for, on another thread): the
// longest single read, against the same reads with the writer idle. And the bytes written per
// one-key save (the process's write(2) bytes, the writer's included, over 200 saves), and per
// fold of the large store. The variants alternate in rounds (support/Rounds.h).
//
// Then the common-address list saved whole, as the address book saves it (5,000 places set and
// synchronized on the main thread), against its floor: a plain write of the same bytes the save
// appends. A fold of that store on the writer (the file written whole, synced and put in place),
// against a plain write, fsync and rename of the same bytes. And a start after a kill: a new
// process of this program reads its first key, with the 5,000-address file alone (an ordinary
// start) and with the same file and a journal of one-key saves at the point where it would be
// folded; the parent times the whole child too.
//
// Then the address book's own save: 5,000 common-address models, one of them replaced as a
// passenger saves a place, and the list stored as the book stores it (saveCommonAddressData: the
// models written through the store's encoder into the stored form, set, synchronized); beside it
// set() and synchronize() of the same value already made (the way the book saved before) and
// the floor, a plain write of the bytes the save appends; each by its wall time and by the main
// thread's CPU time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsJournal.h"
#include "support/Rounds.h"
#include "support/ThrowawayHome.h"

namespace {

using plat::Value;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// This thread's CPU time: what the save costs the main thread whatever else the machine runs.
double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The bytes this process has handed to write(2) and its kin.
double bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string name;
    double value = 0;
    while (io >> name >> value)
        if (name == "wchar:") return value;
    return 0;
}

void writerIdle() { plat::RunLoop::main().runUntil(plat::allQueuesIdle, 60); }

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
    return Value{{"errno", "0"}, {"addrlist", std::move(list)}};
}

// False when the store did not keep what it was given.
bool prepare(bool large) {
    auto& d = plat::UserDefaults::standard();
    d.forEach([&d](const std::string& key, const Value&) { d.remove(key); });
    ordinaryKeys(d);
    const bool kept = !large || d.set("commonAddress", commonAddresses(5000));
    d.synchronize();
    d.flush();
    return kept;
}

void login(benchmark::State& state, bool large) {
    if (!prepare(large)) return state.SkipWithError("the address list was refused");
    auto& d = plat::UserDefaults::standard();
    int n = 0;
    double longest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        d.setString("token", "tk-" + std::to_string(++n));
        if (!d.synchronize()) state.SkipWithError("not saved");
        longest = std::max(longest, msSince(start));
    }
    state.counters["longest_ms"] = longest;
    if (!d.flush()) state.SkipWithError("not saved");
}

void refusedCity(benchmark::State& state) {
    prepare(true);
    auto& d = plat::UserDefaults::standard();
    const std::string city = "城" + std::string(8400000, 'x');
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

// One iteration: a save of the large store, then its fold on another thread while this one
// reads a key as fast as it can; the longest read is kept. Without `writing`, the same reads
// with the writer idle.
void readWhileWriting(benchmark::State& state, bool writing) {
    if (!prepare(true)) return state.SkipWithError("the address list was refused");
    auto& d = plat::UserDefaults::standard();
    std::vector<double> times;
    times.reserve(1u << 22);
    int n = 0;
    for (auto _ : state) {
        d.setString("token", "tk-" + std::to_string(++n));
        d.synchronize();
        std::atomic<bool> done{!writing};
        std::thread fold;
        if (writing) fold = std::thread([&d, &done] {
            d.flush();
            done = true;
        });
        const auto until = Clock::now() + std::chrono::milliseconds(writing ? 0 : 200);
        do {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(d.string("token"));
            if (times.size() < times.capacity()) times.push_back(msSince(start));
        } while (!done || Clock::now() < until);
        if (fold.joinable()) fold.join();
    }
    std::sort(times.begin(), times.end());
    state.counters["longest_read_ms"] = times.empty() ? 0 : times.back();
    // Beside the longest, which a loaded machine's scheduler sets as much as the store does.
    state.counters["p999_read_ms"] = times.empty() ? 0 : times[times.size() * 999 / 1000];
    state.counters["reads"] = static_cast<double>(times.size());
}

// Bytes written per one-key save of the large store (200 saves, the writer's work included),
// and per fold of it into its file.
void bytesPerSave(benchmark::State& state) {
    if (!prepare(true)) return state.SkipWithError("the address list was refused");
    auto& d = plat::UserDefaults::standard();
    int n = 0;
    double perSave = 0, perFold = 0;
    for (auto _ : state) {
        writerIdle();
        double before = bytesWritten();
        for (int i = 0; i < 200; ++i) {
            d.setString("token", "tk-" + std::to_string(++n));
            d.synchronize();
        }
        writerIdle();
        perSave = (bytesWritten() - before) / 200;
        before = bytesWritten();
        d.flush();
        perFold = bytesWritten() - before;
    }
    state.counters["bytes_per_save"] = perSave;
    state.counters["bytes_per_fold"] = perFold;
}

// The list as the address book saves it: each save a new list, its first place renamed.
void listSave(benchmark::State& state) {
    if (!prepare(true)) return state.SkipWithError("the address list was refused");
    auto& d = plat::UserDefaults::standard();
    const Value list = commonAddresses(5000);
    int n = 0;
    for (auto _ : state) {
        Value next = list;
        next["addrlist"][0]["name"] = "家" + std::to_string(++n);
        const auto start = Clock::now();
        const bool saved = d.set("commonAddress", std::move(next)) && d.synchronize();
        state.SetIterationTime(msSince(start) / 1000);
        if (!saved) state.SkipWithError("not saved");
        // What the writer does after it is not the main thread's.
        d.flush();
    }
}

// The bytes a save of the list appends, written plainly to a file of their own.
void plainWrite(benchmark::State& state, const Value& list) {
    const plat::Data record = plat::journal::encode({{"commonAddress", std::make_shared<const Value>(list)}});
    const std::string path = plat::file::join(plat::Sandbox::temporary(), "plain-write");
    plat::file::makeDirectories(plat::Sandbox::temporary());
    double cpu = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        if (fd >= 0) ::close(fd);
        cpu += threadCpuMs() - cpuStart;
        state.SetIterationTime(msSince(start) / 1000);
        if (!written) state.SkipWithError("not written");
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(record.size());
}

void listFloor(benchmark::State& state) { plainWrite(state, commonAddresses(5000)); }

// The address book's 5,000 places as its models hold them: home, company and named places.
std::shared_ptr<TKAddressListModel> addressBook() {
    auto book = std::make_shared<TKAddressListModel>();
    for (int i = 0; i < 5000; ++i) {
        auto place = std::make_shared<TKAddressModel>();
        const std::string n = std::to_string(i);
        const std::string tag = i == 0 ? kTKAddressTagHome : i == 1 ? kTKAddressTagCompany : "常用地址" + n;
        place->setName(tag);
        place->setTag(tag);
        place->setDisplayName("望京SOHO塔" + n + "座");
        place->setAddr("北京市朝阳区望京街道阜通东大街" + n + "号院");
        place->setLat(39.99f + static_cast<float>(i) * 1e-5f);
        place->setLng(116.48f - static_cast<float>(i) * 1e-5f);
        place->setUid("b5c6d7e8f9a0" + std::string(12 - std::min<std::size_t>(12, n.size()), '0') + n);
        place->setCotype(i % 3);
        place->setCityid("131");
        book->list().push_back(std::move(place));
    }
    return book;
}

// A place saved as home, as the book makes it from a picked candidate.
std::shared_ptr<TKAddressModel> newHome(int n) {
    auto home = std::make_shared<TKAddressModel>();
    home->setName(std::string(kTKAddressTagHome));
    home->setTag(std::string(kTKAddressTagHome));
    home->setDisplayName("新家" + std::to_string(n));
    home->setAddr("北京市海淀区中关村大街" + std::to_string(n) + "号");
    home->setLat(39.98f);
    home->setLng(116.31f);
    home->setUid("c" + std::to_string(n));
    home->setCotype(1);
    home->setCityid("131");
    return home;
}

// The book's save as the client calls it, timed whole; with `made`, set() and synchronize() of
// the value the same save stores, made before the clock starts.
void bookSave(benchmark::State& state, bool made) {
    prepare(false);
    auto& d = plat::UserDefaults::standard();
    const auto book = addressBook();
    book->saveCommonAddressData();
    if (!d.object("commonAddress")) return state.SkipWithError("the address list was refused");
    d.flush();
    int n = 0;
    double cpu = 0;
    for (auto _ : state) {
        book->addAddrRecommendModel(newHome(++n));
        std::optional<Value> value;
        if (made) {
            // What saveCommonAddressData stores, taken from a save of it.
            book->saveCommonAddressData();
            value = d.object("commonAddress");
            d.flush();
        }
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        bool saved = true;
        if (made)
            saved = d.set("commonAddress", std::move(*value)) && d.synchronize();
        else
            book->saveCommonAddressData();
        cpu += threadCpuMs() - cpuStart;
        state.SetIterationTime(msSince(start) / 1000);
        if (!saved || d.unsavedKeys().size() > 0) state.SkipWithError("not saved");
        d.flush();
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

void bookFloor(benchmark::State& state) {
    const auto book = addressBook();
    prepare(false);
    book->saveCommonAddressData();
    const auto value = plat::UserDefaults::standard().object("commonAddress");
    if (!value) return state.SkipWithError("the address list was refused");
    plat::UserDefaults::standard().flush();
    plainWrite(state, *value);
}

std::string defaultsFile() {
    return plat::file::join(plat::Sandbox::preferences(), plat::Bundle::main().identifier() + ".plist");
}

// The fold of the 5,000-address store after a one-key save, on the writer (flush waits for it).
void fold(benchmark::State& state) {
    if (!prepare(true)) return state.SkipWithError("the address list was refused");
    auto& d = plat::UserDefaults::standard();
    int n = 0;
    for (auto _ : state) {
        d.setString("token", "tk-" + std::to_string(++n));
        d.synchronize();
        writerIdle();
        const auto start = Clock::now();
        const bool folded = d.flush();
        state.SetIterationTime(msSince(start) / 1000);
        if (!folded) state.SkipWithError("not folded");
    }
}

// The same bytes written to a file of their own: temporary file, fsync, rename.
void foldFloor(benchmark::State& state) {
    if (!prepare(true)) return state.SkipWithError("the address list was refused");
    const auto bytes = plat::file::read(defaultsFile());
    if (!bytes) return state.SkipWithError("no file");
    const std::string path = plat::file::join(plat::Sandbox::temporary(), "plain-atomic");
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool written = plat::file::writeAtomic(path, *bytes);
        state.SetIterationTime(msSince(start) / 1000);
        if (!written) state.SkipWithError("not written");
    }
}

// Homes for the started children: the 5,000-address file alone, and with a journal of one-key
// saves just short of the point where the writer would fold it.
struct StartHomes {
    std::string ordinary, journal, preferences;
    // As a kill left them, put back before each child: a child's writer may fold the journal.
    plat::Data file, journalBytes;
};

StartHomes& startHomes() {
    static StartHomes homes = [] {
        StartHomes h;
        prepare(true);
        const auto file = plat::file::read(defaultsFile());
        if (!file) return h;
        const std::string relative = plat::Sandbox::preferences().substr(plat::Sandbox::root().size());
        plat::Data journal;
        for (int i = 0;; ++i) {
            const plat::Data record =
                plat::journal::encode({{"token", std::make_shared<const Value>("tk-" + std::to_string(i))}});
            if (journal.size() + record.size() >= file->size()) break;
            journal.insert(journal.end(), record.begin(), record.end());
        }
        const std::string name = "/" + plat::Bundle::main().identifier() + ".plist";
        for (auto* home : {&h.ordinary, &h.journal}) {
            *home = plat::file::join(plat::Sandbox::temporary(), home == &h.ordinary ? "start-ordinary" : "start-journal");
            plat::file::makeDirectories(*home + relative);
            plat::file::writeAtomic(*home + relative + name, *file);
        }
        h.preferences = relative + name;
        h.file = *file;
        h.journalBytes = std::move(journal);
        return h;
    }();
    return homes;
}

// A new process of this program that reads its first key; its time for that read.
double startChild(const std::string& home, double& processMs) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::setenv("TUKA_HOME", home.c_str(), 1);
        ::execl("/proc/self/exe", "bench_defaults_save", "--first-read", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char text[64] = {};
    std::size_t got = 0;
    for (ssize_t r; got + 1 < sizeof text && (r = ::read(out[0], text + got, sizeof text - 1 - got)) > 0;)
        got += static_cast<std::size_t>(r);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    processMs = msSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atof(text) : -1;
}

void start(benchmark::State& state, bool withJournal) {
    StartHomes& homes = startHomes();
    if (homes.ordinary.empty()) return state.SkipWithError("no store to start from");
    const std::string& home = withJournal ? homes.journal : homes.ordinary;
    double process = 0, processTotal = 0;
    for (auto _ : state) {
        // As a kill left them: the child before may have folded the journal.
        plat::file::writeAtomic(home + homes.preferences, homes.file);
        if (withJournal) plat::file::writeAtomic(home + homes.preferences + ".journal", homes.journalBytes);
        const double firstRead = startChild(home, process);
        if (firstRead < 0) return state.SkipWithError("the child did not read its key");
        state.SetIterationTime(firstRead / 1000);
        processTotal += process;
    }
    state.counters["process_ms"] = processTotal / static_cast<double>(state.iterations());
    state.counters["journal_bytes"] = withJournal ? static_cast<double>(homes.journalBytes.size()) : 0;
}

// The child: the first read of a start, its time on stdout; then it ends as a kill would.
int firstRead() {
    const auto start = Clock::now();
    const bool read = plat::UserDefaults::standard().object("commonAddress").has_value();
    std::printf("%.4f\n", msSince(start));
    std::fflush(stdout);
    std::_Exit(read ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--first-read") == 0) return firstRead();
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 7);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds saves, writes;
    saves.add("save", {{"ordinary", [](benchmark::State& s) { login(s, false); }},
                       {"large", [](benchmark::State& s) { login(s, true); }},
                       {"refused_city", [](benchmark::State& s) { refusedCity(s); }},
                       {"floor", [](benchmark::State& s) { nothingToSave(s); }}});
    writes.add("read", {{"while_writing", [](benchmark::State& s) { readWhileWriting(s, true); }},
                        {"writer_idle", [](benchmark::State& s) { readWhileWriting(s, false); }}});
    writes.add("bytes", {{"large", [](benchmark::State& s) { bytesPerSave(s); }}});
    tuka::bench::Rounds lists;
    lists.add("list", {{"save", [](benchmark::State& s) { listSave(s); }},
                       {"floor", [](benchmark::State& s) { listFloor(s); }}});
    lists.add("fold", {{"fold", [](benchmark::State& s) { fold(s); }},
                       {"floor", [](benchmark::State& s) { foldFloor(s); }}});
    lists.add("book", {{"save", [](benchmark::State& s) { bookSave(s, false); }},
                       {"store", [](benchmark::State& s) { bookSave(s, true); }},
                       {"floor", [](benchmark::State& s) { bookFloor(s); }}});
    lists.add("start", {{"ordinary", [](benchmark::State& s) { start(s, false); }},
                        {"full_journal", [](benchmark::State& s) { start(s, true); }}});
    saves.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
    });
    writes.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    });
    lists.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
    });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nmain thread's wall time per save, median (range) over %d rounds\n", rounds);
    std::printf("ordinary store: %s ms (longest %s ms); with 5,000 addresses: %s ms (longest %s ms); a refused "
                "8.4-MB city and the save after it: %s ms; nothing to save (floor): %s ms\n",
                R::show(reporter.time("save", "ordinary"), "%.3f").c_str(),
                R::show(reporter.counter("save", "ordinary", "longest_ms"), "%.3f").c_str(),
                R::show(reporter.time("save", "large"), "%.3f").c_str(),
                R::show(reporter.counter("save", "large", "longest_ms"), "%.3f").c_str(),
                R::show(reporter.time("save", "refused_city"), "%.1f").c_str(),
                R::show(reporter.time("save", "floor"), "%.4f").c_str());
    std::printf("main thread's reads of a key with 5,000 addresses, longest and 99.9th percentile: while the writer "
                "writes the file %s ms, %s ms; writer idle (floor) %s ms, %s ms\n",
                R::show(reporter.counter("read", "while_writing", "longest_read_ms"), "%.3f").c_str(),
                R::show(reporter.counter("read", "while_writing", "p999_read_ms"), "%.4f").c_str(),
                R::show(reporter.counter("read", "writer_idle", "longest_read_ms"), "%.3f").c_str(),
                R::show(reporter.counter("read", "writer_idle", "p999_read_ms"), "%.4f").c_str());
    std::printf("bytes written with 5,000 addresses: per one-key save %s; per fold into the file %s\n",
                R::show(reporter.counter("bytes", "large", "bytes_per_save"), "%.0f").c_str(),
                R::show(reporter.counter("bytes", "large", "bytes_per_fold"), "%.0f").c_str());
    std::printf("the 5,000-address list saved whole, main thread: %s ms; a plain write of the same %s bytes (floor): "
                "%s ms; ratio %s\n",
                R::show(reporter.time("list", "save"), "%.2f").c_str(),
                R::show(reporter.counter("list", "floor", "bytes"), "%.0f").c_str(),
                R::show(reporter.time("list", "floor"), "%.2f").c_str(),
                R::show(reporter.ratio("list", "save", "floor"), "%.2f").c_str());
    std::printf("the address book's save of 5,000 places as the client calls it, main thread: %s ms; the store's "
                "share (the same value made before, set and synchronized): %s ms; a plain write of the %s bytes it "
                "appends (floor): %s ms; ratio %s, the store's share %s\n",
                R::show(reporter.time("book", "save"), "%.2f").c_str(),
                R::show(reporter.time("book", "store"), "%.2f").c_str(),
                R::show(reporter.counter("book", "floor", "bytes"), "%.0f").c_str(),
                R::show(reporter.time("book", "floor"), "%.2f").c_str(),
                R::show(reporter.ratio("book", "save", "floor"), "%.2f").c_str(),
                R::show(reporter.ratio("book", "store", "floor"), "%.2f").c_str());
    std::printf("the same, this thread's CPU time: the book's save %s ms; the store's share %s ms; the plain write %s ms\n",
                R::show(reporter.counter("book", "save", "cpu_ms"), "%.2f").c_str(),
                R::show(reporter.counter("book", "store", "cpu_ms"), "%.2f").c_str(),
                R::show(reporter.counter("book", "floor", "cpu_ms"), "%.2f").c_str());
    std::printf("a fold of the 5,000-address store on the writer: %s ms; a plain write, fsync and rename of the same "
                "bytes (floor): %s ms; ratio %s\n",
                R::show(reporter.time("fold", "fold"), "%.1f").c_str(),
                R::show(reporter.time("fold", "floor"), "%.1f").c_str(),
                R::show(reporter.ratio("fold", "fold", "floor"), "%.2f").c_str());
    std::printf("a start's first read with 5,000 addresses: ordinary %s ms (process %s ms); after a kill with a journal "
                "of %s bytes at its fold point %s ms (process %s ms); ratio %s, processes %s\n",
                R::show(reporter.time("start", "ordinary"), "%.1f").c_str(),
                R::show(reporter.counter("start", "ordinary", "process_ms"), "%.1f").c_str(),
                R::show(reporter.counter("start", "full_journal", "journal_bytes"), "%.0f").c_str(),
                R::show(reporter.time("start", "full_journal"), "%.1f").c_str(),
                R::show(reporter.counter("start", "full_journal", "process_ms"), "%.1f").c_str(),
                R::show(reporter.ratio("start", "full_journal", "ordinary"), "%.2f").c_str(),
                R::show(reporter.counterRatio("start", "full_journal", "ordinary", "process_ms"), "%.2f").c_str());
    benchmark::Shutdown();
    return 0;
}

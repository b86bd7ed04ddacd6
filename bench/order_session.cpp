// Memory over a long session of use: the order demo's script (the client in this process, the
// dev server in a process of its own, both on the virtual clock) plays 20 whole orders in a row, each followed by the order
// history and the activity page, and the process's resident memory (RSS and PSS) and the heap's
// bytes in use are read after each order. Goal: the highest resident size and heap in use after
// any order (they saw by a few MiB from order to order) within 5 % of after the first order, with
// the pixel buffers of pictures and snapshots counted in the first order's figure: the buffers kept
// for the next drawing fill to their bound over the first few orders, and which screenshot is held
// at rest moves from order to order, so each figure is taken less the growth of those buffers since
// the first (printed beside it, with the raw ratios); the last order's and the process's
// high-water mark (VmHWM, between the orders too) are printed beside it. --orders=N plays another number; --trim also shows what returning the
// allocator's free memory to the kernel would give (a diagnosis, not something the client does);
// --trim-each-order returns it after each order, as a candidate to compare;
// --exit-at-end leaves without shutting down (for a heap profiler's list of what is held);
// --window plays the session in the desktop window at real pace (give it a display).
#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "DemoPace.h"
#include "DevServer.h"
#include "OrderDemo.h"
#include "app/TKClientProgram.h"
#include "app/installServices.h"
#include "platform/device/LocationSimulator.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/KeptPixelBytes.h"
#include "support/ThreadTally.h"

namespace {

int& orderCount() {
    static int n = 20;
    return n;
}

// In the desktop window (on a private Xvfb unless a display is given) at real pace.
bool& inWindow() {
    static bool on = false;
    return on;
}

// Ends the process right after the last order, so that a heap profiler lists what the session
// still holds as not freed.
bool& exitAtEnd() {
    static bool on = false;
    return on;
}

bool& trim() {
    static bool on = false;
    return on;
}

// Returns the allocator's free memory to the kernel once each order has ended (a candidate the
// bench compares; the client itself does not).
bool& trimEachOrder() {
    static bool on = false;
    return on;
}

struct Memory {
    double rssMiB = 0, pssMiB = 0, heapMiB = 0, arenaMiB = 0;
    double keptMiB = 0, pixelsMiB = 0;  // pixel buffers kept for the next drawing, and those plus the ones held
    long files = 0, threads = 0;  // open descriptors and threads: handles left open show here
};

Memory measure() {
    Memory m;
    m.rssMiB = tuka::bench::statusField("/proc/self/status", "VmRSS") / 1024;
    m.pssMiB = tuka::bench::statusField("/proc/self/smaps_rollup", "Pss") / 1024;
    // Bytes handed out and not freed (all arenas, large blocks included), and what the arenas
    // hold from the kernel.
    const struct mallinfo2 info = mallinfo2();
    m.heapMiB = double(info.uordblks + info.hblkhd) / (1024 * 1024);
    m.arenaMiB = double(info.arena + info.hblkhd) / (1024 * 1024);
    const plat::KeptPixelBytes pixels = plat::keptPixelBytes();
    m.keptMiB = double(pixels.kept) / (1024 * 1024);
    m.pixelsMiB = double(pixels.kept + pixels.inUse) / (1024 * 1024);
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error); !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++m.files;
    m.threads = static_cast<long>(tuka::bench::statusField("/proc/self/status", "Threads"));
    return m;
}

void print(const char* when, const Memory& m) {
    std::printf("%-20s RSS %6.1f MiB  PSS %6.1f MiB  heap in use %6.1f MiB (arenas %6.1f MiB)  pixel buffers %5.2f MiB "
                "(%5.2f kept)  %ld files, %ld threads\n",
                when, m.rssMiB, m.pssMiB, m.heapMiB, m.arenaMiB, m.pixelsMiB, m.keptMiB, m.files, m.threads);
}

// The dev server in a process of its own, forked before the client makes any thread, so that its
// arenas and its request log stay out of the client's figures. On the virtual clock the bench
// hands it each new time through a socket and waits until its world holds it.
class ServerProcess {
public:
    struct Addresses {
        std::string api, pay, navTime, location, geocoder, sms, chatAppNotice, smsCode;
    };

    ~ServerProcess() {
        if (socket_ >= 0) ::close(socket_);  // the server's end reads nothing more and stops
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

    bool start(bool windowScenario, std::string& why) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            why = "no socket pair";
            return false;
        }
        pid_ = ::fork();
        if (pid_ < 0) {
            why = "no fork";
            return false;
        }
        if (pid_ == 0) {
            ::close(ends[0]);
            ::_exit(serve(ends[1], windowScenario));
        }
        ::close(ends[1]);
        socket_ = ends[0];
        std::string text;
        char c = 0;
        while (::read(socket_, &c, 1) == 1 && c != '\0') text += c;
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        if (lines.size() != 8) {
            why = lines.empty() ? "the dev server did not start" : lines.front();
            return false;
        }
        addresses = {lines[0], lines[1], lines[2], lines[3], lines[4], lines[5], lines[6], lines[7]};
        return true;
    }

    void setNow(double now) {
        char ack = 0;
        if (::write(socket_, &now, sizeof now) == sizeof now) (void)!::read(socket_, &ack, 1);
    }

    Addresses addresses;

private:
    static int serve(int socket, bool windowScenario) {
        tuka::dev::DevServer server;
        std::string why;
        if (windowScenario) {
            // A driver within seconds and the taxi soon after, as `make demo ARGS=--window` plays.
            auto scenario = tuka::dev::Scenario::load(TUKA_WINDOW_SCENARIO, why);
            if (scenario) server.setScenario(*scenario);
        } else {
            server.setScenario(tuka::dev::Scenario::demo());
        }
        std::string text;
        if (!why.empty()) {
            text = why;
        } else if (server.start(0) < 0) {
            text = "the dev server could not listen";
        } else {
            std::string code;
            server.withWorld([&code](tuka::dev::World& world) { code = world.smsCode; });
            text = server.apiBase() + "\n" + server.payBase() + "\n" + server.navTimeBase() + "\n" +
                   server.locationUrl() + "\n" + server.geocoderUrl() + "\n" + server.smsUrl() + "\n" +
                   server.chatAppNoticeUrl() + "\n" + code;
        }
        text += '\0';
        if (::write(socket, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 1;
        double now = 0;
        while (::read(socket, &now, sizeof now) == sizeof now) {
            server.withWorld([now](tuka::dev::World& w) { w.frozenNow = now; });
            const char ack = 1;
            if (::write(socket, &ack, 1) != 1) break;
        }
        server.stop();
        return 0;
    }

    pid_t pid_ = -1;
    int socket_ = -1;
};

// The client's console lines go to a log in the sandbox, the bench's own output stays.
class QuietConsole {
public:
    explicit QuietConsole(const std::string& path) {
        const int log = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        saved_ = log >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
        if (saved_ >= 0) ::dup2(log, 2);
        if (log >= 0) ::close(log);
    }
    ~QuietConsole() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    int saved_ = -1;
};

void BM_OrderSession(benchmark::State& state) {
    for (auto _ : state) {
        plat::Settings::use(plat::Settings::fromEnvironment());
        const bool throwaway = plat::Settings::current()->home.empty();
        if (throwaway && !plat::Sandbox::useThrowaway("tuka-bench-session")) {
            state.SkipWithError("no throwaway sandbox");
            return;
        }
        const std::string pictures = plat::file::join(plat::Sandbox::root(), "session-steps");
        plat::file::makeDirectories(pictures);
        QuietConsole quiet(plat::file::join(plat::Sandbox::root(), "client.log"));

        ServerProcess server;
        std::string why;
        if (!server.start(inWindow(), why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        TKClientProgram::prepare();
        const ServerProcess::Addresses& at = server.addresses;
        plat::Settings::update([&](plat::Settings& s) {
            s.apiBase = at.api;
            s.payBase = at.pay;
            s.navTimeBase = at.navTime;
            s.locationUrl = at.location;
            s.geocoderUrl = at.geocoder;
            s.smsGateway = at.sms;
            s.chatAppNoticeUrl = at.chatAppNotice;
        });
        const std::string code = at.smsCode;
        auto desktop = plat::DesktopOptions::fromEnvironment();
        desktop.audio = false;
        std::shared_ptr<DemoPace> pace;
        if (inWindow()) {
            auto window = plat::DesktopWindow::displayAvailable() ? plat::DesktopWindow::create(desktop) : nullptr;
            if (!window) {
                state.SkipWithError("no window: run it with a display (xvfb-run -a)");
                return;
            }
            plat::DesktopWindow::installServices(desktop);
            pace = DemoPace::createReal(window);
        } else {
            pace = DemoPace::createVirtual([&server](double now) { server.setNow(now); });
        }
        installServices();
        if (!inWindow()) plat::LocationSimulator::shared().setPosition(desktop.position);

        auto app = TKClientProgram::start();
        OrderDemo::Options options;
        options.picturesDir = pictures;
        options.phone = "13800138000";
        options.code = code;
        options.quiet = true;
        auto demo = OrderDemo::create(options, pace, app);

        std::vector<Memory> after;
        const auto ended = [] {
            if (trimEachOrder()) malloc_trim(0);
            return measure();
        };
        bool done = demo->run() && demo->visitHistory() && demo->visitActivity();
        if (done) after.push_back(ended());
        for (int order = 2; done && order <= orderCount(); ++order) {
            done = demo->orderAgain() && demo->visitHistory() && demo->visitActivity();
            if (done) after.push_back(ended());
        }
        // Every order page closed by now (the session is back home).
        const auto alive = done ? demo->alivePages() : std::vector<std::string>{};
        if (!done) {
            TKClientProgram::shutDown();
            std::printf("order %zu stopped at %s\n", after.size() + 1, demo->failure().c_str());
            state.SkipWithError("the session stopped");
            return;
        }
        std::printf("order pages still alive back home: %zu", alive.size());
        for (const auto& name : alive) std::printf(" %s", name.c_str());
        std::printf("\n");
        for (std::size_t i = 0; i < after.size(); ++i) {
            char when[64];
            std::snprintf(when, sizeof when, "after order %zu", i + 1);
            print(when, after[i]);
        }
        const Memory& first = after.front();
        const Memory& last = after.back();
        // The resident size saws from order to order, so the goal is for the highest of them.
        Memory peak;
        std::size_t peakOrder = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i].rssMiB > peak.rssMiB) {
                peak.rssMiB = after[i].rssMiB;
                peakOrder = i + 1;
            }
            peak.pssMiB = std::max(peak.pssMiB, after[i].pssMiB);
            peak.heapMiB = std::max(peak.heapMiB, after[i].heapMiB);
        }
        // With the pixel buffers counted in the first order's figure: each order's figure less what
        // they grew since the first.
        double countedRss = 0, countedHeap = 0;
        std::size_t countedRssOrder = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const double grown = after[i].pixelsMiB - first.pixelsMiB;
            if (after[i].rssMiB - grown > countedRss) {
                countedRss = after[i].rssMiB - grown;
                countedRssOrder = i + 1;
            }
            countedHeap = std::max(countedHeap, after[i].heapMiB - grown);
        }
        const double countedRssRatio = countedRss / first.rssMiB, countedHeapRatio = countedHeap / first.heapMiB;
        const double highWaterMiB = tuka::bench::statusField("/proc/self/status", "VmHWM") / 1024;
        std::printf("end / after the first order: RSS %.3fx, PSS %.3fx, heap in use %.3fx\n", last.rssMiB / first.rssMiB,
                    last.pssMiB / first.pssMiB, last.heapMiB / first.heapMiB);
        std::printf("peak after an order / after the first: RSS %.1f MiB (order %zu) %.3fx, PSS %.3fx, heap in use %.3fx; "
                    "the process's high-water mark %.1f MiB, %.3fx\n",
                    peak.rssMiB, peakOrder, peak.rssMiB / first.rssMiB, peak.pssMiB / first.pssMiB,
                    peak.heapMiB / first.heapMiB, highWaterMiB, highWaterMiB / first.rssMiB);
        std::printf("pixel buffers %.2f MiB after the first order, at most %.2f MiB after any; with their growth counted "
                    "in the first order's figure, peak / first: RSS %.3fx (order %zu), heap in use %.3fx "
                    "(goal: both within 1.05x: %s)\n",
                    first.pixelsMiB, std::max_element(after.begin(), after.end(), [](const Memory& a, const Memory& b) {
                        return a.pixelsMiB < b.pixelsMiB;
                    })->pixelsMiB,
                    countedRssRatio, countedRssOrder, countedHeapRatio,
                    countedRssRatio <= 1.05 && countedHeapRatio <= 1.05 ? "met" : "not met");
        if (exitAtEnd()) {
            // Leaving at once skips the sandbox's removal at exit.
            std::error_code ignored;
            if (throwaway) std::filesystem::remove_all(plat::Sandbox::root(), ignored);
            std::fflush(stdout);
            ::_exit(0);
        }
        TKClientProgram::shutDown();
        if (trim()) {
            malloc_trim(0);
            print("after malloc_trim(0)", measure());
        }
        state.counters["orders"] = static_cast<double>(after.size());
        state.counters["rss_first_MiB"] = first.rssMiB;
        state.counters["rss_end_MiB"] = last.rssMiB;
        state.counters["rss_ratio"] = last.rssMiB / first.rssMiB;
        state.counters["rss_peak_MiB"] = peak.rssMiB;
        state.counters["rss_peak_ratio"] = peak.rssMiB / first.rssMiB;
        state.counters["heap_first_MiB"] = first.heapMiB;
        state.counters["heap_end_MiB"] = last.heapMiB;
        state.counters["rss_counted_peak_ratio"] = countedRssRatio;
        state.counters["heap_counted_peak_ratio"] = countedHeapRatio;
        state.SetIterationTime(peak.rssMiB / first.rssMiB);  // the time column shows the peak's ratio
    }
    state.SetLabel(std::to_string(orderCount()) + (inWindow() ? " orders, in the window" : " orders, headless"));
}
BENCHMARK(BM_OrderSession)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--orders=", 9) == 0) {
            orderCount() = std::atoi(argv[i] + 9);
            if (orderCount() < 1 || orderCount() > 1000) {
                std::fprintf(stderr, "--orders takes 1 to 1000\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--window") == 0) {
            inWindow() = true;
        } else if (std::strcmp(argv[i], "--exit-at-end") == 0) {
            exitAtEnd() = true;
        } else if (std::strcmp(argv[i], "--trim") == 0) {
            trim() = true;
        } else if (std::strcmp(argv[i], "--trim-each-order") == 0) {
            trimEachOrder() = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

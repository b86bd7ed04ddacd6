// The client's memory with web pages of many large pictures, measured on the client itself: its
// services installed and launched as the program does, logged in through its screens (as the
// demo does) against the dev server in a process of its own, then its own activity page opened
// on a page of the operator's host with 64 pictures of 4 MiB (noise JPEGs just under the
// decoder's bound): one view, or eight at once (each presented over the last, as a pushed
// activity opens). Each case runs in a fresh client process (this program started again), so
// that its figures are its own: its resident size at rest after the login (the floor, taken in
// the same process just before), its peak from the first view's opening until every picture has
// ended, the page processes have all they took and the screen is drawn, and its resident size 5 s
// after the views closed. Goal: peak at most 96 MB with one view and 160 MB with eight, and back within 5% of
// the floor. The cases alternate over the rounds.
//
// With --in-one-client the memory over rounds in one client process instead: its warm rest (one
// view opened and closed, the page process idle and 5 s passed), then --rounds= (10) rounds of 8
// views opened and closed, and as many of 32; each round's resident size 5 s after its views
// closed against the warm rest (goal: within 1.05x in every round, no growth from round to
// round), with its anonymous memory and heap in use.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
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

#include "Classes/MoreModules/ActionModule/TKActionViewController.h"
#include "Classes/TuKaKit/Api/TKTokenLink.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "DemoPace.h"
#include "DevServer.h"
#include "OrderDemo.h"
#include "UiDriverCore.h"
#include "app/GHRevealViewController.h"
#include "app/TKAppDelegate.h"
#include "app/TKClientProgram.h"
#include "app/installServices.h"
#include "platform/device/LocationSimulator.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/PageProcess.h"
#include "support/HostilePictures.h"
#include "support/ServerChild.h"
#include "support/Rounds.h"

extern char** environ;

namespace {

constexpr int kPictures = 64;
constexpr const char* kCaseFlag = "--client-views=";
constexpr const char* kRoundsFlag = "--client-rounds=";
constexpr const char* kOneClientFlag = "--in-one-client";

// Bytes the allocator handed out and that are not freed (all arenas, large blocks included).
double heapMB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1e6;
}

double statusMB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::strtod(line.c_str() + name.size(), nullptr) * 1024 / 1e6;
    return 0;
}

// A JPEG of noise as large as a picture may be, or just under.
plat::Data largestPicture() { return tuka::test::largestNoiseJpeg(plat::ImageDecoder::kMaxBytes); }

// ---- the bench's side ----

// The dev server in a child forked before this process has threads: its settings for the
// client (as TUKA_* lines) come back from it.
struct Server {
    std::vector<std::string> environment;
    std::string page;  // the page of many pictures
    tuka::bench::ServerChild child;
};
Server server;

bool startServer() {
    const bool said = server.child.start(
        [](const tuka::bench::ServerReady& ready) {
            tuka::dev::DevServer dev;
            const plat::Data picture = largestPicture();
            dev.setRawBody("large.jpg", std::string(picture.begin(), picture.end()));
            std::string page = "<p>图片很多的活动页面</p>";
            for (int i = 0; i < kPictures; ++i)
                page += "<img src=\"/web/large.jpg?" + std::to_string(i) + "\" width=\"40\">";
            dev.setRawBody("many.html", page);
            std::string text;
            if (dev.start(0) > 0) {
                std::string code;
                dev.withWorld([&code](tuka::dev::World& world) { code = world.smsCode; });
                const std::string web = "http://127.0.0.1:" + std::to_string(dev.port()) + "/web/many.html";
                text = "TUKA_API_BASE=" + dev.apiBase() + "\nTUKA_PAY_BASE=" + dev.payBase() +
                       "\nTUKA_NAVTIME_BASE=" + dev.navTimeBase() + "\nTUKA_LOCATION_URL=" + dev.locationUrl() +
                       "\nTUKA_GEOCODER_URL=" + dev.geocoderUrl() + "\nTUKA_SMS_GATEWAY=" + dev.smsUrl() +
                       "\nTUKA_CHATAPP_NOTICE_URL=" + dev.chatAppNoticeUrl() + "\nBENCH_SMS_CODE=" + code +
                       "\nBENCH_PAGE=" + web + "\n";
            }
            ready(text);
            dev.stop();
        },
        120000);
    if (!said) return false;
    const std::string& text = server.child.text;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        server.environment.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return server.environment.size() == 9;
}

struct Figures {
    double before = 0, peak = 0, after = 0, pictureMB = 0, heapBefore = 0, heapAfter = 0;
    bool ok = false;
    std::string failure;
};

// This program started again as a client with one flag: all it printed.
std::string runClientText(const char* self, const std::string& flag) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("TUKA_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        env.push_back(v);
    }
    env.insert(env.end(), server.environment.begin(), server.environment.end());
    env.push_back("TUKA_HEADLESS=1");
    env.push_back("TUKA_AUDIO=0");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = self, argument = flag;
    char* argv[] = {program.data(), argument.data(), nullptr};
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t child = -1;
    const int rc = posix_spawn(&child, argv[0], &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) != 0;)
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (rc == 0) ::waitpid(child, nullptr, 0);
    return text;
}

// One case in a fresh client process: its line of figures ("before peak after pictures"), or
// its first line that is no figures.
Figures runClient(const char* self, int views) {
    Figures f;
    const std::string text = runClientText(self, kCaseFlag + std::to_string(views));
    const std::size_t at = text.rfind("figures ");
    f.ok = at != std::string::npos &&
           std::sscanf(text.c_str() + at, "figures %lf %lf %lf %lf %lf %lf", &f.before, &f.peak, &f.after, &f.pictureMB,
                       &f.heapBefore, &f.heapAfter) == 6;
    if (!f.ok) f.failure = text.empty() ? "the client said nothing" : text;
    return f;
}

// ---- rounds in one client ----

struct Taken {
    int views = 0;
    double resident = 0, anonymous = 0, heap = 0;
};
std::vector<Taken> taken;  // the warm rest first, then every round

void overRounds(benchmark::State& state, const char* self, int rounds) {
    for (auto _ : state) {
        const std::string text = runClientText(self, kRoundsFlag + std::to_string(rounds));
        taken.clear();
        bool done = false;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            Taken t;
            char what[16] = {};
            if (std::sscanf(line.c_str(), "%15s %d %lf %lf %lf", what, &t.views, &t.resident, &t.anonymous, &t.heap) ==
                    5 &&
                (std::strcmp(what, "rest") == 0 || std::strcmp(what, "round") == 0))
                taken.push_back(t);
            done = done || line == "done";
        }
        if (!done || taken.empty()) {
            std::fprintf(stderr, "%s\n", text.empty() ? "the client said nothing" : text.c_str());
            state.SkipWithError("the client's rounds did not finish");
            return;
        }
        state.SetIterationTime(taken.front().resident);
        double worst = 0;
        for (std::size_t i = 1; i < taken.size(); ++i) worst = std::max(worst, taken[i].resident / taken.front().resident);
        state.counters["rest_MB"] = taken.front().resident;
        state.counters["worst_over_rest"] = worst;
    }
}

// Per round: its ratio to the warm rest, its anonymous and heap MB; per count of views, the
// growth from its first round to its last.
void printRounds() {
    if (taken.empty()) return;
    const Taken& rest = taken.front();
    std::printf("\nwarm rest (one view opened and closed): %.1f MB resident, %.2f MB anonymous, %.2f MB heap in use\n",
                rest.resident, rest.anonymous, rest.heap);
    std::printf("%-6s %-6s %-12s %-10s %-14s %-10s\n", "views", "round", "resident MB", "of rest", "anonymous MB",
                "heap MB");
    for (const int views : {8, 32}) {
        const Taken *first = nullptr, *last = nullptr;
        int round = 0;
        double worst = 0;
        for (const Taken& t : taken) {
            if (&t == &rest || t.views != views) continue;
            if (!first) first = &t;
            last = &t;
            worst = std::max(worst, t.resident / rest.resident);
            std::printf("%-6d %-6d %-12.1f %-10.3f %-14.2f %-10.2f\n", views, ++round, t.resident,
                        t.resident / rest.resident, t.anonymous, t.heap);
        }
        if (first)
            std::printf("%d views: worst %.3fx of the warm rest (goal 1.05x); first round to last: resident %+.2f MB, "
                        "anonymous %+.2f MB, heap %+.2f MB\n",
                        views, worst, last->resident - first->resident, last->anonymous - first->anonymous,
                        last->heap - first->heap);
    }
}

void memory(benchmark::State& state, const char* self, int views) {
    for (auto _ : state) {
        const Figures f = runClient(self, views);
        if (!f.ok) {
            std::fprintf(stderr, "%s\n", f.failure.c_str());
            state.SkipWithError("the client's case did not finish");
            return;
        }
        state.SetIterationTime(f.peak);  // the time column shows MB
        state.counters["before_MB"] = f.before;
        state.counters["peak_MB"] = f.peak;
        state.counters["after_MB"] = f.after;
        state.counters["after_over_before"] = f.after / f.before;
        state.counters["decoded_MB"] = f.pictureMB;
        state.counters["heap_before_MB"] = f.heapBefore;
        state.counters["heap_after_MB"] = f.heapAfter;
    }
}

// ---- the client's side ----

// The client's console lines go to a log in its sandbox; stdout keeps the figures.
void quietConsole() {
    const std::string path = plat::file::join(plat::Sandbox::root(), "client.log");
    const int log = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log >= 0) {
        ::dup2(log, 2);
        ::close(log);
    }
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The client logged in and at rest on home, its page's address at hand.
struct Client {
    std::shared_ptr<DemoPace> pace;
    std::shared_ptr<TKAppDelegate> app;
    std::shared_ptr<OrderDemo> demo;
    std::string address;
    std::string failure;
};

Client startClient() {
    Client c;
    plat::Settings::use(plat::Settings::fromEnvironment());
    if (!plat::Sandbox::useThrowaway("tuka-bench-pictures")) return c.failure = "no throwaway sandbox", c;
    quietConsole();
    TKClientProgram::prepare();
    auto desktop = plat::DesktopOptions::fromEnvironment();
    c.pace = DemoPace::createReal(nullptr);
    installServices();
    plat::LocationSimulator::shared().setPosition(desktop.position);
    c.app = TKClientProgram::start();
    OrderDemo::Options options;
    options.picturesDir = plat::file::join(plat::Sandbox::root(), "steps");
    plat::file::makeDirectories(options.picturesDir);
    options.phone = "13800138000";
    options.code = std::getenv("BENCH_SMS_CODE") ? std::getenv("BENCH_SMS_CODE") : "";
    options.quiet = true;
    c.demo = OrderDemo::create(options, c.pace, c.app);
    if (!c.demo->logInFromLaunch()) return c.failure = "the login stopped: " + c.demo->failure(), c;
    const auto token = TKGlobalSetting::sharedInstance()->getPassengerUserToken();
    const auto address = TKTokenLink::pageUrl(std::getenv("BENCH_PAGE") ? std::getenv("BENCH_PAGE") : "", token);
    if (!address) return c.failure = "the page's address is refused", c;
    c.address = *address;
    return c;
}

// The screen drawn as the window draws it, a few times over.
void drawScreen(Client& c, int times, double pause) {
    for (int i = 0; i < times; ++i) {
        tuka::uidriver::UiDriverCore::layout();
        plat::render::renderScreen(2);
        c.pace->pass(pause);
    }
}

// Opens the page in `views` views, each presented over the last, and waits until every picture
// has ended, the page processes have all they took and the screen is drawn. The pictures
// decoded in MB, or a negative figure when they did not settle.
double showPages(Client& c, int views) {
    std::vector<std::shared_ptr<TKActionViewController>> pages;
    for (int i = 0; i < views; ++i) {
        std::shared_ptr<plat::ViewController> top = c.app->revealController();
        while (top->presentedViewController()) top = top->presentedViewController();
        auto page = TKActionViewController::create();
        page->setContentUrlString(c.address);
        page->setIsPrensent(true);
        page->setNavTitle(std::string("活动"));
        top->presentViewController(TKNavViewController::create(page), false);
        pages.push_back(page);
    }
    auto pictures = plat::PageProcess::shared();
    const bool settled = c.pace->waitFor([&] {
        for (const auto& page : pages)
            if (!page->webView() || page->webView()->isLoading()) return false;
        return plat::HttpClient::pagePictures().operationCount() == 0 && pictures->idle() &&
               pictures->pictureBytesWaiting() == 0;
    }, 600);
    if (!settled) return -1;
    drawScreen(c, 4, 0.25);
    double decoded = 0;
    for (const auto& page : pages) decoded += page->webView() ? double(page->webView()->pageImageBytes()) / 1e6 : 0;
    return decoded;
}

// Closed from the top down, as a person closes each; then 5 s once the page process is idle.
void closePages(Client& c) {
    for (;;) {
        std::shared_ptr<plat::ViewController> top = c.app->revealController(), below;
        while (top->presentedViewController()) below = top, top = top->presentedViewController();
        if (!below) break;
        below->dismissViewController(false);
        c.pace->pass(0.1);
    }
    plat::PageProcess::shared()->waitUntilIdle();
    c.pace->pass(5);
}

// Leaves without the services' exit (the sandbox goes with it).
[[noreturn]] void leave() {
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(plat::Sandbox::root(), ignored);
    ::_exit(0);
}

int clientCase(int views) {
    Client c = startClient();
    if (!c.failure.empty()) return say(c.failure), 1;
    // At rest on home, logged in and drawn, as a window shows it: the floor.
    drawScreen(c, 4, 0.75);
    const double before = statusMB("VmRSS"), heapBefore = heapMB();
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak from here on
    const double decoded = showPages(c, views);
    const double peak = statusMB("VmHWM");
    if (decoded < 0) return say("the pages did not settle"), 1;
    closePages(c);
    const double after = statusMB("VmRSS"), heapAfter = heapMB();
    char line[200];
    std::snprintf(line, sizeof line, "figures %.1f %.1f %.1f %.1f %.1f %.1f", before, peak, after, decoded, heapBefore,
                  heapAfter);
    say(line);
    leave();
}

// Rounds in one client: the warm rest after one view opened and closed, then rounds of 8 views
// and rounds of 32, each figure taken 5 s after the round's views closed. Lines:
// "rest <resident> <anonymous> <heap>" and "round <views> <resident> <anonymous> <heap>".
int clientRounds(int rounds) {
    Client c = startClient();
    if (!c.failure.empty()) return say(c.failure), 1;
    drawScreen(c, 4, 0.75);
    const auto figures = [](const char* what, int views) {
        char line[200];
        std::snprintf(line, sizeof line, "%s %d %.2f %.2f %.2f", what, views, statusMB("VmRSS"), statusMB("RssAnon"),
                      heapMB());
        say(line);
    };
    if (showPages(c, 1) < 0) return say("the pages did not settle"), 1;
    closePages(c);
    figures("rest", 1);
    for (const int views : {8, 32})
        for (int i = 0; i < rounds; ++i) {
            if (showPages(c, views) < 0) return say("the pages did not settle"), 1;
            closePages(c);
            figures("round", views);
        }
    say("done");
    leave();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kCaseFlag, std::strlen(kCaseFlag)) == 0)
        return clientCase(std::atoi(argv[1] + std::strlen(kCaseFlag)));
    if (argc == 2 && std::strncmp(argv[1], kRoundsFlag, std::strlen(kRoundsFlag)) == 0)
        return clientRounds(std::max(1, std::atoi(argv[1] + std::strlen(kRoundsFlag))));
    if (!startServer()) {
        std::fprintf(stderr, "the dev server does not start\n");
        return 1;
    }
    char path[4096] = {};
    if (::readlink("/proc/self/exe", path, sizeof path - 1) <= 0) return 1;
    const char* self = path;
    bool inOneClient = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kOneClientFlag) == 0) {
            inOneClient = true;
            for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, inOneClient ? 10 : 2);
    if (inOneClient) {
        benchmark::RegisterBenchmark("BM_ClientMemoryOverRounds/one_client",
                                     [self, rounds](benchmark::State& s) { overRounds(s, self, rounds); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        printRounds();
        benchmark::Shutdown();
        server.child.stop();
        return 0;
    }
    tuka::bench::Rounds variants;
    variants.add("BM_ClientPeakMemory", {{"one_view", [self](benchmark::State& s) { memory(s, self, 1); }},
                                         {"eight_views", [self](benchmark::State& s) { memory(s, self, 8); }}});
    variants.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
    });
    benchmark::Initialize(&argc, argv);
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nthe client, over %d rounds, median (range); goal: peak 96 MB (one view), 160 MB (eight), "
                "after within 1.05x of before\n", rounds);
    for (const char* views : {"one_view", "eight_views"})
        std::printf("%s: at rest %s MB, peak %s MB, 5 s after closing %s MB (%s of at rest), pictures decoded %s MB "
                    "(in the page processes); heap in use at rest %s MB, after %s MB\n",
                    views, R::show(reporter.counter("BM_ClientPeakMemory", views, "before_MB"), "%.1f").c_str(),
                    R::show(reporter.counter("BM_ClientPeakMemory", views, "peak_MB"), "%.1f").c_str(),
                    R::show(reporter.counter("BM_ClientPeakMemory", views, "after_MB"), "%.1f").c_str(),
                    R::show(reporter.counter("BM_ClientPeakMemory", views, "after_over_before"), "%.2fx").c_str(),
                    R::show(reporter.counter("BM_ClientPeakMemory", views, "decoded_MB"), "%.1f").c_str(),
                    R::show(reporter.counter("BM_ClientPeakMemory", views, "heap_before_MB"), "%.1f").c_str(),
                    R::show(reporter.counter("BM_ClientPeakMemory", views, "heap_after_MB"), "%.1f").c_str());
    benchmark::Shutdown();
    server.child.stop();
    return 0;
}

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
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// One case in a fresh client process: its line of figures ("before peak after pictures"), or
// its first line that is no figures.
Figures runClient(const char* self, int views) {
    Figures f;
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
    std::string program = self, flag = kCaseFlag + std::to_string(views);
    char* argv[] = {program.data(), flag.data(), nullptr};
    int out[2];
    if (::pipe(out) != 0) return f;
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
    const std::size_t at = text.rfind("figures ");
    f.ok = at != std::string::npos &&
           std::sscanf(text.c_str() + at, "figures %lf %lf %lf %lf %lf %lf", &f.before, &f.peak, &f.after, &f.pictureMB,
                       &f.heapBefore, &f.heapAfter) == 6;
    if (!f.ok) f.failure = text.empty() ? "the client said nothing" : text;
    return f;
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

int clientCase(int views) {
    const auto say = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    plat::Settings::use(plat::Settings::fromEnvironment());
    if (!plat::Sandbox::useThrowaway("tuka-bench-pictures")) return say("no throwaway sandbox"), 1;
    quietConsole();
    TKClientProgram::prepare();
    auto desktop = plat::DesktopOptions::fromEnvironment();
    auto pace = DemoPace::createReal(nullptr);
    installServices();
    plat::LocationSimulator::shared().setPosition(desktop.position);
    auto app = TKClientProgram::start();
    OrderDemo::Options options;
    options.picturesDir = plat::file::join(plat::Sandbox::root(), "steps");
    plat::file::makeDirectories(options.picturesDir);
    options.phone = "13800138000";
    options.code = std::getenv("BENCH_SMS_CODE") ? std::getenv("BENCH_SMS_CODE") : "";
    options.quiet = true;
    auto demo = OrderDemo::create(options, pace, app);
    if (!demo->logInFromLaunch()) return say("the login stopped: " + demo->failure()), 1;
    // At rest on home, logged in and drawn, as a window shows it: the floor.
    for (int i = 0; i < 4; ++i) {
        tuka::uidriver::UiDriverCore::layout();
        plat::render::renderScreen(2);
        pace->pass(0.75);
    }
    const double before = statusMB("VmRSS"), heapBefore = heapMB();
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak from here on

    const auto token = TKGlobalSetting::sharedInstance()->getPassengerUserToken();
    const auto address = TKTokenLink::pageUrl(std::getenv("BENCH_PAGE") ? std::getenv("BENCH_PAGE") : "", token);
    if (!address) return say("the page's address is refused"), 1;
    std::vector<std::shared_ptr<TKActionViewController>> pages;
    for (int i = 0; i < views; ++i) {
        std::shared_ptr<plat::ViewController> top = app->revealController();
        while (top->presentedViewController()) top = top->presentedViewController();
        auto page = TKActionViewController::create();
        page->setContentUrlString(*address);
        page->setIsPrensent(true);
        page->setNavTitle(std::string("活动"));
        top->presentViewController(TKNavViewController::create(page), false);
        pages.push_back(page);
    }
    auto pictures = plat::PageProcess::shared();
    const bool settled = pace->waitFor([&] {
        for (const auto& page : pages)
            if (!page->webView() || page->webView()->isLoading()) return false;
        return plat::HttpClient::pagePictures().operationCount() == 0 && pictures->idle() &&
               pictures->pictureBytesWaiting() == 0;
    }, 600);
    // The screen drawn as the window draws it: the top page's pixels come over.
    for (int i = 0; settled && i < 4; ++i) {
        tuka::uidriver::UiDriverCore::layout();
        plat::render::renderScreen(2);
        pace->pass(0.25);
    }
    const double peak = statusMB("VmHWM");
    double decoded = 0;
    for (const auto& page : pages) decoded += page->webView() ? double(page->webView()->pageImageBytes()) / 1e6 : 0;
    if (!settled) return say("the pages did not settle"), 1;
    // Closed from the top down, as a person closes each.
    for (int i = 0; i < views; ++i) {
        std::shared_ptr<plat::ViewController> top = app->revealController(), below;
        while (top->presentedViewController()) below = top, top = top->presentedViewController();
        if (below) below->dismissViewController(false);
        pace->pass(0.1);
    }
    pages.clear();
    pictures->waitUntilIdle();
    pace->pass(5);
    const double after = statusMB("VmRSS"), heapAfter = heapMB();
    char line[200];
    std::snprintf(line, sizeof line, "figures %.1f %.1f %.1f %.1f %.1f %.1f", before, peak, after, decoded, heapBefore,
                  heapAfter);
    say(line);
    std::fflush(stdout);
    // Leaves without the services' exit (the sandbox goes with it).
    std::error_code ignored;
    std::filesystem::remove_all(plat::Sandbox::root(), ignored);
    ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kCaseFlag, std::strlen(kCaseFlag)) == 0)
        return clientCase(std::atoi(argv[1] + std::strlen(kCaseFlag)));
    if (!startServer()) {
        std::fprintf(stderr, "the dev server does not start\n");
        return 1;
    }
    char path[4096] = {};
    if (::readlink("/proc/self/exe", path, sizeof path - 1) <= 0) return 1;
    const char* self = path;
    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 2);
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

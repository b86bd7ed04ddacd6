// The address picker as a person meets it: a fresh client process with its window on a private
// Xvfb, a history of 8,326 places of one city (a 3.8-MB file) or of 10, and the picker opened by
// a click (X pointer events sent to the window) on a button that opens it as the home screen
// does (a new TKPOIView, faded in). In each process:
// - "first": the first opening in the process, a second after the window's first frame;
// - "reopen": the picker closed (its back button) and opened again, the file unchanged;
// - "changed": opened again after the file was written anew behind the client's back;
// - "idle": the floor, the window left alone for as long as the process's longest opening took.
// Half a second after the window's first frame the screen warms the picker up
// (TKPOIView::warmUp), as the home screen does; the "cold" processes (10 places) leave that out.
// Each opening's figure is the main loop's longest wait (support/MainLoopProbe.h) from the click
// until the fade has ended; "shown" is the time from the click to the first frame drawn with the
// whole history in the list. Processes of the long history, of the short one, of the short one
// cold and of the floor (a window that opens nothing) alternate in rounds (support/Rounds.h); a
// process makes two reopenings of each kind.
// Against the dev server on 127.0.0.1 (in the bench's own process).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/TKBase/TKWarmUp.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "DevServer.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/HistoryPlaces.h"
#include "support/MainLoopProbe.h"
#include "support/Rounds.h"
// Last: X's headers define macros (None, Status) the others must not see.
#include "support/WindowProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLarge = 8326, kSmall = 10;
constexpr int kHistorySection = 3;
constexpr double kFade = 0.4;  // as the home screen fades the picker in and out
const plat::Rect kOpenButton{20, 300, 280, 50};

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// ---- the client process ----

// The picker's back button fades it out, as the home screen does.
class Closer : public TKPOIViewDelegate {
public:
    void poiCancel(TKPOIView&) override;
    void poiView(TKPOIView&, const std::shared_ptr<TKAddrRecommendModel>&, std::int32_t) override {}
};

// The window's screen: a button that opens a new picker for destinations, faded in, as the home
// screen's does; the picker's back button fades it out and lets it go.
struct Screen {
    std::shared_ptr<plat::DesktopWindow> desktop;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::NavigationController> nav;
    std::shared_ptr<plat::Button> openButton;
    std::shared_ptr<TKPOIView> picker;
    std::shared_ptr<Closer> closer = std::make_shared<Closer>();
    bool fading = false;

    void open() {
        auto picker = TKPOIView::create({0, 568, 320, 548});
        picker->setCityModel(TKCityModel::parseDataFromJson(plat::Value{{"c_id", "1"}, {"c_name", "北京市"}}));
        auto from = std::make_shared<TKAddrRecommendModel>();
        from->setAddress(std::string("北京市东城区"));
        picker->requestCityModel(picker->cityModel(), from, nullptr, dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now()),
                                 TKPOIView::kTypeDestination, closer);
        nav->view()->addSubview(picker);
        picker->setFrame({0, 20, 320, 548});
        picker->setAlpha(0);
        this->picker = picker;
        fading = true;
        plat::ViewAnimation::transition(picker, kFade, plat::animation::TransitionCrossDissolve,
                                        [picker] { picker->setPropertyWhenShowPOI(true); },
                                        [this](bool) { fading = false; });
    }
    void close() {
        if (!picker || fading) return;
        auto picker = this->picker;
        fading = true;
        plat::ViewAnimation::transition(picker, kFade, plat::animation::TransitionCrossDissolve,
                                        [picker] { picker->setPropertyWhenShowPOI(false); },
                                        [this, picker](bool) {
                                            picker->removeFromSuperview();
                                            if (this->picker == picker) this->picker.reset();
                                            fading = false;
                                        });
    }
    int historyRows() const {
        return picker ? picker->tableView()->numberOfRowsInSection(kHistorySection) : -1;
    }
};

Screen& screen() {
    static Screen s;
    return s;
}

void Closer::poiCancel(TKPOIView&) { screen().close(); }

using tuka::bench::Mouse;
using tuka::bench::onMain;

struct Opening {
    double longestWait = 0, shown = 0, took = 0;
};

// Clicks the open button and waits until the history shows and the fade has ended; the main
// loop's longest wait over that, and when the whole list was first drawn.
Opening openPicker(Mouse& mouse, int places) {
    Opening o;
    tuka::bench::MainLoopProbe probe;
    const auto start = Clock::now();
    mouse.click({kOpenButton.midX(), kOpenButton.midY()});
    // The list is drawn in the first frame after the main loop has it; when that frame came
    // before the check saw the list (no frame follows within 100 ms), it is the check's time.
    std::optional<std::uint64_t> framesWhenSeen;
    double seen = 0;
    while (secondsSince(start) < 30) {
        const auto [rows, frames, fading] = onMain([] {
            Screen& s = screen();
            return std::tuple(s.historyRows(), s.desktop->framesDrawn(), s.fading);
        });
        if (!framesWhenSeen && rows == places) {
            framesWhenSeen = frames;
            seen = secondsSince(start);
        }
        if (framesWhenSeen && !o.shown && (frames > *framesWhenSeen || secondsSince(start) > seen + 0.1))
            o.shown = frames > *framesWhenSeen ? secondsSince(start) : seen;
        if (o.shown && !fading && secondsSince(start) > kFade) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    o.took = secondsSince(start);
    o.longestWait = probe.longest();
    return o;
}

void closePicker(Mouse& mouse) {
    const auto start = Clock::now();
    mouse.click({17, 20 + 22});
    while (secondsSince(start) < 30 && onMain([] { return screen().picker != nullptr; }))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Writes the history anew under its name, as another hand would.
void rewrite(const std::string& path, const std::string& bytes) {
    const std::string aside = path + ".new";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::rename(aside, path);
}

// One process: its openings' figures on stdout, one line each ("first 12.3 140.2").
int runClient(int places, bool warm, const std::string& display) {
    plat::RunLoop::main().adoptCurrentThread();
    plat::Clock::useReal();
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setConfigModel(TKConfigModel::parseDataFromJson(
        plat::Value{{"errno", 0}, {"city", plat::Value::array({plat::Value{{"c_id", "1"}, {"c_name", "北京市"}}})}}));
    setting->setCurrentCity("北京市");
    LocationService::sharedInstance()->setCoor({39.9087, 116.3975});
    const std::string path = plat::file::join(TKFileUtil::cachePath(), "history_addr.dat");
    std::string bytes;
    if (places > 0) {
        plat::file::makeDirectories(TKFileUtil::cachePath());
        plat::plist::writeFile(path, tuka::bench::historyOf(places), plat::plist::Format::Xml);
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }

    Screen& s = screen();
    plat::DesktopOptions options;
    options.scale = 2;
    s.desktop = plat::DesktopWindow::create(options);
    if (!s.desktop) return 1;
    plat::DesktopWindow::installServices(options);
    plat::Application::shared().launch(std::make_shared<plat::ApplicationDelegate>());
    s.window = plat::Window::create();
    s.window->makeKeyAndVisible();
    s.nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
    s.window->setRootViewController(s.nav);
    s.openButton = plat::Button::create(plat::ButtonType::Custom, kOpenButton);
    s.openButton->setTitle("现在去哪儿");
    s.openButton->setTitleColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
    s.openButton->addAction([](plat::Control&, const plat::Event*) { screen().open(); }, plat::control::TouchUpInside);
    s.nav->view()->addSubview(s.openButton);

    std::vector<std::string> lines;
    std::thread driver([&] {
        Mouse mouse(display, onMain([] { return screen().desktop->nativeWindow(); }), 2);
        if (!mouse.connected()) {
            s.desktop->close();
            return;
        }
        while (onMain([] { return screen().desktop->framesDrawn(); }) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // As the home screen does once it is idle after its first frame.
        if (warm)
            plat::RunLoop::main().performAfter(TKWarmUp::kDelay, [] { TKPOIView::warmUp(); });
        // A person looks at the screen a moment before the first click.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        double longest = 0;
        auto record = [&](const char* what, const Opening& o) {
            char line[128];
            std::snprintf(line, sizeof line, "%s %.3f %.3f", what, o.longestWait * 1e3, o.shown * 1e3);
            lines.push_back(line);
            longest = std::max(longest, o.took);
        };
        if (places > 0) {
            record("first", openPicker(mouse, places));
            for (int i = 0; i < 4; ++i) {
                closePicker(mouse);
                const bool change = i % 2 == 1;
                if (change) rewrite(path, bytes);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                record(change ? "changed" : "reopen", openPicker(mouse, places));
            }
            closePicker(mouse);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        } else {
            longest = 0.7;
        }
        // The floor: the window alone, as long as the longest opening took.
        {
            tuka::bench::MainLoopProbe probe;
            std::this_thread::sleep_for(std::chrono::duration<double>(longest));
            char line[64];
            std::snprintf(line, sizeof line, "idle %.3f 0", probe.longest() * 1e3);
            lines.push_back(line);
        }
        s.desktop->close();
    });
    s.desktop->run();
    driver.join();
    tuka::bench::printAndLeave(lines);
}

// ---- the bench ----

struct Bench : tuka::bench::WindowBench {
    std::string self;
};

Bench& bench() {
    static Bench b;
    return b;
}

// Runs one client process in a sandbox of its own; its lines by kind.
std::map<std::string, std::vector<std::pair<double, double>>> runProcess(int places, bool warm) {
    Bench& b = bench();
    const auto home = std::filesystem::temp_directory_path() /
                      ("tuka-bench-picker-" + std::to_string(getpid()) + "-" + std::to_string(places) + "-" +
                       std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(home);
    const auto env = tuka::bench::clientEnvironment(home.string(), b.apiBase, b.xvfb->display());
    std::vector<std::string> args{b.self, "--client=" + std::to_string(places), "--display=" + b.xvfb->display()};
    if (!warm) args.push_back("--cold");
    const std::string text = tuka::bench::runChild(args, env);
    std::map<std::string, std::vector<std::pair<double, double>>> out;
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::istringstream lines(text);
    std::string kind;
    double wait = 0, shown = 0;
    while (lines >> kind >> wait >> shown) out[kind].push_back({wait, shown});
    return out;
}

// Every figure of every process, by "kind places" ("first 8326").
std::map<std::string, std::vector<double>>& waits() {
    static std::map<std::string, std::vector<double>> w;
    return w;
}
std::map<std::string, std::vector<double>>& shownTimes() {
    static std::map<std::string, std::vector<double>> s;
    return s;
}

// One process; the run's time is its first opening's longest wait (the floor's: its idle
// wait), the rest are counters: each kind's longest wait and the list's time to show, worst of
// the process.
void process(benchmark::State& state, int places, bool warm = true) {
    const std::string variant = std::to_string(places) + (warm ? "" : " cold");
    for (auto _ : state) {
        auto figures = runProcess(places, warm);
        if (figures.empty()) {
            state.SkipWithError("the client process gave no figures");
            break;
        }
        for (const auto& [kind, list] : figures)
            for (const auto& [wait, shown] : list) {
                waits()[kind + " " + variant].push_back(wait);
                if (kind != "idle") shownTimes()[kind + " " + variant].push_back(shown);
                const double was = state.counters[kind + "_ms"];
                state.counters[kind + "_ms"] = std::max(was, wait);
                if (kind != "idle") state.counters[kind + "_shown_ms"] = std::max<double>(state.counters[kind + "_shown_ms"], shown);
            }
        const auto main = figures.count("first") ? figures["first"] : figures["idle"];
        state.SetIterationTime(main.front().first / 1e3);
    }
}

std::string spread(std::vector<double> v) {
    if (v.empty()) return "-";
    std::sort(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f, n=%zu)", v[v.size() / 2], v.front(), v.back(), v.size());
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--client=", 9) == 0) {
            std::string display;
            bool warm = true;
            for (int j = 1; j < argc; ++j) {
                if (std::strncmp(argv[j], "--display=", 10) == 0) display = argv[j] + 10;
                if (std::strcmp(argv[j], "--cold") == 0) warm = false;
            }
            return runClient(std::atoi(argv[i] + 9), warm, display);
        }
    Bench& b = bench();
    b.self = std::filesystem::read_symlink("/proc/self/exe").string();
    if (!b.start()) return 1;

    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 3);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    all.add("process", {{"large", [](benchmark::State& st) { process(st, kLarge); }},
                        {"small", [](benchmark::State& st) { process(st, kSmall); }},
                        {"cold", [](benchmark::State& st) { process(st, kSmall, false); }},
                        {"idle", [](benchmark::State& st) { process(st, 0); }}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
        b->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
    });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nthe main loop's longest wait per opening, ms, median (range, count) over %d rounds; "
                "histories of %d and %d places\n", rounds, kLarge, kSmall);
    for (const char* kind : {"first", "reopen", "changed", "idle"})
        for (const char* variant : {"8326", "10", "10 cold", "0"}) {
            const std::string key = std::string(kind) + " " + variant;
            if (waits().count(key))
                std::printf("%-14s wait %s   list drawn after %s\n", key.c_str(), spread(waits()[key]).c_str(),
                            spread(shownTimes()[key]).c_str());
        }
    for (const char* kind : {"first_ms", "reopen_ms", "changed_ms"})
        std::printf("%-12s worst of a process, long over short history, per round: %s\n", kind,
                    R::show(reporter.counterRatio("process", "large", "small", kind), "%.2fx").c_str());
    std::printf("first_ms     the warmed-up first opening over one without the warm-up (10 places), per round: %s\n",
                R::show(reporter.counterRatio("process", "small", "cold", "first_ms"), "%.2fx").c_str());
    std::printf("the floor: an idle window's longest wait per process %s\n",
                R::show(reporter.counter("process", "idle", "idle_ms"), "%.2f").c_str());
    b.stop();
    benchmark::Shutdown();
    return 0;
}

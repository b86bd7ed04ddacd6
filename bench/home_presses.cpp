// The first press of each thing a passenger reaches from the home screen, as a person meets it:
// a fresh client process (the whole program, against the dev server on 127.0.0.1) with its
// window on a private Xvfb, home shown, the passenger logged in with a token the dev server
// issued, and home left alone for a few seconds (the warm-ups done),
// then one of these pressed with X pointer events sent to the window:
// - "call": the call button held (the recording overlay with its blurred map), then let go over
//   the overlay's bin;
// - "menu": the bar's menu button (the side menu slides in);
// - "reservation": the reservation button (the reservation form is pushed);
// - "history", "settings": the side menu's rows (the menu opened before, not timed);
// - "picker": the text button (the address picker fades in).
// The figure is the main loop's longest wait (support/MainLoopProbe.h) over the 0.8 s after the
// press, which the screen's animation takes; the same process then goes home, waits and presses
// the same again ("second"), and at the end leaves the window alone as long ("idle", the floor).
// The kinds and a process that presses nothing alternate in rounds (support/Rounds.h).
// Goal: every first press within 16 ms and at most 1.5x the second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/MainMenuModule/View/TKMainMenuBottomView.h"
#include "Classes/MainMenuModule/View/TKRecordView.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "DevServer.h"
#include "UiDriverCore.h"
#include "app/GHRevealViewController.h"
#include "app/TKAppDelegate.h"
#include "app/TKClientProgram.h"
#include "app/TKRootViewController.h"
#include "app/installServices.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "support/MainLoopProbe.h"
#include "support/Rounds.h"
// Last: X's headers define macros (None, Status) the others must not see.
#include "support/WindowProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ui = tuka::uidriver::UiDriverCore;
using tuka::bench::Mouse;
using tuka::bench::onMain;

constexpr double kPressWatch = 0.8;  // seconds watched after a press
constexpr const char* kPhone = "13800138000";
const char* const kKinds[] = {"call", "menu", "reservation", "history", "settings", "picker"};

// ---- the client process ----

std::shared_ptr<TKAppDelegate>& app() {
    static std::shared_ptr<TKAppDelegate> a;
    return a;
}

std::shared_ptr<TKNavigationBar> stack() {
    auto reveal = app() ? app()->revealController() : nullptr;
    auto nav = reveal ? std::dynamic_pointer_cast<plat::NavigationController>(reveal->contentViewController()) : nullptr;
    if (!nav || nav->viewControllers().empty()) return nullptr;
    auto root = std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front());
    return root ? root->navigationBarTK() : nullptr;
}

std::shared_ptr<TKMainMenuViewController> home() {
    auto s = stack();
    return s ? std::dynamic_pointer_cast<TKMainMenuViewController>(s->rootViewController()) : nullptr;
}

// Home shown, on top, with no menu, page or picker over it.
bool atHome() {
    auto reveal = app() ? app()->revealController() : nullptr;
    auto nav = reveal ? std::dynamic_pointer_cast<plat::NavigationController>(reveal->contentViewController()) : nullptr;
    auto h = home();
    auto s = stack();
    return reveal && !reveal->isSidebarShowing() && nav && !nav->viewControllers().empty() &&
           std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front()) && h && s &&
           s->topOrderViewController() == h && h->mainMenuBottomView() &&
           Ui::isShown(*h->mainMenuBottomView()->realTimeOrderButton()) && !(h->poiView() && h->poiView()->superview());
}

// One step towards home, as a person would take it (not timed).
void stepHome() {
    auto h = home();
    if (h && h->poiView() && h->poiView()->superview()) {
        h->poiCancel(*h->poiView());
        return;
    }
    auto reveal = app()->revealController();
    if (reveal->isSidebarShowing()) {
        Ui::tapText("News Feed");
        return;
    }
    if (auto back = Ui::findByTag(TKBarButtonFader::kLeftTag); back && Ui::isShown(*back)) {
        Ui::tap(*back);
        return;
    }
    if (auto s = stack(); s && s->topOrderViewController() != h) s->popToRootViewAnimated(false);
}

plat::ViewPtr callButton() {
    auto h = home();
    return h && h->mainMenuBottomView() ? h->mainMenuBottomView()->realTimeOrderButton() : nullptr;
}

bool goHome() {
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (onMain([] { return atHome(); })) return true;
        onMain([] {
            stepHome();
            return true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    return false;
}

// Where a view's middle is on the screen, once it is shown; nothing after 20 s.
std::optional<plat::Point> pointOf(std::function<plat::ViewPtr()> find) {
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(20)) {
        auto p = onMain([&find]() -> std::optional<plat::Point> {
            Ui::layout();
            auto v = find();
            if (v && Ui::isShown(*v)) return Ui::screenCenter(*v);
            return std::nullopt;
        });
        if (p) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// Presses the kind once: what comes before it untimed, the press watched.
std::optional<double> press(Mouse& mouse, const std::string& kind) {
    std::function<plat::ViewPtr()> find;
    if (kind == "call") {
        find = callButton;
    } else if (kind == "menu") {
        find = [] { return stack() ? stack()->navigationBarView()->leftButton() : nullptr; };
    } else if (kind == "reservation") {
        find = [] { return home() && home()->mainMenuBottomView() ? home()->mainMenuBottomView()->reservationOrderButton() : nullptr; };
    } else if (kind == "picker") {
        find = [] { return home() && home()->mainMenuBottomView() ? home()->mainMenuBottomView()->textButton() : nullptr; };
    } else {
        // A row of the side menu: the menu opens first.
        const auto menu = pointOf([] { return stack() ? stack()->navigationBarView()->leftButton() : nullptr; });
        if (!menu) return std::nullopt;
        mouse.click(*menu);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        const std::string row = kind == "history" ? "我的订单" : "设置";
        find = [row] { return Ui::findByText(row); };
    }
    const auto at = pointOf(find);
    if (!at) return std::nullopt;
    tuka::bench::MainLoopProbe probe;
    if (kind == "call") {
        mouse.press(*at);
        std::this_thread::sleep_for(std::chrono::duration<double>(kPressWatch));
        const double waited = probe.longest();
        // Let go over the overlay's bin, as a person who wants no order does: let go over the
        // button, a long enough recording would go out as an order and leave home.
        const auto bin = onMain([]() -> std::optional<plat::Point> {
            auto h = home();
            auto target = h && h->recordView() ? h->recordView()->imgGarbge() : nullptr;
            if (!target || !Ui::isShown(*target)) return std::nullopt;
            return Ui::screenCenter(*target);
        });
        if (bin) mouse.move(*bin);
        mouse.release(bin ? *bin : *at);
        return waited;
    }
    mouse.click(*at);
    std::this_thread::sleep_for(std::chrono::duration<double>(kPressWatch));
    return probe.longest();
}

int runClient(const std::string& kind, const std::string& display, const std::string& token) {
    TKClientProgram::prepare();
    installServices();
    auto& defaults = plat::UserDefaults::standard();
    // A launch of this version behind it (home, not the first-launch guide), and the call
    // button's guide seen once (a press records).
    std::string everLaunched = TKAppDelegate::kEverLaunchedKey;
    everLaunched.replace(everLaunched.find("%@"), 2, plat::Bundle::main().version());
    defaults.setBool(everLaunched, true);
    defaults.setBool(TKRootViewController::kShowUpdateKey, true);
    defaults.setInteger(TKMainMenuViewController::kGuideCountKey, 1);
    defaults.synchronize();
    plat::DesktopOptions options = plat::DesktopOptions::fromEnvironment();
    options.scale = 2;
    auto desktop = plat::DesktopWindow::create(options);
    if (!desktop) return 1;
    plat::DesktopWindow::installServices(options);
    app() = TKClientProgram::start();

    std::vector<std::string> lines;
    std::thread driver([&] {
        Mouse mouse(display, onMain([&desktop] { return desktop->nativeWindow(); }), 2);
        auto record = [&](const char* what, std::optional<double> waited) {
            if (!waited) return false;
            char line[64];
            std::snprintf(line, sizeof line, "%s %.3f", what, *waited * 1e3);
            lines.push_back(line);
            return true;
        };
        // Home with its call button, in a city served: then a person looks at it a few seconds.
        const bool ready =
            mouse.connected() && goHome() && pointOf(callButton) && [] {
                const auto start = Clock::now();
                while (Clock::now() - start < std::chrono::seconds(20)) {
                    if (onMain([] { return TKGlobalSetting::sharedInstance()->isInServiceCity(); })) return true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                return false;
            }();
        if (ready) {
            // Logged in, as a passenger who reaches the menu is (without a login the menu button
            // opens the login page), with a token the dev server issued: an unknown one is
            // refused on the first request that carries it, which logs the passenger out and
            // puts the login page over home.
            onMain([&token] {
                auto user = TKPassengerUserModel::parseDataFromJson(plat::Value::object());
                if (user) user->setToken(token);
                auto setting = TKGlobalSetting::sharedInstance();
                setting->setPassengerUserModel(user);
                setting->savePassengerToken(token);
                setting->setPhoneNumber(std::string(kPhone));
                return true;
            });
            std::this_thread::sleep_for(std::chrono::seconds(3));
            if (kind != "idle" && record("first", press(mouse, kind))) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                if (goHome()) {
                    std::this_thread::sleep_for(std::chrono::seconds(2));
                    if (!record("second", press(mouse, kind)))
                        std::fprintf(stderr, "%s: the second press found nothing to press\n", kind.c_str());
                    goHome();
                } else {
                    std::fprintf(stderr, "%s: home does not come back after the first press\n", kind.c_str());
                }
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            tuka::bench::MainLoopProbe probe;
            std::this_thread::sleep_for(std::chrono::duration<double>(kPressWatch));
            record("idle", probe.longest());
        }
        desktop->close();
    });
    desktop->run();
    driver.join();
    tuka::bench::printAndLeave(lines);
}

// ---- the bench ----

struct Bench : tuka::bench::WindowBench {
    std::string self;
    std::map<std::string, std::vector<double>> waits;  // by "kind figure" ("call first")
};

Bench& bench() {
    static Bench b;
    return b;
}

void process(benchmark::State& state, const std::string& kind) {
    Bench& b = bench();
    for (auto _ : state) {
        const auto home = std::filesystem::temp_directory_path() /
                          ("tuka-bench-presses-" + std::to_string(getpid()) + "-" + kind + "-" +
                           std::to_string(Clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(home);
        std::string token;
        b.server.withWorld([&token](tuka::dev::World& w) { token = w.issueToken(kPhone); });
        const std::string text = tuka::bench::runChild({b.self, "--client=" + kind, "--display=" + b.xvfb->display(), "--token=" + token},
                                                       tuka::bench::clientEnvironment(home.string(), b.apiBase, b.xvfb->display()));
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        std::istringstream lines(text);
        std::string figure;
        double wait = 0;
        std::map<std::string, double> got;
        while (lines >> figure >> wait) {
            got[figure] = wait;
            b.waits[kind + " " + figure].push_back(wait);
            state.counters[figure + "_ms"] = wait;
        }
        if (!got.count("idle") || (kind != "idle" && (!got.count("first") || !got.count("second")))) {
            state.SkipWithError("the client process gave no figures");
            break;
        }
        if (kind != "idle") b.waits[kind + " ratio"].push_back(got["first"] / got["second"]);
        state.SetIterationTime((kind == "idle" ? got["idle"] : got["first"]) / 1e3);
    }
}

std::string spread(std::vector<double> v, const char* format) {
    if (v.empty()) return "-";
    std::sort(v.begin(), v.end());
    auto one = [format](double x) {
        char t[32];
        std::snprintf(t, sizeof t, format, x);
        return std::string(t);
    };
    return one(v[v.size() / 2]) + " (" + one(v.front()) + "-" + one(v.back()) + ", n=" + std::to_string(v.size()) + ")";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--client=", 9) == 0) {
            std::string display, token;
            for (int j = 1; j < argc; ++j) {
                if (std::strncmp(argv[j], "--display=", 10) == 0) display = argv[j] + 10;
                if (std::strncmp(argv[j], "--token=", 8) == 0) token = argv[j] + 8;
            }
            return runClient(argv[i] + 9, display, token);
        }
    Bench& b = bench();
    b.self = std::filesystem::read_symlink("/proc/self/exe").string();
    if (!b.start()) return 1;

    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 3);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    std::vector<tuka::bench::Variant> variants;
    for (const char* kind : kKinds) variants.push_back({kind, [kind](benchmark::State& st) { process(st, kind); }});
    variants.push_back({"idle", [](benchmark::State& st) { process(st, "idle"); }});
    all.add("process", variants);
    all.registerAll(rounds, [](benchmark::internal::Benchmark* bm) {
        bm->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
    });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nthe main loop's longest wait over %.1f s after a press, ms, median (range, count) over %d rounds\n",
                kPressWatch, rounds);
    std::printf("%-12s %-26s %-26s %-26s %s\n", "", "first press", "second press", "first / second", "idle window");
    for (const char* kind : kKinds) {
        const std::string k = kind;
        std::printf("%-12s %-26s %-26s %-26s %s\n", kind, spread(b.waits[k + " first"], "%.1f").c_str(),
                    spread(b.waits[k + " second"], "%.1f").c_str(), spread(b.waits[k + " ratio"], "%.2fx").c_str(),
                    spread(b.waits[k + " idle"], "%.1f").c_str());
    }
    std::printf("the floor: a window that presses nothing, %s\n", spread(b.waits["idle idle"], "%.1f").c_str());
    std::printf("goal: every first press within 16 ms and at most 1.5x the second\n");
    b.stop();
    benchmark::Shutdown();
    return 0;
}

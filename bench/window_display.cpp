// The desktop window: a full redraw of the screen at scale 2 (rendering alone, and rendering
// with showing it in the window), and an idle window's processor time over 30 s of real time
// with its one-second tick and location cycle running, compared with the same window without
// them. The window parts need a display: DISPLAY, else a private Xvfb when it is installed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "DemoScene.h"
#include "support/ThreadTally.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"

extern char** environ;

namespace {

pid_t spawn(const std::vector<std::string>& args, int* out = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int fds[2] = {-1, -1};
    if (out && pipe(fds) == 0) {
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
    }
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (out) {
        close(fds[1]);
        *out = fds[0];
    }
    return pid;
}

// A display for the window parts: the desktop's, else a private Xvfb (stopped at exit).
bool ensureDisplay() {
    static int state = -1;
    if (state >= 0) return state == 1;
    state = 0;
    if (plat::DesktopWindow::displayAvailable()) return (state = 1) == 1;
    const std::string display = ":" + std::to_string(200 + getpid() % 700);
    static pid_t xvfb = spawn({"Xvfb", display, "-noreset", "-screen", "0", "800x1240x24", "-nolisten", "tcp"});
    if (xvfb <= 0) return false;
    std::atexit([] { kill(xvfb, SIGTERM); waitpid(xvfb, nullptr, 0); });
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (access(socket.c_str(), F_OK) != 0) return false;
    setenv("DISPLAY", display.c_str(), 1);
    return (state = 1) == 1;
}

struct HeadlessScene {
    window_demo::Scene scene = window_demo::build();
    HeadlessScene() {
        plat::RunLoop::main().adoptCurrentThread();
        plat::Application::shared().launch(std::make_shared<plat::ApplicationDelegate>());
        plat::RunLoop::main().runUntilIdle();
        plat::render::renderScreen(2);  // fonts and text layouts loaded once, as in the client
    }
};

void BM_RenderScreenScale2(benchmark::State& state) {
    static HeadlessScene scene;
    // Into one kept buffer, as the window draws its frames.
    plat::PixelBuffer frame;
    for (auto _ : state) {
        plat::render::renderScreen(frame, 2);
        benchmark::DoNotOptimize(frame.argb.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderScreenScale2)->Unit(benchmark::kMillisecond);

void BM_WindowRedrawScale2(benchmark::State& state) {
    if (!ensureDisplay()) {
        state.SkipWithError("no display and no Xvfb");
        return;
    }
    static HeadlessScene scene;
    plat::DesktopOptions options;
    options.audio = false;
    auto window = plat::DesktopWindow::create(options);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) window->redraw();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowRedrawScale2)->Unit(benchmark::kMillisecond);

// The demo window left alone for 30 s: processor time as a share of one core, and the frames
// it drew after the first (none while nothing changes; one more if the status bar's minute
// turns).
void BM_IdleWindowCpu(benchmark::State& state) {
    if (!ensureDisplay()) {
        state.SkipWithError("no display and no Xvfb");
        return;
    }
    const bool timers = state.range(0) != 0;
    for (auto _ : state) {
        int out = -1;
        std::vector<std::string> args{TUKA_WINDOW_DEMO};
        if (!timers) args.push_back("--no-timers");
        setenv("TUKA_AUDIO", "0", 1);
        const pid_t pid = spawn(args, &out);
        std::string printed;
        char buf[256];
        while (printed.find("ready\n") == std::string::npos) {
            const ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) break;
            printed.append(buf, static_cast<std::size_t>(n));
        }
        std::this_thread::sleep_for(std::chrono::seconds(5));  // first frame and start-up done
        tuka::bench::ThreadTally tally(pid);
        const auto start = std::chrono::steady_clock::now();
        tuka::bench::ThreadTally::watch({&tally}, std::chrono::seconds(30));
        const double used = tally.cpuSeconds();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kill(pid, SIGTERM);
        for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) printed.append(buf, static_cast<std::size_t>(n));
        close(out);
        waitpid(pid, nullptr, 0);
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * used / wall;
        const auto at = printed.find("frames: ");
        state.counters["frames"] = at == std::string::npos ? -1 : std::atof(printed.c_str() + at + 8);
    }
    state.SetLabel(timers ? "tick and location cycle" : "no timers");
}
BENCHMARK(BM_IdleWindowCpu)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

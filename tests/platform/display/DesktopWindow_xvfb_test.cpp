// The window demo in a real window under Xvfb: clicks and typing through xdotool, screenshots
// through xwd, each compared with the renderer's picture of the same scene built here.
// Skipped where Xvfb, xdotool or xwd are missing (scripts/install-deps installs them).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DemoScene.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TouchDispatcher.h"
#include "support/PlatformTest.h"

extern char** environ;

namespace {

using plat::PixelBuffer;

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

std::vector<std::string> environment(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0) env.push_back(v);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("TUKA_AUDIO=0");
    return env;
}

// Starts a program with its stdout in *out (a pipe) unless out is null; answers the pid.
pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env, int* out) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int fds[2] = {-1, -1};
    if (out) {
        if (pipe(fds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    }
    if (!out) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (out) {
        close(fds[1]);
        *out = fds[0];
    }
    return pid;
}

// Runs a program to its end; answers its stdout (nullopt when it failed).
std::optional<std::string> run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fd = -1;
    const pid_t pid = start(args, env, &fd);
    if (pid < 0) return std::nullopt;
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

std::uint32_t be32(const std::string& d, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// A 24/32-bit TrueColor ZPixmap XWD dump (what xwd writes for an Xvfb window) as ARGB.
std::optional<PixelBuffer> readXwd(const std::string& d) {
    if (d.size() < 100) return std::nullopt;
    const std::uint32_t headerSize = be32(d, 0), format = be32(d, 8), width = be32(d, 16), height = be32(d, 20);
    const std::uint32_t byteOrder = be32(d, 28), bpp = be32(d, 44), bytesPerLine = be32(d, 48);
    const std::uint32_t ncolors = be32(d, 76);
    if (format != 2 || bpp != 32 || width == 0 || height == 0 || width > 4096 || height > 4096) return std::nullopt;
    const std::size_t data = std::size_t(headerSize) + std::size_t(ncolors) * 12;
    if (d.size() < data + std::size_t(bytesPerLine) * height) return std::nullopt;
    PixelBuffer px;
    px.width = static_cast<int>(width);
    px.height = static_cast<int>(height);
    px.argb.resize(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = data + std::size_t(y) * bytesPerLine + std::size_t(x) * 4;
            std::uint32_t v = be32(d, at);
            if (byteOrder == 0) v = __builtin_bswap32(v);
            px.argb[std::size_t(y) * width + x] = 0xff000000u | (v & 0xffffffu);
        }
    return px;
}

// Pixels whose channels differ by more than a little (antialiasing may round differently).
double differentFraction(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    std::size_t diff = 0;
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a.argb[i] >> shift) & 0xff), cb = static_cast<int>((b.argb[i] >> shift) & 0xff);
            if (std::abs(ca - cb) > 8) {
                ++diff;
                break;
            }
        }
    }
    return double(diff) / double(a.argb.size());
}

std::string outputDir() {
    const char* d = std::getenv("TUKA_TEST_OUTPUT");
    return d && *d ? d : "/tmp";
}

class DesktopWindowXvfb : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
        // The window runs on the real clock; so does the picture made here (the status bar's minute).
        plat::Clock::useReal();
        int n = 100 + static_cast<int>(getpid() % 800);
        while (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) ++n;
        display_ = ":" + std::to_string(n);
        xvfb_ = start({"Xvfb", display_, "-screen", "0", "800x1240x24", "-nolisten", "tcp"}, environment(display_), nullptr);
        ASSERT_GT(xvfb_, 0);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        ASSERT_TRUE(waitFor([&] { return access(socket.c_str(), F_OK) == 0; })) << "Xvfb did not start";

        demo_ = start({TUKA_WINDOW_DEMO}, environment(display_), &demoOut_);
        ASSERT_GT(demo_, 0);
        reader_ = std::thread([this] {
            char buf[1024];
            for (ssize_t k; (k = read(demoOut_, buf, sizeof buf)) > 0;) {
                std::lock_guard lk(m_);
                output_.append(buf, static_cast<std::size_t>(k));
            }
        });
        ASSERT_TRUE(waitFor([&] { return printed("ready\n"); })) << "the demo did not start";
        auto id = run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Tuka window demo"}, env());
        ASSERT_TRUE(id && !id->empty());
        // The last one found is the window shown (SDL may make helper windows first).
        std::istringstream ids(*id);
        for (std::string line; std::getline(ids, line);)
            if (!line.empty()) window_ = line;
    }

    void TearDown() override {
        if (demo_ > 0) {
            kill(demo_, SIGTERM);
            waitpid(demo_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        if (demoOut_ >= 0) close(demoOut_);
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
        PlatformTest::TearDown();
    }

    std::vector<std::string> env() const { return environment(display_); }

    bool printed(const std::string& text) {
        std::lock_guard lk(m_);
        return output_.find(text) != std::string::npos;
    }

    // Waits on outside programs (Xvfb, the demo); nothing of this process's clock is involved.
    template <typename F>
    static bool waitFor(F cond, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return cond();
    }

    std::optional<PixelBuffer> screenshot() {
        auto dump = run({"xwd", "-silent", "-id", window_}, env());
        if (!dump) return std::nullopt;
        return readXwd(*dump);
    }

    // The window shows the picture (within a small difference) within a few seconds.
    void expectShows(const PixelBuffer& expected, const std::string& name) {
        std::optional<PixelBuffer> shot;
        double diff = 1;
        waitFor([&] {
            shot = screenshot();
            diff = shot ? differentFraction(*shot, expected) : 1;
            return diff < 0.01;
        });
        ASSERT_TRUE(shot) << "no screenshot of window " << window_ << " on " << display_;
        plat::render::writePng(*shot, outputDir() + "/window-" + name + ".png");
        plat::render::writePng(expected, outputDir() + "/window-" + name + "-expected.png");
        EXPECT_LT(diff, 0.01) << name << ": " << diff * 100 << "% of the pixels differ (pictures in " << outputDir() << ")";
    }

    void click(plat::Point p) {
        const auto x = std::to_string(static_cast<int>(p.x * 2)), y = std::to_string(static_cast<int>(p.y * 2));
        ASSERT_TRUE(run({"xdotool", "mousemove", "--window", window_, x, y, "click", "1"}, env()));
    }

    static plat::Point centreOf(const plat::View& v) {
        plat::Point p = v.convertPointTo(v.bounds().center(), nullptr);
        if (auto w = v.window()) p = p + w->frame().origin;
        return p;
    }

    static void tapHere(plat::Point p) {
        for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
        plat::TouchDispatcher::shared().begin(p);
        plat::TouchDispatcher::shared().end(p);
        plat::RunLoop::main().runUntilIdle();
    }

    std::string display_;
    pid_t xvfb_ = -1, demo_ = -1;
    int demoOut_ = -1;
    std::thread reader_;
    std::mutex m_;
    std::string output_;
    std::string window_;
};

TEST_F(DesktopWindowXvfb, ClicksAndTypingReachTheScreenTheRendererDraws) {
    auto scene = window_demo::build();
    plat::Application::shared().launch(std::make_shared<plat::ApplicationDelegate>());
    plat::RunLoop::main().runUntilIdle();
    for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
    expectShows(plat::render::renderScreen(2), "start");

    // The bar's menu button opens the side menu, in the window as in the picture made here.
    std::shared_ptr<plat::View> menuButton;
    std::vector<std::shared_ptr<plat::View>> stack{scene.window};
    while (!stack.empty()) {
        auto v = stack.back();
        stack.pop_back();
        if (v->displayedText() == "菜单") menuButton = v;
        for (auto& s : v->subviews()) stack.push_back(s);
    }
    ASSERT_TRUE(menuButton);
    const plat::Point menuAt = centreOf(*menuButton);
    tapHere(menuAt);
    ASSERT_FALSE(scene.menu->isHidden());
    click(menuAt);
    expectShows(plat::render::renderScreen(2), "menu");

    // Closed again; then typed text reaches the focused field.
    tapHere(menuAt);
    click(menuAt);
    const plat::Point fieldAt = centreOf(*scene.field);
    click(fieldAt);
    ASSERT_TRUE(run({"xdotool", "type", "--delay", "30", "Taxi 42"}, env()));
    EXPECT_TRUE(waitFor([&] { return printed("text: Taxi 42\n"); })) << "typed text did not reach the field";

    tapHere(fieldAt);
    scene.field->insertText("Taxi 42");
    plat::RunLoop::main().runUntilIdle();
    expectShows(plat::render::renderScreen(2), "typed");
}

}  // namespace

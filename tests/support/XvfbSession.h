#pragma once
// Programs in real windows on a private Xvfb display, for the tests that click with xdotool and
// take screenshots with xwd. The waits here are on outside programs (the X server, a window
// being drawn), bounded, never on this process's clock. Header-only: the test programs that use
// it link the platform's UI, the support library does not.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/Image.h"
#include "support/PlatformTest.h"

namespace tuka::test {

// The first of the programs the window tests need (Xvfb, xdotool, xwd) that is not installed,
// empty when all are.
std::string missingWindowTool();

// Starts a program (searched on PATH) with the environment; its stdout goes to *out (a pipe)
// unless out is null, and its stderr to errorFile when one is named, else nowhere. The pid, or -1.
pid_t startProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, int* out,
                   const std::string& errorFile = {});
// Runs a program to its end: its stdout, or nullopt when it could not start or failed.
std::optional<std::string> runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env);
// Ends a started program (SIGTERM) and reaps it.
void stopProgram(pid_t& pid);
// A 24/32-bit TrueColor ZPixmap XWD dump (what xwd writes of an Xvfb window) as opaque ARGB.
std::optional<plat::PixelBuffer> readXwd(const std::string& dump);
// The share of pixels with a channel more than 8 apart (antialiasing may round differently);
// 1 when the sizes differ.
double differentFraction(const plat::PixelBuffer& a, const plat::PixelBuffer& b);

// Polls cond every 20 ms until it holds or the seconds have passed; answers cond's last value.
template <typename F>
bool waitFor(F cond, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

class XvfbSession {
public:
    XvfbSession() = default;
    ~XvfbSession() { stop(); }
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // Starts Xvfb on a free display number, big enough for a 640x1136 window; false when it
    // did not come up.
    bool start();
    // Stops the server and gives DISPLAY back what it was before useInThisProcess.
    void stop();
    const std::string& display() const { return display_; }
    // Points this process's DISPLAY at the server (a window made here opens on it).
    void useInThisProcess();

    // This process's environment with DISPLAY naming this display, no WAYLAND_DISPLAY, the
    // sound device off, and each NAME=value of extra in place of an inherited NAME.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;
    // The last visible window whose name matches the pattern, waiting for it to be mapped;
    // empty when none shows. A loaded machine may take long to map it: the wait lasts until
    // the program that makes it has ended (when given) or kWindowWaitSeconds have passed.
    static constexpr double kWindowWaitSeconds = 100;  // a ctest entry's own time-out is 300 s
    std::string findWindow(const std::string& namePattern, pid_t program = -1) const;
    std::optional<plat::PixelBuffer> screenshot(const std::string& window) const;
    // Runs xdotool with the arguments; false when it failed.
    bool xdotool(const std::vector<std::string>& args) const;

private:
    std::string display_;
    pid_t server_ = -1;
    bool swapped_ = false;
    std::optional<std::string> previousDisplay_;

    bool startServer();
};

}  // namespace tuka::test

// ---- definitions ----

extern char** environ;

namespace tuka::test {

namespace xvfb_detail {

inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

inline std::uint32_t be32(const std::string& d, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

inline std::string nameOf(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

}  // namespace xvfb_detail

inline std::string missingWindowTool() {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
        if (!xvfb_detail::onPath(tool)) return tool;
    return {};
}

inline pid_t startProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, int* out,
                          const std::string& errorFile) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (out && pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out) {
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    }
    if (errorFile.empty()) {
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&fa, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (out) {
        close(fds[1]);
        *out = fds[0];
    }
    return pid;
}

inline std::optional<std::string> runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fd = -1;
    const pid_t pid = startProgram(args, env, &fd);
    if (pid < 0) {
        if (fd >= 0) close(fd);
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

inline void stopProgram(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

inline std::optional<plat::PixelBuffer> readXwd(const std::string& d) {
    if (d.size() < 100) return std::nullopt;
    using xvfb_detail::be32;
    const std::uint32_t headerSize = be32(d, 0), format = be32(d, 8), width = be32(d, 16), height = be32(d, 20);
    const std::uint32_t byteOrder = be32(d, 28), bpp = be32(d, 44), bytesPerLine = be32(d, 48);
    const std::uint32_t ncolors = be32(d, 76);
    if (format != 2 || bpp != 32 || width == 0 || height == 0 || width > 4096 || height > 4096) return std::nullopt;
    if (bytesPerLine < width * 4 || ncolors > 65536) return std::nullopt;
    const std::size_t data = std::size_t(headerSize) + std::size_t(ncolors) * 12;
    if (d.size() < data + std::size_t(bytesPerLine) * height) return std::nullopt;
    plat::PixelBuffer px;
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

inline double differentFraction(const plat::PixelBuffer& a, const plat::PixelBuffer& b) {
    if (a.width != b.width || a.height != b.height || a.argb.empty()) return 1.0;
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

// ---- the display ----

inline bool XvfbSession::start() {
    // Numbers are drawn at random from a wide range rather than the lowest free one every test
    // would race for; a number in use, or a display that takes no client, is started anew.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!startServer()) continue;
        if (!missingWindowTool().empty() ||
            waitFor([&] { return runProgram({"xdotool", "getdisplaygeometry"}, environment()).has_value(); }, 10))
            return true;
        stopProgram(server_);
    }
    return false;
}

inline bool XvfbSession::startServer() {
    // The server writes its number on a descriptor once it accepts connections; it ends at
    // once when the number is in use.
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::random_device seed;
    const std::string wanted = ":" + std::to_string(1000 + seed() % 30000);
    // -noreset: a server resets when its last client leaves (the probe below, a finished
    // xdotool), and drops a client that connected meanwhile, whose XOpenDisplay then fails.
    std::vector<std::string> args{"Xvfb", wanted, "-displayfd", "3", "-noreset", "-screen", "0", "800x1240x24",
                                  "-nolisten", "tcp"};
    std::vector<std::string> env = environment();
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    server_ = pid;
    std::string number;
    // A loaded machine may take long to start it; it ends the wait itself when it fails.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) < 0 && errno != EINTR) break;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos || number.find_first_not_of("0123456789\n") != std::string::npos) {
        stopProgram(server_);
        return false;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
}

inline void XvfbSession::stop() {
    if (std::exchange(swapped_, false)) {
        if (previousDisplay_) setenv("DISPLAY", previousDisplay_->c_str(), 1);
        else unsetenv("DISPLAY");
    }
    stopProgram(server_);
}

inline void XvfbSession::useInThisProcess() {
    if (!swapped_) {
        const char* d = std::getenv("DISPLAY");
        previousDisplay_ = d ? std::optional<std::string>(d) : std::nullopt;
        swapped_ = true;
    }
    setenv("DISPLAY", display_.c_str(), 1);
}

inline std::vector<std::string> XvfbSession::environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> set = extra;
    set.push_back("DISPLAY=" + display_);
    set.push_back("TUKA_AUDIO=0");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string name = xvfb_detail::nameOf(v);
        bool replaced = name == "WAYLAND_DISPLAY";
        for (const auto& s : set) replaced = replaced || xvfb_detail::nameOf(s) == name;
        if (!replaced) env.push_back(v);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

inline std::string XvfbSession::findWindow(const std::string& namePattern, pid_t program) const {
    std::string window;
    bool ended = false;
    waitFor([&] {
        if (ended) return true;
        // Looked at without reaping it: stopProgram() still reaps it.
        siginfo_t info{};
        ended = program > 0 && waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == program;
        auto ids = runProgram({"xdotool", "search", "--onlyvisible", "--name", namePattern}, environment());
        if (!ids) return false;
        std::istringstream lines(*ids);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) window = line;
        return !window.empty();
    }, kWindowWaitSeconds);
    return window;
}

inline std::optional<plat::PixelBuffer> XvfbSession::screenshot(const std::string& window) const {
    auto dump = runProgram({"xwd", "-silent", "-id", window}, environment());
    if (!dump) return std::nullopt;
    return readXwd(*dump);
}

inline bool XvfbSession::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(all, environment()).has_value();
}

}  // namespace tuka::test

#pragma once
// Benches that run a fresh client process with its window on a private Xvfb and click in it as
// a person does: the X server, the child process and its figures (lines on its stdout), the
// mouse, and calls into the child's main thread from its driving thread. Include it last: X's
// headers define macros (None, Status) that other headers must not see.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"
#include "support/XInput.h"

extern char** environ;

namespace tuka::bench {

// A private Xvfb on a random display, ended with the object.
class Xvfb {
public:
    Xvfb() {
        std::random_device seed;
        for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
            const std::string display = ":" + std::to_string(1000 + seed() % 30000);
            const char* args[] = {"Xvfb", display.c_str(), "-noreset", "-screen", "0", "800x1240x24", "-nolisten", "tcp", nullptr};
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = -1;
            if (posix_spawnp(&pid, "Xvfb", &fa, nullptr, const_cast<char**>(args), environ) != 0) pid = -1;
            posix_spawn_file_actions_destroy(&fa);
            if (pid <= 0) return;
            const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
            for (int i = 0; i < 400 && access(socket.c_str(), F_OK) != 0 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
                usleep(25'000);
            if (access(socket.c_str(), F_OK) == 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                pid_ = pid;
                display_ = display;
                return;
            }
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool running() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// What a window bench's processes share: the X server and the dev server (in the bench's own
// process); start() says on stderr what does not start.
struct WindowBench {
    std::unique_ptr<Xvfb> xvfb;
    tuka::dev::DevServer server;
    std::string apiBase;

    bool start() {
        xvfb = std::make_unique<Xvfb>();
        if (!xvfb->running()) {
            std::fprintf(stderr, "Xvfb does not start\n");
            return false;
        }
        if (server.start(0) <= 0) {
            std::fprintf(stderr, "the dev server does not start: %s\n", server.startError().c_str());
            return false;
        }
        apiBase = server.apiBase();
        return true;
    }
    void stop() {
        server.stop();
        xvfb.reset();
    }
};

// This environment without the client's settings and display, with extra added.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("TUKA_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        env.push_back(v);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// A client's environment: its sandbox, the dev server's addresses, no sound device, the display.
inline std::vector<std::string> clientEnvironment(const std::string& home, const std::string& apiBase,
                                                  const std::string& display) {
    return childEnvironment({"TUKA_HOME=" + home, "TUKA_API_BASE=" + apiBase,
                             "TUKA_PAY_BASE=" + apiBase.substr(0, apiBase.rfind("/api/v2")) + "/pay/api/v2",
                             "TUKA_AUDIO=0", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + display});
}

// Runs a program to its end; what it wrote on stdout.
inline std::string runChild(std::vector<std::string> args, std::vector<std::string> env) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return text;
}

// Runs f on the main thread and answers what it answered; a client whose loop no longer runs
// ends with no figures.
template <class F>
auto onMain(F f) -> decltype(f()) {
    auto promise = std::make_shared<std::promise<decltype(f())>>();
    auto future = promise->get_future();
    plat::RunLoop::main().post([promise, f] { promise->set_value(f()); });
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) std::_Exit(1);
    return future.get();
}

// The child's figures on stdout, then straight out, as a person's closing of the window does
// not wait for the services.
[[noreturn]] inline void printAndLeave(const std::vector<std::string>& lines) {
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

// Presses and clicks at points of the screen (points) as a mouse does.
class Mouse {
public:
    Mouse(const std::string& display, std::uint64_t window, float scale) : x_(display), window_(window), scale_(scale) {}
    bool connected() const { return x_.connected(); }
    void press(plat::Point p) {
        x_.motion(window_, px(p.x), px(p.y), ticks_);
        x_.button(window_, true, 1, px(p.x), px(p.y), ticks_ += 20);
    }
    // The pointer moved with the button held (a drag).
    void move(plat::Point p) { x_.motion(window_, px(p.x), px(p.y), ticks_ += 20); }
    void release(plat::Point p) {
        x_.button(window_, false, 1, px(p.x), px(p.y), ticks_ += 80);
        ticks_ += 1000;
    }
    void click(plat::Point p) {
        press(p);
        release(p);
    }

private:
    int px(float v) const { return static_cast<int>(v * scale_); }
    tuka::test::XInput x_;
    std::uint64_t window_;
    float scale_;
    std::uint32_t ticks_ = 1000;
};

}  // namespace tuka::bench

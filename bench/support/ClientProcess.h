#pragma once
// The client program (`tuka`) started as a person starts it, in a throwaway sandbox, talking to
// the dev server (its own process, --plain) on 127.0.0.1, and what the scheduler and the kernel
// say about it: processor time, wakes, resident memory.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/ThreadTally.h"

extern char** environ;

namespace tuka::bench {

inline double residentMiB(pid_t pid) {
    return statusField("/proc/" + std::to_string(pid) + "/status", "VmRSS") / 1024.0;
}

class ClientProcess {
public:
    enum class Mode { Headless, Window };

    // The window goes to a private Xvfb.
    explicit ClientProcess(Mode mode)
        : home_(std::filesystem::temp_directory_path() /
                ("tuka-bench-client-" + std::to_string(getpid()) + "-" + std::to_string(counter()++))) {
        std::filesystem::create_directories(home_);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("TUKA_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                v.rfind("SDL_", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back("TUKA_HOME=" + home_.string());
        const std::string base = "http://127.0.0.1:" + std::to_string(startServer());
        env.push_back("TUKA_API_BASE=" + base + "/api/v2");
        env.push_back("TUKA_PAY_BASE=" + base + "/pay/api/v2");
        env.push_back("TUKA_NAVTIME_BASE=" + base + "/navtime");
        env.push_back("TUKA_LOCATION_URL=" + base + "/loc");
        env.push_back("TUKA_GEOCODER_URL=" + base + "/geocoder");
        env.push_back("TUKA_AUDIO=0");
        if (mode == Mode::Headless) {
            env.push_back("TUKA_HEADLESS=1");
        } else {
            const std::string display = ":" + std::to_string(300 + (getpid() + counter()) % 600);
            std::string xvfb = "Xvfb", noreset = "-noreset", screen = "-screen", zero = "0", size = "800x1240x24",
                        nolisten = "-nolisten", tcp = "tcp", name = display;
            char* xargv[] = {xvfb.data(),  name.data(), noreset.data(), screen.data(), zero.data(),
                             size.data(), nolisten.data(), tcp.data(), nullptr};
            posix_spawn_file_actions_t xfa;
            posix_spawn_file_actions_init(&xfa);
            posix_spawn_file_actions_addopen(&xfa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&xfa, 2, "/dev/null", O_WRONLY, 0);
            if (posix_spawnp(&xvfb_, xargv[0], &xfa, nullptr, xargv, environ) != 0) xvfb_ = -1;
            posix_spawn_file_actions_destroy(&xfa);
            const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
            for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; ++i) usleep(25'000);
            env.push_back("DISPLAY=" + display);
            env.push_back("SDL_AUDIODRIVER=dummy");
        }
        // The first start shows the first-launch guide (animated) over home; a person at rest
        // looks at home, so the sandbox has its first start behind it.
        pid_ = spawn(env);
        usleep(4'000'000);
        stop(pid_);
        pid_ = spawn(env);
    }
    ~ClientProcess() {
        stop(pid_);
        for (pid_t helper : {xvfb_, server_})
            if (helper > 0) {
                kill(helper, SIGTERM);
                waitpid(helper, nullptr, 0);
            }
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    // What the client wrote on stderr so far.
    std::string errors() const {
        std::ifstream in(home_ / "stderr.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Requests the dev server has served so far (the client's and the first start's).
    long requestsServed() const {
        std::ifstream in(home_ / "server-requests.txt");
        return static_cast<long>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    }

    // Waits until the launch's requests are done: no request for `quiet`, at most `most` in all.
    // False when requests still came at the end.
    bool settle(std::chrono::seconds quiet, std::chrono::seconds most) const {
        const auto start = std::chrono::steady_clock::now();
        auto lastChange = start;
        long seen = requestsServed();
        while (std::chrono::steady_clock::now() - start < most) {
            usleep(250'000);
            const long now = requestsServed();
            if (now != seen) {
                seen = now;
                lastChange = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - lastChange >= quiet) {
                return true;
            }
        }
        return false;
    }

private:
    static void stop(pid_t pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    pid_t spawn(std::vector<std::string> env) {
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = TUKA_CLIENT_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, (home_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv, envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }

    // The dev server's port (the first line it prints); 9, a closed one, when it did not start.
    int startServer() {
        int fds[2];
        if (pipe(fds) != 0) return 9;
        std::string program = TUKA_DEVSERVER_PROGRAM, plain = "--plain";
        char* argv[] = {program.data(), plain.data(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        // One line per request it serves.
        posix_spawn_file_actions_addopen(&fa, 2, (home_ / "server-requests.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawn(&server_, argv[0], &fa, nullptr, argv, environ) != 0) server_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        std::string line;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        const int port = std::atoi(line.c_str());
        return port > 0 ? port : 9;
    }

    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path home_;
    pid_t pid_ = -1, xvfb_ = -1, server_ = -1;
};

}  // namespace tuka::bench

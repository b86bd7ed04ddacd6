// The client program `tuka` on the settings and sandboxes a newcomer gets wrong: each says so
// in a line on the terminal and ends with its own exit status, or runs and says what it lacks.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DevServer.h"
#include "app/TKClientProgram.h"
#include "platform/foundation/File.h"
#include "platform/foundation/SandboxLock.h"
#include "support/MountNamespace.h"
#include "support/PlatformTest.h"

namespace {

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class TukaStart : public tuka::test::PlatformTest {
protected:
    static std::string program() {
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tuka").string();
    }
    // A started `tuka`: its pid and the read end of its stderr.
    struct Run {
        pid_t pid = -1;
        int errors = -1;
    };
    // Starts `tuka args` without a display, with env added to this process's environment;
    // inChild runs in the child first (false: the child ends with 77).
    static Run start(const std::vector<std::string>& env, const std::vector<std::string>& args,
                     const std::function<bool()>& inChild = {}, const std::string& path = program()) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return {};
        std::vector<char*> argv{const_cast<char*>("tuka")};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            dup2(fds[1], STDERR_FILENO);
            if (inChild && !inChild()) _exit(77);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        return {pid, fds[0]};
    }
    // Reads the run's stderr until it holds `until` (or the end); false after the deadline.
    static bool read(const Run& run, std::string& out, const std::string& until = {}, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (until.empty() || out.find(until) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{run.errors, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = ::read(run.errors, buffer, sizeof buffer);
            if (n <= 0) return until.empty();
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Reads the rest of stderr and waits for the exit status (-1: no normal exit).
    static int finish(const Run& run, std::string& out) {
        read(run, out);
        close(run.errors);
        int status = 0;
        if (waitpid(run.pid, &status, 0) != run.pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    std::vector<std::string> serverEnvironment() const {
        const std::string base = server.apiBase().substr(0, server.apiBase().rfind("/api/v2"));
        return {"TUKA_API_BASE=" + server.apiBase(), "TUKA_PAY_BASE=" + server.payBase(),
                "TUKA_NAVTIME_BASE=" + base + "/navtime", "TUKA_LOCATION_URL=" + base + "/loc",
                "TUKA_GEOCODER_URL=" + base + "/geocoder"};
    }

    tuka::dev::DevServer server;
};

TEST_F(TukaStart, AddressSettingThatIsNoHttpAddressEndsAtStart) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    const struct {
        const char* setting;
        const char* line;
    } cases[] = {
        {"TUKA_API_BASE=not a url", "tuka: TUKA_API_BASE is not an http(s) address: \"not a url\"\n"},
        {"TUKA_API_BASE=ftp://127.0.0.1/api/v2", "tuka: TUKA_API_BASE is not an http(s) address: \"ftp://127.0.0.1/api/v2\"\n"},
        {"TUKA_API_BASE=127.0.0.1:8080/api/v2", "tuka: TUKA_API_BASE is not an http(s) address: \"127.0.0.1:8080/api/v2\"\n"},
        {"TUKA_PAY_BASE=http:///pay", "tuka: TUKA_PAY_BASE is not an http(s) address: \"http:///pay\"\n"},
        {"TUKA_GEOCODER_URL=https://", "tuka: TUKA_GEOCODER_URL is not an http(s) address: \"https://\"\n"},
    };
    for (const auto& c : cases) {
        std::string errors;
        const Run run = start({c.setting, "TUKA_HOME=" + root() + "/home"}, {});
        EXPECT_EQ(finish(run, errors), 2) << c.setting;
        EXPECT_EQ(errors, c.line);
    }
    // Nothing was started: no sandbox made.
    EXPECT_FALSE(plat::file::exists(root() + "/home"));
}

// `--help` prints the usage on stdout and ends well; a wrong use names what it refuses and
// prints the same usage on stderr.
TEST_F(TukaStart, HelpPrintsTheUsageAndAWrongOptionEndsWithIt) {
    const auto stdoutToo = [] { return ::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0; };
    const std::string usage = "usage: tuka [--screens DIR]\n";
    const struct {
        std::vector<std::string> args;
        bool stdoutToo;
        int status;
        std::string said;  // before the usage; "-": no usage either
    } cases[] = {
        {{"--help"}, true, 0, ""},
        {{"--help"}, false, 0, "-"},  // nothing on stderr
        {{"-h"}, true, 0, ""},
        {{"--helpme"}, false, 2, "tuka: unknown option \"--helpme\"\n"},
        {{"--bogus", "x"}, false, 2, "tuka: unknown option \"--bogus\"\n"},
        {{"screens"}, false, 2, "tuka: unexpected argument \"screens\"\n"},
        {{"--screens"}, false, 2, "tuka: --screens needs a folder\n"},
        {{"--screens", ""}, false, 2, "tuka: --screens needs a folder\n"},
        {{"--screens", "d", "e"}, false, 2, "tuka: unexpected argument \"e\"\n"},
        {{"--help", "x"}, false, 2, "tuka: unexpected argument \"x\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.stdoutToo ? " (stdout too)" : ""));
        std::string out;
        const Run run = start({"TUKA_HOME=" + root() + "/home"}, c.args, c.stdoutToo ? stdoutToo : std::function<bool()>{});
        EXPECT_EQ(finish(run, out), c.status) << out;
        if (c.said == "-")
            EXPECT_EQ(out, "");
        else
            EXPECT_EQ(out.rfind(c.said + usage, 0), 0u) << out;
    }
    EXPECT_FALSE(plat::file::exists(root() + "/home"));
}

// A second client on a sandbox in use ends with the holder's pid; once the holder is gone
// (killed, its lock file left behind) the sandbox is free again.
TEST_F(TukaStart, SandboxInUseEndsWithTheHoldersPid) {
    const std::string home = root() + "/home";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        auto lock = plat::SandboxLock::take(home);
        const char held = lock.state() == plat::SandboxLock::State::Held ? 'h' : 'x';
        if (write(ready[1], &held, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    close(ready[0]);
    ASSERT_EQ(held, 'h');

    ASSERT_GT(server.start(0), 0);
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + home);
    std::string errors;
    EXPECT_EQ(finish(start(env, {"--screens", root() + "/screens"}), errors), 3);
    EXPECT_EQ(errors, "tuka: the sandbox " + home + " is in use by process " + std::to_string(holder) +
                          "; end that one first, or set TUKA_HOME to another folder\n");

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    errors.clear();
    EXPECT_EQ(finish(start(env, {"--screens", root() + "/screens"}), errors), 0) << errors;
    EXPECT_EQ(count(errors, "in use"), 0u) << errors;
}

// A home that cannot be written: the client runs, says so at start and at the end, and ends with 1.
TEST_F(TukaStart, SandboxThatCannotBeWrittenIsSaidAtStartAndEnd) {
    ASSERT_GT(server.start(0), 0);
    ASSERT_TRUE(plat::file::writeAtomic(root() + "/a-file", std::string_view("x")));
    for (const auto& [home, why] : {std::pair<std::string, std::string>{root() + "/a-file", "not a folder"},
                                    {"/proc/self/tuka-home", "cannot make the folder /proc/self/tuka-home: No such file or directory"}}) {
        auto env = serverEnvironment();
        env.push_back("TUKA_HOME=" + home);
        std::string errors;
        EXPECT_EQ(finish(start(env, {"--screens", root() + "/screens"}), errors), 1) << home;
        EXPECT_EQ(count(errors, "tuka: the sandbox " + home + " cannot be written (" + why +
                                    "): nothing will be saved; set TUKA_HOME to a folder you can write\n"),
                  1u)
            << errors;
        // The leak checker of sanitizer builds reports its suppressions after the program's last line.
        const std::string own =
            errors.substr(0, errors.find("-----------------------------------------------------\nSuppressions used:"));
        EXPECT_TRUE(own.ends_with("tuka: nothing was saved: the sandbox " + home + " cannot be written (" + why + ")\n"))
            << errors;
        // The screens are still drawn.
        EXPECT_TRUE(plat::file::exists(root() + "/screens/tuka-home.png"));
    }
}

// A sandbox below a read-only folder: the line names the folder that could not be made and the
// error that happened there. The folder is a read-only file system mounted in the child's own
// namespaces (the test is skipped where the system allows none).
TEST_F(TukaStart, SandboxBelowAReadOnlyFolderSaysTheFolderAndItsError) {
    ASSERT_GT(server.start(0), 0);
    const std::string readOnly = root() + "/read-only";
    ASSERT_TRUE(plat::file::makeDirectories(readOnly));
    const std::string home = readOnly + "/home";
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + home);
    std::string errors;
    const int status = finish(start(env, {"--screens", root() + "/screens"},
                                    [&readOnly] { return tuka::test::mountReadOnly(readOnly); }),
                              errors);
    if (status == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(status, 1) << errors;
    EXPECT_EQ(count(errors, "tuka: the sandbox " + home + " cannot be written (cannot make the folder " + home +
                                ": Read-only file system): nothing will be saved"),
              1u)
        << errors;
}

// Under a file-size limit a write past it fails and is said like a full disk; the signal that
// would end the client without a word is ignored.
TEST_F(TukaStart, FileSizeLimitIsSaidNotDiedOf) {
    ASSERT_GT(server.start(0), 0);
    // The day's log has already grown past the limit: its next line is past it.
    const std::time_t now = std::time(nullptr);
    char day[32];
    std::strftime(day, sizeof day, "Log_%Y%m%d.txt", std::localtime(&now));
    ASSERT_TRUE(plat::file::writeAtomic(root() + "/home/Library/Caches/OVLogger/" + day, std::string(8192, 'x')));
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + root() + "/home");
    std::string errors;
    const int status = finish(start(env, {"--screens", root() + "/screens"}, [] {
                                  const rlimit limit{4096, 4096};
                                  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
                              }),
                              errors);
    EXPECT_NE(status, -1) << "ended by a signal: " << errors;
    EXPECT_NE(errors.find("could not be saved (File too large)"), std::string::npos) << errors;
}

// A folder where the lock file belongs is named, set aside and replaced; the client runs.
TEST_F(TukaStart, DamagedLockFileIsNamedAndReplaced) {
    ASSERT_GT(server.start(0), 0);
    const std::string home = root() + "/home";
    ASSERT_TRUE(plat::file::makeDirectories(home + "/tuka.lock"));
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + home);
    std::string errors;
    EXPECT_EQ(finish(start(env, {"--screens", root() + "/screens"}), errors), 0) << errors;
    EXPECT_EQ(count(errors, "tuka: " + home + "/tuka.lock is a folder; it is kept as tuka.lock.damaged and a new one is made\n"),
              1u)
        << errors;
    EXPECT_EQ(count(errors, "cannot be written"), 0u) << errors;
    EXPECT_TRUE(plat::file::isRegular(home + "/tuka.lock"));
}

// Without a display the client says it runs headless and how to stop it; a server that is not
// there is said once on the terminal, however often the client retries.
TEST_F(TukaStart, HeadlessWithoutAServerSaysSoOnce) {
    ASSERT_GT(server.start(0), 0);
    auto env = serverEnvironment();
    server.stop();  // its port is free: nothing answers
    env.push_back("TUKA_HOME=" + root() + "/home");
    env.push_back("TUKA_REQUEST_TIMEOUT=2");
    const Run run = start(env, {});
    ASSERT_GT(run.pid, 0);
    std::string errors;
    const bool said = read(run, errors, "cannot be reached");
    // Let a few retries go by, then close it as a person would.
    read(run, errors, "never said", 3);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(finish(run, errors), 0);
    ASSERT_TRUE(said) << errors;
    EXPECT_EQ(count(errors, "tuka: running headless, without a window (DISPLAY is not set); Ctrl+C or `kill " +
                                std::to_string(run.pid) + "` stops it\n"),
              1u)
        << errors;
    const std::string host = server.apiBase().substr(0, server.apiBase().rfind("/api/v2"));
    EXPECT_EQ(count(errors, "tuka: The server at " + host + " cannot be reached; retrying quietly.\n"), 1u) << errors;
    EXPECT_EQ(count(errors, "cannot be reached"), 1u) << errors;
    EXPECT_EQ(count(errors, "tuka-page"), 0u) << errors;  // beside it in the build folder
}

// An installed client (its program anywhere but the build folder itself, a prefix inside the
// build folder too) takes its page program only from beside itself: without one there it says
// so and starts no other; one refused for its mode is named with why and the fix; a link there
// is followed, and the program it leads to is named.
TEST_F(TukaStart, AnInstalledClientTakesItsPageProgramOnlyFromBesideItself) {
    ASSERT_GT(server.start(0), 0);
    const std::string built = (std::filesystem::path(program()).parent_path() / "tuka-page").string();
    // One prefix of the test's own, one below the build folder (as `--prefix build/default/stage`).
    char staged[PATH_MAX];
    std::snprintf(staged, sizeof staged, "%s/stage-XXXXXX", plat::file::parent(program()).c_str());
    ASSERT_NE(::mkdtemp(staged), nullptr);
    struct Removed {
        std::string root;
        ~Removed() {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    } removed{staged};
    for (const std::string& prefix : {root() + "/prefix", std::string(staged)}) {
        const std::string bin = prefix + "/bin", installed = bin + "/tuka";
        ASSERT_TRUE(plat::file::makeDirectories(bin));
        for (const std::string& dir : {prefix, bin}) ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(root().c_str(), 0755), 0);
        std::filesystem::copy_file(program(), installed);
        ASSERT_EQ(::chmod(installed.c_str(), 0755), 0);
        const std::string beside = bin + "/tuka-page";
        const struct {
            const char* what;
            mode_t mode;  // of the program beside; 0: none there
            bool link;    // a link to the build's own instead
            std::string line;
        } cases[] = {
            {"none beside it", 0, false,
             "tuka: the page program tuka-page is not beside " + bin +
                 ", so web pages will not open; install it with the client (`cmake --install <build folder> --prefix "
                 "<prefix>`)\n"},
            {"one its group could change", 0775, false,
             "tuka: the page program tuka-page beside " + bin + " is not run, so web pages will not open: " + beside +
                 " can be written by others than its owner: `chmod go-w " + beside + "`\n"},
            {"a link to the build's", 0, true,
             "tuka: the page program tuka-page beside " + bin + " is a link: web pages are opened by " + built + "\n"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + prefix);
            if (c.mode) {
                std::filesystem::copy_file(built, beside);
                ASSERT_EQ(::chmod(beside.c_str(), c.mode), 0);
            }
            if (c.link) std::filesystem::create_symlink(built, beside);
            auto env = serverEnvironment();
            env.push_back("TUKA_HOME=" + root() + "/home");
            const Run run = start(env, {}, {}, installed);
            ASSERT_GT(run.pid, 0);
            std::string errors;
            const bool said = read(run, errors, c.line);
            kill(run.pid, SIGTERM);
            finish(run, errors);
            EXPECT_TRUE(said) << errors;
            EXPECT_EQ(count(errors, c.line), 1u) << errors;
            EXPECT_EQ(count(errors, "the page program"), 1u) << errors;
            std::filesystem::remove(beside);
        }
    }
}

// A client without its page program says so at start: in a build folder with the command that
// builds it there, elsewhere with the one that installs it; one whose program is refused says
// why and the fix; one that has it says nothing.
TEST_F(TukaStart, AMissingPageProgramIsSaidWithTheCommandThatMakesIt) {
    const std::string build = root() + "/build", installed = root() + "/prefix/bin";
    ASSERT_TRUE(plat::file::makeDirectories(build));
    ASSERT_TRUE(plat::file::makeDirectories(installed));
    ASSERT_TRUE(plat::file::writeAtomic(build + "/CMakeCache.txt", std::string_view("# a build folder\n")));
    const std::string lead = "the page program tuka-page is not beside ";
    EXPECT_EQ(TKClientProgram::pageProgramLine("", build),
              lead + build + ", so web pages will not open; build it with `cmake --build " + build +
                  " --target tuka-page` (or `make build`)");
    EXPECT_EQ(TKClientProgram::pageProgramLine("", installed),
              lead + installed +
                  ", so web pages will not open; install it with the client (`cmake --install <build folder> "
                  "--prefix <prefix>`)");
    EXPECT_EQ(TKClientProgram::pageProgramLine(build + "/tuka-page", build), "");
    EXPECT_EQ(TKClientProgram::pageProgramLine(build + "/tuka-page", installed),
              "the page program tuka-page beside " + installed + " is a link: web pages are opened by " + build +
                  "/tuka-page");
    // One refused is named with why and the fix, not said to be missing.
    const std::string refusal = installed + "/tuka-page can be written by others than its owner: `chmod go-w " +
                                installed + "/tuka-page`";
    EXPECT_EQ(TKClientProgram::pageProgramLine("", installed, refusal),
              "the page program tuka-page beside " + installed + " is not run, so web pages will not open: " + refusal);
}

// Artwork that is not found is said with what shows instead and the command that makes it.
TEST_F(TukaStart, MissingArtworkIsSaidWithTheCommandThatMakesIt) {
    const std::string build = root() + "/build", installed = root() + "/prefix/bin";
    ASSERT_TRUE(plat::file::makeDirectories(build + "/artwork"));
    ASSERT_TRUE(plat::file::makeDirectories(installed));
    ASSERT_TRUE(plat::file::writeAtomic(build + "/CMakeCache.txt", std::string_view("# a build folder\n")));
    const std::string lead = "pictures show as grey placeholders and sounds are silent: ";
    EXPECT_EQ(TKClientProgram::artworkLine(build + "/artwork", build), "");
    EXPECT_EQ(TKClientProgram::artworkLine("", build),
              lead + "no artwork folder is beside " + build + " or above it; build it with `cmake --build " + build +
                  " --target artwork`");
    EXPECT_EQ(TKClientProgram::artworkLine("", installed),
              lead + "no artwork folder is beside " + installed +
                  " or above it; install it with the client (`cmake --install <build folder> --prefix <prefix>`) or "
                  "point TUKA_ARTWORK at a build's artwork folder");
    EXPECT_EQ(TKClientProgram::artworkLine(root() + "/none", installed, root() + "/none"),
              lead + "TUKA_ARTWORK names " + root() + "/none, which is no folder; point it at a build's artwork "
                     "folder or unset it");
}

// Settings that do not read are said at start, each with its name and the form it takes; the
// client goes on with what it uses instead.
TEST_F(TukaStart, SettingsThatDoNotReadAreSaidAtStart) {
    ASSERT_GT(server.start(0), 0);
    auto env = serverEnvironment();
    for (const char* setting : {"TUKA_REQUEST_TIMEOUT=abc", "TUKA_MAX_REPLY_BYTES=4 MB", "TUKA_HEADLESS=yes",
                                "TUKA_AUDIO=off", "TUKA_TOKEN_HOSTS=pages.example.com,http://x/",
                                "TUKA_WINDOW_SCALE=3", "TUKA_POSITION=abc", "TUKA_SMS_ANSWER=maybe",
                                "TUKA_SDK_ANSWERS=chatapp.pay"})
        env.push_back(setting);
    env.push_back("TUKA_HOME=" + root() + "/home");
    const Run run = start(env, {});
    ASSERT_GT(run.pid, 0);
    std::string errors;
    const bool started = read(run, errors, "running headless");
    kill(run.pid, SIGTERM);
    EXPECT_EQ(finish(run, errors), 0);
    ASSERT_TRUE(started) << errors;
    for (const char* line : {
             "tuka: warning: TUKA_REQUEST_TIMEOUT must be seconds above 0, at most 3600, not \"abc\"; using 30\n",
             "tuka: warning: TUKA_MAX_REPLY_BYTES must be bytes above 0, with or without a unit (4194304, 4 MiB, "
             "512 KiB), not \"4 MB\"; using 4 MiB\n",
             "tuka: warning: TUKA_HEADLESS must be 1 (no window) or 0, not \"yes\"; using the window where a display "
             "exists\n",
             "tuka: warning: TUKA_AUDIO must be 0 (silent) or 1, not \"off\"; using the sound device where one exists\n",
             "tuka: warning: TUKA_TOKEN_HOSTS must list host names (letters, digits, '-' and '.'), not \"http://x/\"; "
             "that item is left out\n",
             "tuka: warning: TUKA_WINDOW_SCALE must be 1 or 2, not \"3\"; using the scale that fits the display\n",
             "tuka: warning: TUKA_POSITION must be \"lat,lng\" in degrees, not \"abc\"; using 39.9087,116.3975\n",
             "tuka: warning: TUKA_SMS_ANSWER must be sent, cancelled, failed or none, not \"maybe\"; using sent\n",
             "tuka: warning: TUKA_SDK_ANSWERS must be \"kind=answer[,answer...][;kind=...]\" (\"chatapp.pay\" has no "
             "'='), not \"chatapp.pay\"; using no answers: a person answers\n",
         })
        EXPECT_EQ(count(errors, line), 1u) << line << errors;
    // One form for every setting: no other line names one.
    EXPECT_EQ(count(errors, "warning"), 9u) << errors;
    EXPECT_EQ(count(errors, "TUKA_"), 9u) << errors;
}

// A base whose path the server does not know answers every operation 404: said once on the
// terminal with the setting to fix, however many requests fail; the client runs on.
TEST_F(TukaStart, AnApiBaseWithoutTheOperationsIsSaidOnce) {
    std::vector<std::string> lines;
    std::mutex mutex;
    server.setRequestLine([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    ASSERT_GT(server.start(0), 0);
    auto env = serverEnvironment();
    const std::string wrong = server.apiBase().substr(0, server.apiBase().rfind("/api/v2")) + "/wrong/v2";
    env.push_back("TUKA_API_BASE=" + wrong);
    env.push_back("TUKA_HOME=" + root() + "/home");
    const Run run = start(env, {});
    ASSERT_GT(run.pid, 0);
    std::string errors;
    // Not "404" alone: the start-up line names the process, whose id may hold it.
    const bool said = read(run, errors, "(404 ");
    // Let the launch's other requests and a retry or two fail alike, then close it.
    read(run, errors, "never said", 3);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(finish(run, errors), 0);
    ASSERT_TRUE(said) << errors;
    EXPECT_EQ(count(errors, "tuka: The server at " + wrong + " has no "), 1u) << errors;
    EXPECT_EQ(count(errors, " (404 Not Found): check TUKA_API_BASE.\n"), 1u) << errors;
    EXPECT_EQ(count(errors, "(404 "), 1u) << errors;
    // The dev server said each of them.
    server.stop();
    std::lock_guard lock(mutex);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(" /wrong/v2/p_"), std::string::npos) << lines.front();
    EXPECT_TRUE(lines.front().ends_with(" 404 (no such path)")) << lines.front();
}

// A closing signal that comes before the client's first instruction (here: pending at its
// start) ends it as closing it does, with its own end and status, never by the signal's default.
TEST_F(TukaStart, AClosingSignalFromTheFirstMomentEndsThroughTheClientsOwnEnd) {
    ASSERT_GT(server.start(0), 0);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        auto env = serverEnvironment();
        env.push_back("TUKA_HOME=" + root() + "/home");
        std::string errors;
        const Run run = start(env, {}, [signal] {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, signal);
            return sigprocmask(SIG_BLOCK, &set, nullptr) == 0 && kill(getpid(), signal) == 0;
        });
        EXPECT_EQ(finish(run, errors), 0) << errors;
    }
}

// A second closing signal while the orderly end is under way ends the client at once, with the
// status the signal's default gives (the client is stopped while both arrive, so the second is
// there before the orderly end could finish).
TEST_F(TukaStart, ASecondClosingSignalEndsTheClientAtOnce) {
    ASSERT_GT(server.start(0), 0);
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + root() + "/home");
    const Run run = start(env, {});
    ASSERT_GT(run.pid, 0);
    std::string errors;
    ASSERT_TRUE(read(run, errors, "stops it\n")) << errors;
    kill(run.pid, SIGSTOP);
    kill(run.pid, SIGINT);
    kill(run.pid, SIGTERM);
    kill(run.pid, SIGCONT);
    // The lower-numbered one is taken first.
    EXPECT_EQ(finish(run, errors), 128 + SIGTERM) << errors;
    EXPECT_EQ(count(errors, "tuka: asked again to close: ending at once, without waiting for the saves\n"), 1u) << errors;
}

// Nothing the client starts outlives it: once a client closed with SIGTERM has ended, no
// process it started, or that one started, is left. (The run is watched by a process of its
// own that takes in the orphans of the client's line and waits for each.)
TEST_F(TukaStart, NoProcessOutlivesTheClient) {
    ASSERT_GT(server.start(0), 0);
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + root() + "/home");
    int pids[2];
    ASSERT_EQ(pipe2(pids, O_CLOEXEC), 0);
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    const std::string path = program();
    const pid_t watcher = fork();
    if (watcher == 0) {
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) _exit(77);
        const pid_t client = fork();
        if (client == 0) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            dup2(errors[1], STDERR_FILENO);
            char* argv[] = {const_cast<char*>("tuka"), nullptr};
            execv(path.c_str(), argv);
            _exit(127);
        }
        [[maybe_unused]] auto sent = ::write(pids[1], &client, sizeof client);
        int status = 0;
        if (waitpid(client, &status, 0) != client) _exit(78);
        // What is left are the client's descendants, now this process's children. One that
        // is only ending goes in a moment; one that stays holds the watcher until the test's
        // time-out, and is then named by it.
        int left = 0;
        for (pid_t orphan; (orphan = waitpid(-1, &status, 0)) > 0;) ++left;
        _exit(left);
    }
    ::close(pids[1]);
    ::close(errors[1]);
    pid_t client = -1;
    ASSERT_EQ(::read(pids[0], &client, sizeof client), static_cast<ssize_t>(sizeof client));
    ::close(pids[0]);
    const Run run{client, errors[0]};
    std::string said;
    ASSERT_TRUE(read(run, said, "stops it\n")) << said;
    kill(client, SIGTERM);
    read(run, said);
    ::close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "processes of the client's outlived it:\n" << said;
}

// Acts as `nobody` (false when this process may not).
bool asNobody() {
    return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0;
}

bool own(const std::string& path, uid_t uid, mode_t mode) {
    return ::chown(path.c_str(), uid, uid) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// A folder of root's that `nobody` may enter, made for one test and removed with it: in the
// test's root when the way there is open to others, else in the first open one of the system's
// temporary folders (a TMPDIR made by `mktemp -d` is root's and closed to them). Empty when
// there is none.
struct FolderNobodyReaches {
    explicit FolderNobodyReaches(const std::string& root) {
        for (const std::string& base : {root, std::string("/tmp"), std::string("/var/tmp"), std::string("/dev/shm")}) {
            std::string made = base + "/as-nobody-XXXXXX";
            if (!::mkdtemp(made.data()) || !own(made, 0, 0755)) continue;
            const bool reached = tuka::test::exitCodeOfChild([&] {
                return asNobody() && ::access(made.c_str(), R_OK | X_OK) == 0 ? 0 : 1;
            }) == 0;
            if (reached) {
                path = made;
                return;
            }
            ::rmdir(made.c_str());
        }
    }
    ~FolderNobodyReaches() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// What a run as root leaves in a user's sandbox or above it is mended with the one command a
// line gives, whatever store meets it first, and that command never reaches above the sandbox
// (or above the user's home for the default one): `chown -R` on the sandbox when more than one
// of its files is root's or the sandbox itself is, on the folder of the home above it that is
// root's otherwise; where the folder holding the sandbox is root's too, the line says so and
// leaves it. Run as printed, it mends: the next start says nothing. A folder that is there is
// never said to be missing, and a store the client could not read ends it with 1. The client
// runs as `nobody`; the test depends on no owner of TMPDIR.
TEST_F(TukaStart, WhatARunAsRootLeftIsMendedByOneCommand) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_GT(server.start(0), 0);
    const FolderNobodyReaches base(root());
    if (base.path.empty()) GTEST_SKIP() << "no folder here that nobody may enter";
    for (const char* folder : {"/screens", "/tmp", "/user"}) {
        ASSERT_TRUE(plat::file::makeDirectories(base.path + folder));
        ASSERT_TRUE(own(base.path + folder, 65534, 0700));
    }
    auto env = serverEnvironment();
    env.push_back("TMPDIR=" + base.path + "/tmp");
    // A sandbox (TUKA_HOME), or the default one below HOME.
    const auto startClient = [&](const std::string& home, bool asRoot = false) {
        auto runEnv = env;
        if (!home.empty()) {
            runEnv.push_back("TUKA_HOME=" + home);
            const std::string screens = asRoot ? root() + "/screens" : base.path + "/screens";
            return start(runEnv, {"--screens", screens}, [asRoot] { return asRoot || asNobody(); });
        }
        // The default sandbox: a run with --screens takes a throwaway one; this one is ended.
        runEnv.push_back("HOME=" + base.path + "/user");
        const Run run = start(runEnv, {}, [] {
            return unsetenv("XDG_DATA_HOME") == 0 && unsetenv("TUKA_HOME") == 0 && asNobody();
        });
        std::string said;
        read(run, said, "stops it\n");
        kill(run.pid, SIGTERM);
        return run;
    };
    const std::string user = base.path + "/user";
    const struct {
        const char* what;
        std::string home;              // empty: the default one of `user`
        std::function<bool()> layout;  // as root
        bool rootRun;                  // then a run as root makes the sandbox
        std::string command;           // the one fix; empty: none that names a folder
        bool holderAnothers;           // the line says the folder holding the sandbox is not nobody's
    } cases[] = {
        {"inside the sandbox: its Library (with the defaults) and its Documents are root's", base.path + "/a",
         [&] {
             const std::string home = base.path + "/a";
             return plat::file::writeAtomic(home + "/Library/Preferences/x.plist", std::string_view("x")) &&
                    plat::file::makeDirectories(home + "/Library/Caches/Logs") &&
                    plat::file::makeDirectories(home + "/Documents") && own(home, 65534, 0700);
         },
         false, "chown -R nobody " + base.path + "/a", false},
        {"a sandbox a run as root made, in a folder of root's", base.path + "/b/home",
         [&] { return plat::file::makeDirectories(base.path + "/b") && own(base.path + "/b", 0, 0755); }, true,
         "chown -R nobody " + base.path + "/b/home", true},
        {"a sandbox a run as root made, in a folder of nobody's", user + "/c/home",
         [&] { return plat::file::makeDirectories(user + "/c") && own(user + "/c", 65534, 0700); }, true,
         "chown -R nobody " + user + "/c/home", false},
        {"above the default sandbox: the user's ~/.local, made by root, that the user cannot enter", "",
         [&] { return plat::file::makeDirectories(user + "/.local/share") && own(user + "/.local", 0, 0700); }, false,
         "chown -R nobody " + user + "/.local", false},
        {"a sandbox yet to be made in a folder of root's", base.path + "/e/home",
         [&] { return plat::file::makeDirectories(base.path + "/e") && own(base.path + "/e", 0, 0755); }, false, "",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.layout());
        if (c.rootRun) {
            // The run as root that leaves its sandbox behind.
            std::string errors;
            ASSERT_EQ(finish(startClient(c.home, true), errors), 0) << errors;
        }
        std::string errors;
        const int status = finish(startClient(c.home), errors);
        ASSERT_NE(status, 77) << "could not act as nobody";
        EXPECT_EQ(status, 1) << errors;
        EXPECT_EQ(count(errors, "cannot make"), 0u) << errors;
        EXPECT_EQ(count(errors, "chmod"), 0u) << errors;
        EXPECT_EQ(count(errors, "sudo"), 0u) << errors;
        EXPECT_EQ(count(errors, "is not nobody's either"), c.holderAnothers ? count(errors, "chown") : 0u) << errors;
        if (c.command.empty()) {
            EXPECT_EQ(count(errors, "chown"), 0u) << errors;
            EXPECT_GT(count(errors, "give the client a sandbox nobody may write (TUKA_HOME)"), 0u) << errors;
            continue;
        }
        // Every line gives the one command, whatever store met it.
        const std::string printed = "(as root: " + c.command + ")";
        EXPECT_GT(count(errors, printed), 0u) << errors;
        EXPECT_EQ(count(errors, "chown"), count(errors, printed)) << errors;
        // Run as printed, it mends.
        ASSERT_EQ(std::system(c.command.c_str()), 0) << c.command;
        errors.clear();
        const int again = finish(startClient(c.home), errors);
        if (!c.home.empty()) {
            EXPECT_EQ(again, 0) << errors;
        }
        EXPECT_EQ(count(errors, "chown"), 0u) << errors;
        EXPECT_EQ(count(errors, "cannot"), 0u) << errors;
    }
}

}  // namespace

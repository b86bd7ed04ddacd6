// A checked program starts as a shell would start it, and a refusal names the file, the user
// and the one command that lets that user run it.
#include "platform/ui/CheckedProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string readAll(int fd) {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

// The value of a "Name:\t..." line of /proc/<pid>/status text.
std::string field(const std::string& status, const std::string& name) {
    const auto at = status.find(name + ":");
    if (at == std::string::npos) return "?";
    const auto start = status.find_first_not_of(" \t", at + name.size() + 1);
    return status.substr(start, status.find('\n', start) - start);
}

}  // namespace

// What this process blocks or ignores (the client blocks its closing signals on every thread)
// does not reach the child.
TEST(CheckedProgramTest, TheChildStartsWithNoSignalBlockedOrIgnored) {
    auto shell = plat::CheckedProgram::open("/bin/sh");
    ASSERT_TRUE(shell);
    sigset_t closing, before;
    sigemptyset(&closing);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&closing, s);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &closing, &before), 0);
    struct sigaction ignore {}, pipeBefore {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &pipeBefore), 0);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t child = -1;
    // The shell reads its own status without starting another program.
    const int rc = shell->spawn(&child, &actions,
                                {"sh", "-c", "while read -r l; do case $l in Sig*) echo \"$l\";; esac; done </proc/$$/status"},
                                {"PATH=/usr/bin:/bin"});
    posix_spawn_file_actions_destroy(&actions);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGPIPE, &pipeBefore, nullptr);
    ::close(fds[1]);
    ASSERT_EQ(rc, 0);
    const std::string status = readAll(fds[0]);
    ::close(fds[0]);
    int exit = 0;
    ASSERT_EQ(waitpid(child, &exit, 0), child);
    // The C library's own real-time signals (32 and up) are its business.
    const auto standard = [&status](const std::string& name) {
        return std::stoull(field(status, name), nullptr, 16) & 0x7fffffffULL;
    };
    EXPECT_EQ(standard("SigBlk"), 0u) << status;
    EXPECT_EQ(standard("SigIgn"), 0u) << status;
}

// Root's program that the user may not run (the owner's bit alone, or the group's of a group
// the user is not in) is refused by the check, not at the start: the refusal names the file,
// the user, and the command root runs to give everyone the bit. Checked as `nobody`.
TEST(CheckedProgramTest, RootsProgramThatAnotherUserMayNotRunIsSaidWithTheFix) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    char made[] = "/tmp/checked-program-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::filesystem::path dir = made;
    ASSERT_EQ(::chmod(made, 0755), 0);
    const std::string program = (dir / "tuka-page").string();
    std::filesystem::copy_file("/bin/true", program);
    const struct {
        mode_t mode;
        bool runs;
    } cases[] = {{0700, false}, {0750, false}, {0710, false}, {0755, true}, {0701, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(program.c_str(), c.mode), 0);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const pid_t child = fork();
        if (child == 0) {
            // nobody, in no group of root's file.
            if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                _exit(77);
            std::string refusal;
            const auto opened = plat::CheckedProgram::open(program, &refusal);
            pid_t started = -1;
            int status = 0;
            const bool ran = opened && opened->spawn(&started, nullptr, {"tuka-page"}, {}) == 0 &&
                             waitpid(started, &status, 0) == started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            const std::string line = (ran ? "ran\n" : "refused\n") + refusal;
            [[maybe_unused]] const auto written = ::write(fds[1], line.data(), line.size());
            _exit(0);
        }
        ::close(fds[1]);
        const std::string said = readAll(fds[0]);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not act as nobody";
        if (c.runs) {
            EXPECT_EQ(said, "ran\n");
        } else {
            EXPECT_EQ(said, "refused\n" + program + " cannot be run by nobody (uid 65534): as root: `chmod a+x " + program + "`");
        }
    }
    std::filesystem::remove_all(dir);
}

// One process per sandbox: a second taker learns the holder's pid, a dead holder's lock is
// taken over, and a root that cannot be written says why.
#include "platform/foundation/SandboxLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/File.h"
#include "support/MountNamespace.h"
#include "support/PlatformTest.h"

namespace {

using plat::SandboxLock;
namespace file = plat::file;

class SandboxLockTest : public tuka::test::PlatformTest {
protected:
    // A child process that holds the sandbox until it is killed; its pid once it holds it.
    pid_t holdInChild(const std::string& root) {
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            auto lock = SandboxLock::take(root);
            const char state = lock.state() == SandboxLock::State::Held ? 'h' : 'x';
            if (write(ready[1], &state, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char state = 0;
        const bool held = read(ready[0], &state, 1) == 1 && state == 'h';
        close(ready[0]);
        if (!held && pid > 0) stop(pid);
        return held ? pid : -1;
    }
    static void stop(pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

TEST_F(SandboxLockTest, SecondTakerLearnsTheHolderAndTakesOverOnceItIsGone) {
    const std::string sandbox = root() + "/home";
    const pid_t holder = holdInChild(sandbox);
    ASSERT_GT(holder, 0);
    {
        auto second = SandboxLock::take(sandbox);
        EXPECT_EQ(second.state(), SandboxLock::State::InUse);
        EXPECT_EQ(second.holder(), holder);
    }
    // Killed, not closed: the lock file stays with the dead holder's pid in it.
    stop(holder);
    EXPECT_TRUE(file::exists(sandbox + "/" + SandboxLock::kFileName));
    auto lock = SandboxLock::take(sandbox);
    ASSERT_EQ(lock.state(), SandboxLock::State::Held);
    EXPECT_EQ(file::readText(sandbox + "/" + SandboxLock::kFileName), std::to_string(getpid()) + "\n");
    EXPECT_EQ(tuka::test::modeOf(sandbox + "/" + SandboxLock::kFileName), 0600u);

    // Within one process too (the demo and a test sharing a root).
    auto again = SandboxLock::take(sandbox);
    EXPECT_EQ(again.state(), SandboxLock::State::InUse);
    EXPECT_EQ(again.holder(), getpid());
}

TEST_F(SandboxLockTest, ReleasedWhenTheHolderEnds) {
    const std::string sandbox = root() + "/home";
    { auto first = SandboxLock::take(sandbox); ASSERT_EQ(first.state(), SandboxLock::State::Held); }
    EXPECT_EQ(SandboxLock::take(sandbox).state(), SandboxLock::State::Held);
}

// The holder's pid is read from a file any process of the user may write: nonsense is no pid.
TEST_F(SandboxLockTest, DamagedLockFileGivesNoPid) {
    const std::string sandbox = root() + "/home";
    const pid_t holder = holdInChild(sandbox);
    ASSERT_GT(holder, 0);
    for (const char* text : {"", "abc\n", "99999999999999999999999\n", "-5\n"}) {
        // Overwritten in place: the holder's lock is on the file, not on its name.
        const auto path = sandbox + "/" + SandboxLock::kFileName;
        FILE* f = std::fopen(path.c_str(), "r+");
        ASSERT_TRUE(f);
        ASSERT_EQ(ftruncate(fileno(f), 0), 0);
        std::fputs(text, f);
        std::fclose(f);
        auto lock = SandboxLock::take(sandbox);
        EXPECT_EQ(lock.state(), SandboxLock::State::InUse) << text;
        EXPECT_EQ(lock.holder(), 0) << text;
    }
    stop(holder);
}

TEST_F(SandboxLockTest, RootThatCannotBeWrittenSaysWhy) {
    ASSERT_TRUE(file::writeAtomic(root() + "/a-file", std::string_view("x")));
    const struct {
        std::string root;
        std::string why;
    } cases[] = {
        {root() + "/a-file", "not a folder"},
        {root() + "/a-file/home", "cannot make the folder " + root() + "/a-file: Not a directory"},
        {"/proc/self/tuka-home", "cannot make the folder /proc/self/tuka-home: No such file or directory"},
    };
    for (const auto& c : cases) {
        auto lock = SandboxLock::take(c.root);
        EXPECT_EQ(lock.state(), SandboxLock::State::Unwritable) << c.root;
        EXPECT_EQ(lock.error(), c.why) << c.root;
    }
    // A folder without write permission (root may write anyway).
    if (geteuid() != 0) {
        const std::string readOnly = root() + "/read-only";
        ASSERT_TRUE(file::makeDirectories(readOnly));
        ASSERT_EQ(chmod(readOnly.c_str(), 0500), 0);
        auto lock = SandboxLock::take(readOnly);
        EXPECT_EQ(lock.state(), SandboxLock::State::Unwritable);
        EXPECT_EQ(lock.error(), "Permission denied");
        chmod(readOnly.c_str(), 0700);
    }
}

// The lock is the folder's, not the file's: a lock file deleted (or replaced) while a client
// holds the sandbox lets no second client in.
TEST_F(SandboxLockTest, LockFileDeletedWhileHeldStillKeepsASecondClientOut) {
    const std::string sandbox = root() + "/home";
    const std::string path = sandbox + "/" + SandboxLock::kFileName;
    const pid_t holder = holdInChild(sandbox);
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(file::remove(path));
    EXPECT_EQ(SandboxLock::take(sandbox).state(), SandboxLock::State::InUse);
    ASSERT_TRUE(file::writeAtomic(path, std::string_view("1\n")));
    EXPECT_EQ(SandboxLock::take(sandbox).state(), SandboxLock::State::InUse);
    stop(holder);
    EXPECT_EQ(SandboxLock::take(sandbox).state(), SandboxLock::State::Held);
}

// Something in the lock file's place that cannot hold a pid is named, set aside and replaced:
// the sandbox itself is fine.
TEST_F(SandboxLockTest, DamagedLockFileIsNamedSetAsideAndReplaced) {
    const struct {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"a folder", [](const std::string& p) { return file::makeDirectories(p + "/inside"); }, "is a folder"},
        {"a link to /dev/zero", [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; }, "is a link"},
        {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, "is a FIFO"},
        {"unreadable", [](const std::string& p) { return file::writeAtomic(p, std::string_view("1\n")) && chmod(p.c_str(), 0) == 0; },
         "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads and writes whatever the mode says.
        if (std::string_view(c.name) == "unreadable" && geteuid() == 0) continue;
        const std::string sandbox = root() + "/" + c.name;
        const std::string path = sandbox + "/" + SandboxLock::kFileName;
        ASSERT_TRUE(file::makeDirectories(sandbox));
        ASSERT_TRUE(c.make(path));
        auto lock = SandboxLock::take(sandbox);
        ASSERT_EQ(lock.state(), SandboxLock::State::Held) << lock.error();
        EXPECT_EQ(lock.note(), path + " " + c.why + "; it is kept as tuka.lock.damaged and a new one is made");
        EXPECT_TRUE(file::exists(path + ".damaged") || file::isDirectory(path + ".damaged"));
        EXPECT_EQ(file::readText(path), std::to_string(getpid()) + "\n");
        EXPECT_EQ(SandboxLock::take(sandbox).state(), SandboxLock::State::InUse);
    }
}

}  // namespace

// A lock file the system will not let be opened is no damage: it stays as it was, said once
// with the fix, and the sandbox is held all the same (the lock is the folder's).
TEST_F(SandboxLockTest, LockFileTheSystemRefusesStaysAndTheSandboxIsStillHeld) {
    const std::string sandbox = root() + "/home";
    const std::string path = sandbox + "/" + SandboxLock::kFileName;
    for (const int error : {EACCES, EPERM, EIO, ENOENT, ELOOP}) {
        SCOPED_TRACE(std::strerror(error));
        { auto first = SandboxLock::take(sandbox); ASSERT_EQ(first.state(), SandboxLock::State::Held); }
        ASSERT_TRUE(file::writeAtomic(path, std::string_view("4242\n")));
        file::failReads(error, -1, sandbox);
        auto lock = SandboxLock::take(sandbox);
        file::failReads(0);
        EXPECT_EQ(lock.state(), SandboxLock::State::Held) << lock.error();
        EXPECT_EQ(lock.note().find(path + " cannot be opened (" + std::strerror(error) + ")"), 0u) << lock.note();
        EXPECT_EQ(file::readText(path), "4242\n");
        EXPECT_FALSE(file::exists(path + ".damaged"));
    }
}

// Writes go where the lock is: once the held sandbox's path leads to another folder (renamed
// away, a second client's now), this client writes nothing there and says so once, while the
// second client's files and the first's, where they went, stay as they were.
TEST_F(SandboxLockTest, ARenamedSandboxIsNeverWrittenThroughItsOldPath) {
    const std::string sandbox = root() + "/home";
    const std::string moved = root() + "/home-moved";
    auto lock = SandboxLock::take(sandbox);
    ASSERT_EQ(lock.state(), SandboxLock::State::Held);
    ASSERT_TRUE(file::writeAtomic(sandbox + "/Library/owner.txt", std::string_view("first")));
    ASSERT_EQ(::rename(sandbox.c_str(), moved.c_str()), 0);

    // A second client on the same path gets a folder of its own there, and writes its file.
    const pid_t second = fork();
    if (second == 0) {
        auto other = SandboxLock::take(sandbox);
        const bool wrote = other.state() == SandboxLock::State::Held &&
                           file::writeAtomic(sandbox + "/Library/owner.txt", std::string_view("second"));
        _exit(wrote ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    testing::internal::CaptureStderr();
    const bool wrote = file::writeAtomic(sandbox + "/Library/owner.txt", std::string_view("first again"));
    const bool appended = file::append(sandbox + "/Library/log.txt", "line\n");
    const auto opened = file::openStore(sandbox + "/Library/owner.txt", "a store", 64,
                                        [](const plat::Data&) { return std::string(); });
    const bool removed = file::remove(sandbox + "/Library/owner.txt");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(appended);
    EXPECT_EQ(opened, file::StoreState::Unreadable);
    EXPECT_FALSE(removed);
    EXPECT_EQ(said.find("plat: error: the sandbox folder " + sandbox + " is no longer the folder this client locked"), 0u)
        << said;
    EXPECT_EQ(said.find("plat: error", 1), std::string::npos) << said;
    EXPECT_EQ(file::readText(sandbox + "/Library/owner.txt"), "second");
    EXPECT_FALSE(file::exists(sandbox + "/Library/log.txt"));
    EXPECT_EQ(file::readText(moved + "/Library/owner.txt"), "first");
    // Writes elsewhere go on.
    EXPECT_TRUE(file::writeAtomic(root() + "/elsewhere.txt", std::string_view("ok")));
}

// The same when the sandbox's file system is lazily unmounted and another mounted in its place,
// in a child's own mount namespace: the second client's sandbox is a folder of its own on the
// new file system, and the first's file stays where it went.
TEST_F(SandboxLockTest, ARemountedSandboxIsNeverWrittenThroughItsOldPath) {
    const std::string disk = root() + "/disk";
    ASSERT_TRUE(file::makeDirectories(disk));
    enum Outcome { Passed = 0, NoNamespace = 77, NotHeld = 1, NotRemounted = 2, SecondRefused = 3, WroteThrough = 4,
                   SecondsFileTouched = 5, FirstsFileGone = 6 };
    const int outcome = tuka::test::exitCodeOfChild([&]() -> int {
        if (!tuka::test::enterMountNamespace() || ::mount("none", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(NoNamespace);
        const std::string sandbox = disk + "/home";
        const auto lock = SandboxLock::take(sandbox);
        if (lock.state() != SandboxLock::State::Held ||
            !file::writeAtomic(sandbox + "/Library/owner.txt", std::string_view("first")))
            _exit(NotHeld);
        const int before = ::open(sandbox.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (before < 0 || ::umount2(disk.c_str(), MNT_DETACH) != 0 ||
            ::mount("none", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(NotRemounted);
        const pid_t second = fork();
        if (second == 0) {
            const auto other = SandboxLock::take(sandbox);
            const bool wrote = other.state() == SandboxLock::State::Held &&
                               file::writeAtomic(sandbox + "/Library/owner.txt", std::string_view("second"));
            _exit(wrote ? 0 : 1);
        }
        int status = -1;
        if (second < 0 || waitpid(second, &status, 0) != second || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            _exit(SecondRefused);
        if (file::writeAtomic(sandbox + "/Library/owner.txt", std::string_view("first again")) ||
            file::append(sandbox + "/Library/log.txt", "line\n"))
            _exit(WroteThrough);
        if (file::readText(sandbox + "/Library/owner.txt") != "second" || file::exists(sandbox + "/Library/log.txt"))
            _exit(SecondsFileTouched);
        char text[16] = {};
        const int kept = ::openat(before, "Library/owner.txt", O_RDONLY | O_CLOEXEC);
        if (kept < 0 || ::read(kept, text, sizeof text - 1) != 5 || std::string(text) != "first") _exit(FirstsFileGone);
        return Passed;
    });
    if (outcome == NoNamespace) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(outcome, Passed);
}

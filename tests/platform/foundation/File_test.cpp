#include "platform/foundation/File.h"

#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/Sandbox.h"
#include "support/MountNamespace.h"
#include "support/PlatformTest.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/WriteFailures.h"

namespace file = plat::file;
using plat::Sandbox;
using tuka::test::modeOf;

namespace {

class FileTest : public tuka::test::PlatformTest {};

}  // namespace

TEST_F(FileTest, SandboxFoldersAreOwnerOnly) {
    EXPECT_EQ(Sandbox::root(), root());
    for (const auto& [path, rel] : {std::pair{Sandbox::caches(), "Library/Caches"},
                                    {Sandbox::temporary(), "tmp"},
                                    {Sandbox::documents(), "Documents"},
                                    {Sandbox::preferences(), "Library/Preferences"}}) {
        EXPECT_EQ(path, root() + "/" + rel);
        EXPECT_TRUE(file::isDirectory(path));
        EXPECT_EQ(modeOf(path), 0700u) << path;
    }
    EXPECT_EQ(modeOf(root() + "/Library"), 0700u);
}

TEST_F(FileTest, SandboxRootFromEnvironment) {
    plat::Settings::update([](plat::Settings& s) {
        s.home = "";
        s.xdgDataHome = "/data/x";
    });
    Sandbox::setRoot("");
    EXPECT_EQ(Sandbox::root(), "/data/x/tuka");

    plat::Settings::update([](plat::Settings& s) {
        s.xdgDataHome = "relative";  // ignored, as the XDG rules say
        s.userHome = "/home/p";
    });
    Sandbox::setRoot("");
    EXPECT_EQ(Sandbox::root(), "/home/p/.local/share/tuka");

    plat::Settings::update([](plat::Settings& s) { s.home = "/srv/tuka"; });
    Sandbox::setRoot("");
    EXPECT_EQ(Sandbox::root(), "/srv/tuka");
    Sandbox::setRoot(root());
}

TEST_F(FileTest, WriteAtomicReplacesWithOwnerOnlyFiles) {
    const std::string dir = Sandbox::documents() + "/a/b";
    const std::string path = dir + "/x.txt";
    ASSERT_TRUE(file::writeAtomic(path, std::string_view("first")));
    EXPECT_EQ(modeOf(root() + "/Documents/a"), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    ASSERT_TRUE(file::writeAtomic(path, plat::Data{0, 1, 2}));
    EXPECT_EQ(file::read(path), (plat::Data{0, 1, 2}));
    EXPECT_EQ(file::list(dir), std::vector<std::string>{"x.txt"});  // no side file left over

    EXPECT_FALSE(file::writeAtomic(dir, std::string_view("a folder is not replaced")));
    EXPECT_TRUE(file::isDirectory(dir));
}

// A write that fails half-way (here: the file size limit) is what a crash between writing and
// renaming leaves: the old file must stay whole and the side file must go.
TEST_F(FileTest, FailedWriteLeavesTheOldFileWhole) {
    const std::string dir = Sandbox::documents();
    const std::string path = dir + "/order.plist";
    ASSERT_TRUE(file::writeAtomic(path, std::string_view("old content")));

    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool wrote = file::writeAtomic(path, std::string(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(wrote);
    EXPECT_EQ(file::readText(path), "old content");
    EXPECT_EQ(file::list(dir), std::vector<std::string>{"order.plist"});

    // A side file left by a crash is never taken for the file.
    ASSERT_TRUE(file::writeAtomic(dir + "/.order.plist.tmp-abcdefgh", std::string_view("torn")));
    EXPECT_EQ(file::readText(path), "old content");
    EXPECT_TRUE(file::writeAtomic(path, std::string_view("new")));
    EXPECT_EQ(file::readText(path), "new");
}

// A folder that cannot be made says the first error met, and where: not the "No such file or
// directory" of a look made after it, nor the "File exists" of something else in its place.
TEST_F(FileTest, FolderThatCannotBeMadeSaysItsOwnError) {
    ASSERT_TRUE(file::writeAtomic(root() + "/a-file", std::string_view("x")));
    std::string at;
    EXPECT_FALSE(file::makeDirectories(root() + "/a-file/tmp/x", &at));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(at, root() + "/a-file");
    EXPECT_FALSE(file::writeAtomic(root() + "/a-file/tmp/x", std::string_view("x")));
    EXPECT_EQ(file::lastWriteError(), std::strerror(ENOTDIR));

    // Real file systems without inodes and read-only, in a child's own mount namespace.
    const std::string disk = root() + "/disk";
    ASSERT_TRUE(file::makeDirectories(disk));
    enum Outcome { Passed = 0, NoNamespace = 77, FullNotSaid = 1, FullNotWhere = 2, ReadOnlyNotSaid = 3, WriteNotSaid = 4 };
    const int outcome = tuka::test::exitCodeOfChild([&]() -> int {
        if (!tuka::test::mountFewInodes(disk, 2)) _exit(NoNamespace);
        // The root folder and one more: the second folder has no inode left.
        if (!file::makeDirectories(disk + "/one")) _exit(FullNotSaid);
        std::string where;
        if (file::makeDirectories(disk + "/two/three", &where) || errno != ENOSPC) _exit(FullNotSaid);
        if (where != disk + "/two") _exit(FullNotWhere);
        if (file::writeAtomic(disk + "/two/file", std::string_view("x")) ||
            file::lastWriteError() != std::strerror(ENOSPC))
            _exit(WriteNotSaid);
        if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) _exit(NoNamespace);
        if (file::makeDirectories(disk + "/four") || errno != EROFS) _exit(ReadOnlyNotSaid);
        return Passed;
    });
    if (outcome == NoNamespace) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(outcome, Passed);
}

// Side files a killed writer left go at start-up; everything else stays.
TEST_F(FileTest, StaleSideFilesAreSweptAtStartUp) {
    const std::string docs = Sandbox::documents();
    const std::string prefs = Sandbox::preferences();
    const double now = static_cast<double>(::time(nullptr)), old = now - 3600;
    // Age in seconds: a file's time may be a little ahead of the coarse clock (file systems
    // with fine-grained times) or of a clock set back.
    const struct {
        std::string path;
        double age;
        bool swept;
    } cases[] = {
        {docs + "/.order.plist.tmp-abcdefgh", 3600, true},
        {prefs + "/.com.tuka.plist.tmp-0a1b2c3d", 3600, true},  // in a nested folder too
        {docs + "/.order.plist.tmp-12345678", 0, true},        // fresh, but no writer holds it
        {docs + "/.ahead.plist.tmp-12345678", -2, true},       // its time ahead of the clock
        {docs + "/order.plist", 3600, false},
        {docs + "/order.plist.tmp-abcdefgh", 3600, false},      // not hidden: not ours
        {docs + "/.order.plist.tmp-abcdefg", 3600, false},      // suffix too short
        {docs + "/.order.plist.tmp-ABCDEFGH", 3600, false},     // not our alphabet
        {docs + "/.tmp-abcdefgh", 3600, false},                 // no file name
        {docs + "/.order.plist.tmp-abcdefgh.bak", 3600, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(file::writeAtomic(c.path, std::string_view("x"))) << c.path;
        if (c.age != 0) {
            ASSERT_TRUE(file::setModificationTime(c.path, now - c.age));
        }
    }
    // An old side file a writer still holds open and locked stays.
    const std::string held = docs + "/.held.plist.tmp-zzzzzzzz";
    ASSERT_TRUE(file::writeAtomic(held, std::string_view("x")));
    ASSERT_TRUE(file::setModificationTime(held, old));
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    EXPECT_EQ(Sandbox::removeStaleTemporaries(), 4u);
    for (const auto& c : cases) EXPECT_EQ(file::exists(c.path), !c.swept) << c.path;
    EXPECT_TRUE(file::exists(held));
    ::close(fd);
    EXPECT_EQ(Sandbox::removeStaleTemporaries(), 1u);
    EXPECT_FALSE(file::exists(held));
}

TEST_F(FileTest, AppendMoveCopyRemove) {
    const std::string dir = Sandbox::caches();
    const std::string log = dir + "/log.txt";
    ASSERT_TRUE(file::append(log, "one\n"));
    ASSERT_TRUE(file::append(log, "two\n"));
    EXPECT_EQ(file::readText(log), "one\ntwo\n");
    EXPECT_EQ(modeOf(log), 0600u);
    EXPECT_EQ(file::size(log), 8u);

    const std::string other = dir + "/other.txt";
    ASSERT_TRUE(file::writeAtomic(other, std::string_view("other")));
    EXPECT_FALSE(file::moveNoReplace(log, other));
    EXPECT_EQ(file::readText(other), "other");
    EXPECT_TRUE(file::exists(log));
    EXPECT_TRUE(file::moveNoReplace(log, dir + "/moved.txt"));
    EXPECT_FALSE(file::exists(log));

    EXPECT_TRUE(file::copy(other, dir + "/copy.txt"));
    EXPECT_EQ(file::readText(dir + "/copy.txt"), "other");
    EXPECT_EQ(file::list(dir), (std::vector<std::string>{"copy.txt", "moved.txt", "other.txt"}));

    ASSERT_TRUE(file::setModificationTime(other, 1700000000.25));
    EXPECT_NEAR(*file::modificationTime(other), 1700000000.25, 1e-6);

    EXPECT_TRUE(file::remove(other));
    EXPECT_FALSE(file::remove(other));
    EXPECT_FALSE(file::read(other));
    ASSERT_TRUE(file::makeDirectories(dir + "/deep/er"));
    EXPECT_FALSE(file::remove(dir + "/deep"));  // not empty
    EXPECT_TRUE(file::removeAll(dir + "/deep"));
    EXPECT_FALSE(file::exists(dir + "/deep"));
    EXPECT_TRUE(file::list(dir + "/missing").empty());
}

TEST_F(FileTest, ExtendedAttributeTakesWhereSupported) {
    const std::string path = Sandbox::documents() + "/keep.dat";
    ASSERT_TRUE(file::writeAtomic(path, std::string_view("x")));
    // Some file systems refuse user attributes; the answer must then be false, not a failure.
    if (file::setXattr(path, "com.tuka.skip-backup", "1")) {
        char buf[8] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.com.tuka.skip-backup", buf, sizeof buf), 1);
        EXPECT_EQ(buf[0], '1');
    }
    EXPECT_FALSE(file::setXattr(path + ".missing", "user.x", "1"));
}

// What keeps a store from being read or written is said once, with the file, the reason and
// the fix: a folder of its path that is a link leading nowhere or in a circle, a path longer
// than the system takes, a disk error, a full or read-only disk, a file marked immutable. A
// folder not made yet is a store not made yet, and says nothing.
TEST_F(FileTest, EachRefusalIsSaidOnceWithItsFileAndTheFix) {
    const std::string base = root() + "/stores";
    ASSERT_TRUE(file::makeDirectories(base + "/plain"));
    ASSERT_EQ(::symlink((base + "/nowhere").c_str(), (base + "/gone").c_str()), 0);
    ASSERT_EQ(::symlink((base + "/b").c_str(), (base + "/a").c_str()), 0);
    ASSERT_EQ(::symlink((base + "/a").c_str(), (base + "/b").c_str()), 0);
    const std::string tooLong = base + "/" + std::string(300, 'n');
    const std::string dangling = "the folder " + base + "/gone is a link to " + base +
                                 "/nowhere, which is not there: make the folder it names, or remove the link (rm " +
                                 base + "/gone)";
    const std::string circle = "the folder " + base + "/a is a link that leads in a circle: mend it or remove it (rm " +
                               base + "/a)";
    const std::string shorter = "its path is longer than the system allows: give the client a shorter folder (TUKA_HOME)";

    const struct {
        const char* what;
        std::string path;
        int seam;  // the error a read of the folder fails with (0: the file system as it is)
        int error;
        std::string fix;  // empty: nothing is said
    } reads[] = {
        {"a link leading nowhere above it", base + "/gone/keys.plist", 0, ENOENT, dangling},
        {"links in a circle above it", base + "/a/keys.plist", 0, ELOOP, circle},
        {"a name too long", tooLong + "/keys.plist", 0, ENAMETOOLONG, shorter},
        {"a disk error", base + "/plain/keys.plist", EIO, EIO,
         "the disk reports an error reading it: check the disk; the file stays for what can be saved of it"},
        {"a folder not made yet", base + "/later/keys.plist", 0, 0, ""},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.what);
        if (c.seam) {
            ASSERT_TRUE(file::writeAtomic(c.path, std::string_view("x")));
        }
        file::failReads(c.seam, -1, file::parent(c.path));
        testing::internal::CaptureStderr();
        const auto take = [](const plat::Data&) { return std::string(); };
        const auto first = file::openStore(c.path, "the test store", 1024, take);
        const auto again = file::openStore(c.path, "the test store", 1024, take);
        const std::string said = testing::internal::GetCapturedStderr();
        file::failReads(0);
        if (c.fix.empty()) {
            EXPECT_EQ(first, file::StoreState::Missing);
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(first, file::StoreState::Unreadable);
        EXPECT_EQ(again, file::StoreState::Unreadable);
        EXPECT_EQ(said, "plat: error: the test store " + c.path + " cannot be read (" + std::strerror(c.error) +
                            "); it is left as it is, and not written over while it cannot be read: " + c.fix + "\n");
    }

    const struct {
        const char* what;
        std::string path;
        int seam;  // the error writes below the folder fail with (0: the file system as it is)
        int error;
        std::string fix;
    } writes[] = {
        {"a link leading nowhere above it", base + "/gone/w.plist", 0, ENOENT, dangling},
        {"links in a circle above it", base + "/a/w.plist", 0, ELOOP, circle},
        {"a name too long", tooLong + "/w.plist", 0, ENAMETOOLONG, shorter},
        {"a full disk", base + "/plain/w.plist", ENOSPC, ENOSPC,
         "its disk is full: make room on it (df -h " + base + "/plain)"},
        {"a read-only disk", base + "/plain/w.plist", EROFS, EROFS, "its disk is mounted read-only: mount it read-write"},
        {"a file not permitted to change", base + "/plain/w.plist", EPERM, EPERM,
         "the system does not permit changing it, as when it is marked immutable (lsattr " + base +
             "/plain/w.plist): chattr -i " + base + "/plain/w.plist"},
    };
    for (const auto& c : writes) {
        SCOPED_TRACE(c.what);
        file::failWrites(c.seam, -1, file::parent(c.path));
        testing::internal::CaptureStderr();
        for (int i = 0; i < 2; ++i) plat::WriteFailures::note(c.what, file::writeAtomic(c.path, std::string_view("x")));
        const std::string said = testing::internal::GetCapturedStderr();
        file::failWrites(0);
        EXPECT_EQ(said, std::string("plat: ") + c.what + " could not be saved (" + std::strerror(c.error) + "); " +
                            std::string(plat::WriteFailures::kKeptInMemory) + "; file: " + c.path + "; fix: " + c.fix +
                            "\n");
    }

    // A write its caller refused names no file: the reason says what to do.
    file::refuseWrite("it would not read back");
    testing::internal::CaptureStderr();
    plat::WriteFailures::note("the refused store", false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "plat: the refused store could not be saved (it would not read back); " +
                  std::string(plat::WriteFailures::kKeptInMemory) + "\n");
}

// A file marked immutable is named with the flag to clear (where this user may set it).
TEST_F(FileTest, AnImmutableFileIsNamedWithTheFlagToClear) {
    const std::string path = Sandbox::documents() + "/fixed.plist";
    ASSERT_TRUE(file::writeAtomic(path, std::string_view("old")));
    const auto setImmutable = [&path](bool on) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                          (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL,
                           ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0) ::close(fd);
        return done;
    };
    if (!setImmutable(true)) GTEST_SKIP() << "this user or file system cannot mark a file immutable";
    testing::internal::CaptureStderr();
    const bool saved = file::writeAtomic(path, std::string_view("new"));
    plat::WriteFailures::note("the fixed store", saved);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(setImmutable(false));
    EXPECT_FALSE(saved);
    EXPECT_EQ(file::readText(path), "old");
    EXPECT_NE(said.find("(" + std::string(std::strerror(EPERM)) + "); "), std::string::npos) << said;
    EXPECT_NE(said.find("; file: " + path + "; fix: " + path + " is marked immutable: chattr -i " + path + "\n"),
              std::string::npos)
        << said;
}

TEST(FilePaths, ComponentsAndSafeNames) {
    const struct {
        const char *path, *last, *parent;
    } cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "/tmp"},
        {"/tmp/lock/", "lock", "/tmp"},
        {"/tmp", "tmp", "/"},
        {"/", "/", "/"},
        {"scratch.tiff", "scratch.tiff", ""},
        {"a//b", "b", "a"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file::lastComponent(c.path), c.last) << c.path;
        EXPECT_EQ(file::parent(c.path), c.parent) << c.path;
    }
    EXPECT_EQ(file::join("/a", "b"), "/a/b");
    EXPECT_EQ(file::join("/a/", "/b"), "/a/b");
    EXPECT_EQ(file::join("", "b"), "b");
    EXPECT_EQ(file::join("/a", ""), "/a");

    using namespace std::string_view_literals;
    for (std::string_view bad : {""sv, "."sv, ".."sv, "a/b"sv, "/"sv, "a\0b"sv})
        EXPECT_FALSE(file::isSafeName(bad)) << bad;
    for (std::string_view good : {"order.plist", "..x", "12345", "中文.dat"})
        EXPECT_TRUE(file::isSafeName(good)) << good;
}

#include "platform/foundation/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <ctime>
#include <mutex>
#include <filesystem>
#include <random>
#include <utility>

#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/StoreRefusals.h"

namespace plat::file {

namespace {

struct WriteFaults {
    std::atomic<int> error{0};
    std::atomic<int> left{0};  // -1: every write
    std::mutex lock;           // for under: set from a test while other threads write
    std::string under;         // only paths below this folder
};

struct ReadFaults : WriteFaults {};
struct SyncFaults : WriteFaults {};

template <typename Faults>
void injectFaults(int error, int count, const std::string& under) {
    const auto faults = Singleton<Faults>::instance([] { return std::make_shared<Faults>(); });
    faults->error.store(0);
    {
        std::lock_guard guard(faults->lock);
        faults->under = error ? under : std::string();
    }
    faults->left.store(error ? count : 0);
    faults->error.store(error);
}

// The error the next write (or read) of path fails with under the test seam; 0 when none.
template <typename Faults = WriteFaults>
int injectedFault(const std::string& path) {
    const auto faults = Singleton<Faults>::existing();
    if (!faults || !faults->error.load()) return 0;
    {
        std::lock_guard guard(faults->lock);
        if (!faults->under.empty() && path != faults->under && !path.starts_with(faults->under + "/")) return 0;
    }
    const int error = faults->error.load();
    int left = faults->left.load();
    while (error && left != -1) {
        if (left == 0) return 0;
        if (faults->left.compare_exchange_weak(left, left - 1)) break;
    }
    return error;
}

thread_local int lastWriteErrno = 0;

// A text kept per thread without a destructor, so that a worker thread still alive at exit
// leaves nothing registered to free; a longer text is cut at a character.
template <std::size_t N>
struct FixedText {
    char text[N];
    std::size_t size;
    void set(std::string_view from) {
        size = std::min(from.size(), sizeof text);
        while (size < from.size() && size > 0 && (static_cast<unsigned char>(from[size]) & 0xC0) == 0x80) --size;
        std::memcpy(text, from.data(), size);
    }
    bool empty() const { return size == 0; }
    std::string str() const { return std::string(text, size); }
};
// Why the system's code refused a write.
thread_local FixedText<1024> lastWriteRefusal{};
// The file the last failed write was for.
thread_local FixedText<4096> lastWriteFile{};

bool writeFailed(int error, const std::string& path) {
    lastWriteRefusal.size = 0;
    lastWriteFile.set(path);
    lastWriteErrno = error ? error : EIO;
    errno = lastWriteErrno;
    return false;
}

// The sandbox folder this process holds, by identity, and the path that led to it.
struct HeldFolder {
    std::mutex lock;
    std::string root;
    dev_t device = 0;
    ino_t inode = 0;
    bool said = false;
};

// True when path lies below the held sandbox's path and that path no longer leads to the
// folder that was locked: what it leads to now may be another client's. Said once.
bool sandboxMoved(const std::string& path) {
    const auto held = Singleton<HeldFolder>::existing();
    if (!held) return false;
    std::lock_guard guard(held->lock);
    if (held->root.empty() || !(path == held->root || path.starts_with(held->root + "/"))) return false;
    struct stat st;
    if (::stat(held->root.c_str(), &st) == 0 && st.st_dev == held->device && st.st_ino == held->inode) return false;
    if (!std::exchange(held->said, true))
        std::fprintf(stderr,
                     "plat: error: the sandbox folder %s is no longer the folder this client locked (it was renamed, "
                     "moved or remounted); nothing more is read or written there: quit the client and start it again\n",
                     held->root.c_str());
    return true;
}

constexpr std::string_view kSandboxMoved = "the sandbox folder is no longer the one this client holds";

bool refuseMovedSandbox(const std::string& path) {
    writeFailed(ESTALE, path);
    lastWriteRefusal.set(kSandboxMoved);
    return false;
}

constexpr mode_t kFileMode = 0600;
constexpr mode_t kDirMode = 0700;

// Closes on scope exit; release() hands the descriptor back for an explicit, checked close.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool syncDirectory(const std::string& dir) {
    Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kSuffixLength = 8;
constexpr std::string_view kSuffixChars = "abcdefghijklmnopqrstuvwxyz0123456789";

// ".<name>.tmp-<8 of kSuffixChars>", as writeAtomicBytes names its side files.
bool isTemporaryName(std::string_view n) {
    const std::size_t tail = kTempMark.size() + kSuffixLength;
    if (n.size() < 2 + tail || n.front() != '.') return false;
    if (n.substr(n.size() - tail, kTempMark.size()) != kTempMark) return false;
    for (char c : n.substr(n.size() - kSuffixLength))
        if (kSuffixChars.find(c) == std::string_view::npos) return false;
    return true;
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr std::string_view kChars = kSuffixChars;
    std::string s(kSuffixLength, 'x');
    for (char& c : s) c = kChars[rng() % kChars.size()];
    return s;
}

// A new side file for path, open and locked; -1 when none could be made.
int openLockedTemporary(const std::string& dir, const std::string& name, std::string& temp) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = join(dir, "." + name + std::string(kTempMark) + randomSuffix());
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode));
        if (!fd.valid()) {
            if (errno != EEXIST) return -1;
            continue;
        }
        // Held until the close: a sweep at start-up leaves a file in use alone. A sweep that
        // took the file between its creation and this lock has unlinked it: another one then.
        struct stat st;
        if (::flock(fd.get(), LOCK_EX) == 0 && ::fstat(fd.get(), &st) == 0 && st.st_nlink > 0)
            return fd.release();
    }
    return -1;
}

bool writeAtomicBytes(const std::string& path, const std::uint8_t* bytes, std::size_t n) {
    const std::string name = lastComponent(path);
    if (!isSafeName(name)) return writeFailed(EINVAL, path);
    if (sandboxMoved(path)) return refuseMovedSandbox(path);
    const int fault = injectedFault(path);
    // A full disk, a spent quota or a file-size limit lets the side file be made and fails its
    // write; any other error fails before anything is made.
    const bool failsInWrite = fault == ENOSPC || fault == EDQUOT || fault == EFBIG;
    if (fault && !failsInWrite) return writeFailed(fault, path);
    const std::string dir = parent(path);
    if (!dir.empty() && !makeDirectories(dir)) return writeFailed(errno, path);

    // A hidden side file in the same folder, so the rename stays on one file system and a
    // leftover from a crash is never taken for the file itself.
    std::string temp;
    Fd fd(openLockedTemporary(dir, name, temp));
    if (!fd.valid()) return writeFailed(errno, path);
    bool ok = ::fchmod(fd.get(), kFileMode) == 0 && (fault ? (errno = fault, false) : writeAll(fd.get(), bytes, n)) &&
              ::fsync(fd.get()) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd.release()) != 0 && ok) ok = false, error = errno;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, error = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        return writeFailed(error, path);
    }
    syncDirectory(dir);
    return true;
}

}  // namespace

bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegular(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool makeDirectories(const std::string& path, std::string* failedAt) {
    // The first error is the one said: a stat made after a failed mkdir must not replace it.
    const auto fail = [failedAt](const std::string& at, int error) {
        if (failedAt) *failedAt = at;
        errno = error;
        return false;
    };
    if (path.empty()) return fail(path, ENOENT);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || fail(path, ENOTDIR);
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == '/') continue;
        if (::mkdir(part.c_str(), kDirMode) == 0) continue;
        const int error = errno;
        if (::stat(part.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            return fail(part, ENOTDIR);  // something else in the folder's place
        }
        // mkdir says EEXIST for what stat cannot reach (a dangling link, no search right).
        return fail(part, error == EEXIST ? errno : error);
    }
    return true;
}

namespace {

std::string fileKindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The error of the last read the system refused on this thread (0: refused for what it is).
thread_local int lastReadErrno = 0;

bool refuseRead(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

bool refuseReadError(std::string* why, int error) {
    lastReadErrno = error;
    return refuseRead(why, std::strerror(error));
}

}  // namespace

std::optional<Data> readRegular(const std::string& path, std::size_t maxBytes, std::string* why, bool* cut) {
    if (cut) *cut = false;
    lastReadErrno = 0;
    if (const int fault = injectedFault<ReadFaults>(path)) {
        refuseReadError(why, fault);
        return std::nullopt;
    }
    // A regular file within the bound (or any size when the caller takes the cut).
    const auto readable = [&](const struct stat& st) {
        if (!S_ISREG(st.st_mode)) {
            refuseRead(why, "is " + fileKindOf(st.st_mode));
            return false;
        }
        if (static_cast<std::uint64_t>(st.st_size) > maxBytes && !cut) {
            refuseRead(why, "is larger than " + std::to_string(maxBytes) + " bytes");
            return false;
        }
        return true;
    };
    // What the name leads to is looked at before it is opened: a device is never opened at all.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        refuseReadError(why, errno);
        return std::nullopt;
    }
    if (!readable(st)) return std::nullopt;
    // Non-blocking open: a FIFO or a device put in its place meanwhile must not hold the
    // caller in open(); the descriptor's own kind is checked again.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        refuseReadError(why, errno);
        return std::nullopt;
    }
    if (::fstat(fd.get(), &st) != 0) {
        refuseReadError(why, errno);
        return std::nullopt;
    }
    if (!readable(st)) return std::nullopt;
    Data out;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), maxBytes)));
    std::uint8_t buf[65536];
    for (;;) {
        // Up to one byte past the bound, which tells a longer file.
        const std::size_t left = maxBytes - out.size();
        const std::size_t want = left < sizeof buf ? left + 1 : sizeof buf;
        ssize_t r = ::read(fd.get(), buf, want);
        if (r < 0) {
            if (errno == EINTR) continue;
            refuseReadError(why, errno);
            return std::nullopt;
        }
        if (r == 0) break;
        if (out.size() + static_cast<std::size_t>(r) > maxBytes) {  // longer, or grew while being read
            if (!cut) {
                refuseRead(why, "is larger than " + std::to_string(maxBytes) + " bytes");
                return std::nullopt;
            }
            out.insert(out.end(), buf, buf + (maxBytes - out.size()));
            *cut = true;
            break;
        }
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

namespace {

// A link on the way to path (path itself left out) that leads nowhere or in a circle: what
// keeps the file's folder from being reached.
struct BrokenLink {
    std::string link;
    std::string target;
    bool circle = false;
};

std::optional<BrokenLink> brokenLinkAbove(const std::string& path) {
    for (std::string at = parent(path); !at.empty() && at != "/"; at = parent(at)) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) continue;  // the cause lies higher
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return std::nullopt;  // a folder reached: nothing broken above
        if (::stat(at.c_str(), &st) == 0) return std::nullopt;
        const bool circle = errno == ELOOP;
        if (!circle && errno != ENOENT) return std::nullopt;
        char target[4096];
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
        return BrokenLink{at, n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string(), circle};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Data> readStore(const std::string& path, std::size_t maxBytes, std::string* why, int* error) {
    if (why) why->clear();
    if (error) *error = 0;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        // Nothing there (not even a dangling link): no store yet, nothing wrong. But a folder of
        // its path that is a link leading nowhere hides what is there: the system's refusal.
        const int refused = errno;
        if (refused == ENOENT && !brokenLinkAbove(path)) return std::nullopt;
        // A folder of its path refused or looping: the system's refusal, like the file's own.
        if (why) *why = std::strerror(refused);
        if (error) *error = refused;
        return std::nullopt;
    }
    std::string reason;
    auto bytes = readRegular(path, maxBytes, &reason);
    if (!bytes && why) *why = reason.empty() ? std::string("cannot be read") : reason;
    // A link in the store's own place that leads nowhere or in a circle is damage; the same
    // errors met on the way to a plain file are the system's (a folder of its path went).
    const bool badLink = S_ISLNK(st.st_mode) && (lastReadErrno == ENOENT || lastReadErrno == ELOOP);
    if (!bytes && error) *error = badLink ? 0 : lastReadErrno;
    return bytes;
}

namespace {

// Which files' refusals were said, with the error: each is said once until the file reads.
struct UnreadableSaid {
    std::mutex lock;
    std::map<std::string, int> said;
};

std::string userName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char text[1024];
    if (::getpwuid_r(uid, &entry, text, sizeof text, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

}  // namespace

namespace {

// Whether more than one file or folder below root (root included) belongs to another user than
// this one: a run as root leaves a whole tree behind, mended with one `chown -R`. The walk is
// bounded; it stops at the second.
bool severalForeign(const std::string& root) {
    namespace fs = std::filesystem;
    const uid_t me = ::geteuid();
    int foreign = 0, seen = 0;
    struct stat st;
    if (::lstat(root.c_str(), &st) == 0 && st.st_uid != me) ++foreign;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end && foreign < 2 && ++seen < 10000; it.increment(ec))
        if (::lstat(it->path().c_str(), &st) == 0 && st.st_uid != me) ++foreign;
    // A folder this user cannot read holds what it cannot see: count it as more than one.
    return foreign >= 2 || (foreign == 1 && ec);
}

bool within(const std::string& path, const std::string& folder) {
    return !folder.empty() && (path == folder || path.starts_with(folder == "/" ? folder : folder + "/"));
}

// How a command that needs root is given: as it stands when this user is root.
std::string asRoot(const std::string& command) { return (::geteuid() == 0 ? "" : "as root: ") + command; }

// The file, or the highest folder above it, that belongs to someone else; else what to open up.
// A fix names nothing above the sandbox (the user's home for the default one), nor above the
// file when it lies outside: a folder shared with others is never handed to this user.
std::string fixForPermissions(const std::string& path, bool writing) {
    const uid_t me = ::geteuid();
    const std::string user = userName(me);
    std::string sandbox = Sandbox::root();
    while (sandbox.size() > 1 && sandbox.back() == '/') sandbox.pop_back();
    const std::string bound = Sandbox::highestToMend();
    const std::string top = within(path, bound) ? bound : path;
    // From the file up to the first folder of this user's, or to the top: the highest one of
    // another's there is what keeps this user out (below a folder of root's that this user
    // cannot enter, lstat answers nothing at all).
    std::string foreign;
    uid_t owner = me;
    bool folder = false;
    bool topHidden = false;
    for (std::string at = path; !at.empty() && at != "/"; at = parent(at)) {
        struct stat st;
        const bool seen = ::lstat(at.c_str(), &st) == 0;
        const int error = seen ? 0 : errno;
        if (seen && st.st_uid == me) break;
        if (seen) {
            foreign = at;
            owner = st.st_uid;
            folder = S_ISDIR(st.st_mode);
        }
        if (at == top) {
            topHidden = error == EACCES;
            break;
        }
    }
    if (!foreign.empty()) {
        std::string target = foreign;
        bool tree = folder;
        // Inside the sandbox, everything a run as root made goes back at once.
        if (within(foreign, sandbox) && severalForeign(sandbox)) {
            target = sandbox;
            tree = true;
        }
        std::string line = "it belongs to " + userName(owner) + ", not to " + user;
        // The walk passed the top: the folder that holds it may be another's too, and stays so.
        struct stat st;
        if (foreign == top && target == top && ::lstat(parent(top).c_str(), &st) == 0 && st.st_uid != me)
            line += ", and the folder that holds " + std::string(top == sandbox ? "the sandbox" : "it") + " is not " +
                    user + "'s either";
        return line + ": give it back (" + asRoot("chown " + std::string(tree ? "-R " : "") + user + " " + target) + ")";
    }
    if (topHidden)
        return "a folder above " + std::string(top == sandbox ? "the sandbox" : "it") + " keeps " + user +
               " out: give the client a sandbox " + user + " can reach (TUKA_HOME)";
    if (writing) {
        const std::string dir = parent(path);
        if (!within(dir, bound))
            return "the folder that holds it is not " + user + "'s to write: give the client a sandbox " + user +
                   " may write (TUKA_HOME)";
        return "its folder's permissions keep this user from writing there: let the user write it (chmod u+rwx " +
               dir + ")";
    }
    return "its permissions, or a folder's above it, keep this user out: let the user read and write it "
           "(chmod u+rw " + path + ")";
}

// How to mend the way to a file whose folder cannot be reached (ENOENT, ENOTDIR, ELOOP).
std::string fixForThePath(const std::string& path, int error) {
    if (const auto broken = brokenLinkAbove(path)) {
        if (broken->circle)
            return "the folder " + broken->link + " is a link that leads in a circle: mend it or remove it (rm " +
                   broken->link + ")";
        return "the folder " + broken->link + " is a link to " + broken->target +
               ", which is not there: make the folder it names, or remove the link (rm " + broken->link + ")";
    }
    if (error == ELOOP) return "the links on its path lead in a circle: check the links above it";
    for (std::string at = parent(path); !at.empty() && at != "/"; at = parent(at)) {
        struct stat st;
        if (::stat(at.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return at + " is no folder, yet stands where a folder of its path belongs: move it out of the way";
    }
    return "a folder of its path went or was replaced while the client ran: check " + parent(path);
}

constexpr std::string_view kShorterHome =
    "its path is longer than the system allows: give the client a shorter folder (TUKA_HOME)";

// Immutable or append-only flags of a file or folder (0 when they cannot be read).
int changeFlags(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    int flags = 0;
    if (!fd.valid() || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return 0;
    return flags & (FS_IMMUTABLE_FL | FS_APPEND_FL);
}

std::string fixForNotPermitted(const std::string& path) {
    const std::string dir = parent(path);
    // Only root may clear these flags.
    for (const std::string* at : {&path, &dir}) {
        const int flags = changeFlags(*at);
        if (flags & FS_IMMUTABLE_FL) return *at + " is marked immutable: " + asRoot("chattr -i " + *at);
        if (flags & FS_APPEND_FL) return *at + " is marked append-only: " + asRoot("chattr -a " + *at);
    }
    return "the system does not permit changing it, as when it is marked immutable (lsattr " + path +
           "): " + asRoot("chattr -i " + path);
}

}  // namespace

std::string fixForUnreadable(const std::string& path, int error) {
    switch (error) {
    case EACCES:
        return fixForPermissions(path, false);
    case EPERM:
        // No mode bit or owner refuses it: a security module or the file system it is on does.
        return "the system does not permit reading it, whatever its mode (a security module or its file system; see "
               "dmesg): lift that, or move it out of the way, where it is kept (mv " +
               path + " " + path + ".refused)";
    case EIO:
        return "the disk reports an error reading it: check the disk; the file stays for what can be saved of it";
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return fixForThePath(path, error);
    case ENAMETOOLONG:
        return std::string(kShorterHome);
    default:
        return "fix what the system says and start the client again";
    }
}

std::string fixForUnwritable(const std::string& path, int error) {
    switch (error) {
    case ENOSPC:
        return "its disk is full: make room on it (df -h " + parent(path) + ")";
    case EDQUOT:
        return "this user's disk quota is spent: make room, or raise the quota (quota -s)";
    case EFBIG:
        return "the file would pass the size this process may write: raise the limit (ulimit -f unlimited)";
    case EROFS:
        return "its disk is mounted read-only: mount it read-write";
    case EACCES:
        return fixForPermissions(path, true);
    case EPERM:
        return fixForNotPermitted(path);
    case EIO:
        return "the disk reports an error writing it: check the disk";
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return fixForThePath(path, error);
    case ENAMETOOLONG:
        return std::string(kShorterHome);
    default:
        return "fix what the system says";
    }
}

std::size_t refusedStores() {
    const auto said = Singleton<UnreadableSaid>::existing();
    if (!said) return 0;
    std::lock_guard guard(said->lock);
    return said->said.size();
}

StoreState openStore(const std::string& path, std::string_view what, std::size_t maxBytes,
                     const std::function<std::string(const Data&)>& take,
                     const std::function<void(const std::string& line)>& say) {
    const auto tell = [&say](const std::string& line) {
        if (say)
            say(line);
        else
            std::fprintf(stderr, "plat: error: %s\n", line.c_str());
    };
    // What the held sandbox's path leads to now is no longer this client's: said once as such.
    if (sandboxMoved(path)) return StoreState::Unreadable;
    const auto said = Singleton<UnreadableSaid>::instance([] { return std::make_shared<UnreadableSaid>(); });
    std::string why;
    int error = 0;
    const auto bytes = readStore(path, maxBytes, &why, &error);
    if (error) {
        bool first = false;
        {
            std::lock_guard guard(said->lock);
            first = std::exchange(said->said[path], error) != error;
        }
        if (first)
            tell(std::string(what) + " " + path + " cannot be read (" + why +
                 "); it is left as it is, and not written over while it cannot be read: " + fixForUnreadable(path, error));
        return StoreState::Unreadable;
    }
    {
        std::lock_guard guard(said->lock);
        said->said.erase(path);
    }
    if (!bytes && why.empty()) return StoreState::Missing;
    if (bytes) {
        why = take(*bytes);
        if (why.empty()) return StoreState::Read;
    }
    if (const auto aside = moveAside(path, kDamagedLabel)) {
        tell(std::string(what) + " " + path + " " + why + "; it is kept as " + lastComponent(*aside));
        return StoreState::SetAside;
    }
    const int moveError = errno;
    tell(std::string(what) + " " + path + " " + why + " and cannot be set aside (" + std::strerror(moveError) +
         "); it is not written over");
    return StoreState::Stuck;
}

std::optional<Data> read(const std::string& path) {
    return readRegular(path, std::numeric_limits<std::size_t>::max(), nullptr);
}

std::optional<std::string> readText(const std::string& path) {
    auto bytes = read(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool writeAtomic(const std::string& path, const Data& bytes) {
    return writeAtomicBytes(path, bytes.data(), bytes.size());
}

bool writeAtomic(const std::string& path, std::string_view text) {
    return writeAtomicBytes(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::size_t removeStaleTemporaries(const std::string& dir, double olderThanSeconds) {
    namespace fs = std::filesystem;
    std::size_t removed = 0;
    std::error_code ec;
    // The fine clock: a file system with fine-grained times can stamp a file a little ahead of
    // the coarse one, and such a file is no younger than any other.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isTemporaryName(name)) continue;
        const std::string path = it->path().string();
        Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const double age = static_cast<double>(now.tv_sec - st.st_mtim.tv_sec) +
                           static_cast<double>(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
        if (olderThanSeconds > 0 && age < olderThanSeconds) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer still holds it
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

std::string lastWriteError() {
    if (!lastWriteRefusal.empty()) return lastWriteRefusal.str();
    return std::strerror(lastWriteErrno ? lastWriteErrno : EIO);
}

void refuseWrite(std::string reason) {
    lastWriteRefusal.set(reason);
    lastWriteFile.size = 0;
}

std::string lastWritePath() { return lastWriteRefusal.empty() ? lastWriteFile.str() : std::string(); }

int lastWriteErrorNumber() { return lastWriteRefusal.empty() ? (lastWriteErrno ? lastWriteErrno : EIO) : 0; }

bool lastWriteRefused() { return !lastWriteRefusal.empty(); }

void holdSandboxFolder(const std::string& root, int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    const auto held = Singleton<HeldFolder>::instance([] { return std::make_shared<HeldFolder>(); });
    std::lock_guard guard(held->lock);
    held->root = root;
    while (held->root.size() > 1 && held->root.back() == '/') held->root.pop_back();
    held->device = st.st_dev;
    held->inode = st.st_ino;
    held->said = false;
}

void releaseSandboxFolder(const std::string& root) {
    const auto held = Singleton<HeldFolder>::existing();
    if (!held) return;
    std::lock_guard guard(held->lock);
    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (held->root == path) held->root.clear();
}

bool mayWriteTo(const std::string& path) {
    if (sandboxMoved(path)) return refuseMovedSandbox(path);
    if (const int fault = injectedFault(path)) return writeFailed(fault, path);
    return true;
}

bool noteWriteFailed(const std::string& path, int error) { return writeFailed(error, path); }

void failWrites(int error, int count, const std::string& under) { injectFaults<WriteFaults>(error, count, under); }

void failReads(int error, int count, const std::string& under) { injectFaults<ReadFaults>(error, count, under); }

int injectedReadFault(const std::string& path) { return injectedFault<ReadFaults>(path); }

void failSyncs(int error, int count, const std::string& under) { injectFaults<SyncFaults>(error, count, under); }

bool syncData(int fd, const std::string& path) {
    if (const int fault = injectedFault<SyncFaults>(path)) {
        errno = fault;
        return false;
    }
    while (::fdatasync(fd) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool append(const std::string& path, std::string_view bytes) {
    if (const int fault = injectedFault(path)) return writeFailed(fault, path);
    if (sandboxMoved(path)) return refuseMovedSandbox(path);
    const std::string dir = parent(path);
    if (!dir.empty() && !makeDirectories(dir)) return writeFailed(errno, path);
    bool created = false;
    int raw = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (raw < 0 && errno == ENOENT) {
        raw = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kFileMode);
        created = raw >= 0;
    }
    Fd fd(raw);
    if (!fd.valid()) return writeFailed(errno, path);
    bool ok =
        writeAll(fd.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) &&
        ::fsync(fd.get()) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd.release()) != 0 && ok) ok = false, error = errno;
    if (!ok) return writeFailed(error, path);
    if (created) syncDirectory(dir);
    return true;
}

bool moveNoReplace(const std::string& from, const std::string& to) {
    if (sandboxMoved(from) || sandboxMoved(to)) {
        errno = ESTALE;
        return false;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        syncDirectory(parent(to));
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // File systems without the flag: link fails when the target exists.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    syncDirectory(parent(to));
    return true;
}

std::optional<std::string> moveAside(const std::string& path, std::string_view label) {
    for (int n = 1; n <= 100; ++n) {
        std::string aside = path + "." + std::string(label) + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (moveNoReplace(path, aside)) return aside;
        const int error = errno;
        if (!exists(aside)) {  // the move failed for another reason, which the caller may say
            errno = error;
            break;
        }
    }
    return std::nullopt;
}

bool copy(const std::string& from, const std::string& to) {
    auto bytes = read(from);
    return bytes && writeAtomic(to, *bytes);
}

bool remove(const std::string& path) {
    if (sandboxMoved(path)) {
        errno = ESTALE;
        return false;
    }
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == EISDIR || errno == EPERM) return ::rmdir(path.c_str()) == 0;
    return false;
}

bool removeAll(const std::string& path) {
    std::error_code ec;
    return std::filesystem::remove_all(path, ec) > 0 && !ec;
}

std::optional<std::uint64_t> size(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<double> modificationTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

bool setModificationTime(const std::string& path, double seconds) {
    if (!std::isfinite(seconds)) return false;
    double whole = std::floor(seconds);
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(whole);
    times[1].tv_nsec = std::clamp(static_cast<long>((seconds - whole) * 1e9), 0L, 999999999L);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::vector<std::string> list(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool setXattr(const std::string& path, const std::string& name, std::string_view value) {
    if (name.empty()) return false;
    // Linux keeps user attributes in the "user." namespace; a bare name goes there.
    static constexpr std::string_view kSpaces[] = {"user.", "trusted.", "security.", "system."};
    bool spaced = std::any_of(std::begin(kSpaces), std::end(kSpaces),
                              [&](std::string_view s) { return name.starts_with(s); });
    std::string full = spaced ? name : "user." + name;
    return ::setxattr(path.c_str(), full.c_str(), value.data(), value.size(), 0) == 0;
}

std::string join(std::string_view a, std::string_view b) {
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    if (a.empty()) return std::string(b);
    std::string out(a);
    if (b.empty()) return out;
    if (out.back() != '/') out += '/';
    out += b;
    return out;
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string executableDir() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    return parent(std::string(buf, static_cast<std::size_t>(n)));
}

std::string parent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    path = path.substr(0, slash);
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

bool isSafeName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace plat::file

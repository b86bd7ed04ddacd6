#include "platform/ui/CheckedProgram.h"

#include <cerrno>
#include <climits>
#include <string>
#include <deque>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/ChildSpawn.h"

namespace plat {

namespace {

constexpr int kMostLinks = 40;
// Out of the way of the standard streams and of what a caller hands a child at low numbers.
constexpr int kLowestKeptFd = 10;

// A descriptor of the walk, closed when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

void addNames(std::deque<std::string>& names, const std::string& path) {
    std::deque<std::string> more;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) more.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    names.insert(names.begin(), more.begin(), more.end());
}

// The user this process runs as, by name where it has one.
std::string runningUser() {
    const uid_t me = ::geteuid();
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(me, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return std::string(found->pw_name) + " (uid " + std::to_string(me) + ")";
    return "uid " + std::to_string(me);
}

bool inGroup(gid_t group) {
    if (::getegid() == group) return true;
    gid_t groups[NGROUPS_MAX];
    const int n = ::getgroups(NGROUPS_MAX, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == group) return true;
    return false;
}

// Whether this process may run (a file) or pass through (a folder) what st describes.
bool mayEnter(const struct stat& st) {
    const uid_t me = ::geteuid();
    if (me == 0) return S_ISDIR(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    if (st.st_uid == me) return (st.st_mode & S_IXUSR) != 0;
    if (inGroup(st.st_gid)) return (st.st_mode & S_IXGRP) != 0;
    return (st.st_mode & S_IXOTH) != 0;
}

// The one command that lets this user run or pass through path: its owner's bit for one's own
// file, everyone's (as root, which may have no sudo) for root's.
std::string executableFix(const std::string& path, const struct stat& st) {
    if (st.st_uid == ::geteuid()) return "`chmod u+x " + path + "`";
    return "as root: `chmod a+x " + path + "`";
}

// Why what is at path may not be trusted or run, with the fix; empty when it may.
std::string distrust(const std::string& path, const struct stat& st) {
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return path + " belongs to another user (uid " + std::to_string(st.st_uid) +
               "); only a program of yours or root's is run: install it as yourself or as root";
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const std::string byOwner = st.st_uid == me ? "" : "as root: ";
    if (S_ISLNK(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) {
        if (othersWrite && !(st.st_mode & S_ISVTX))
            return "the folder " + path + " can be written by others than its owner: " + byOwner + "`chmod go-w " + path + "`";
        if (!mayEnter(st))
            return "the folder " + path + " cannot be entered by " + runningUser() + ": " + executableFix(path, st);
        return {};
    }
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    if (othersWrite) return path + " can be written by others than its owner: " + byOwner + "`chmod go-w " + path + "`";
    if (!mayEnter(st)) return path + " cannot be run by " + runningUser() + ": " + executableFix(path, st);
    return {};
}

bool same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid;
}

}  // namespace

std::optional<CheckedProgram> CheckedProgram::open(const std::string& path, std::string* refusal) {
    std::string unused;
    std::string& why = refusal ? *refusal : unused;
    why.clear();
    if (path.empty() || path[0] != '/') return std::nullopt;
    struct Folder {
        Fd fd;
        std::string path;
    };
    std::vector<Folder> folders;  // from the root down to the one the walk is in
    const auto fromRoot = [&folders, &why]() {
        folders.clear();
        Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (root.fd < 0 || ::fstat(root.fd, &st) != 0) return false;
        if (std::string w = distrust("/", st); !w.empty()) {
            why = w;
            return false;
        }
        folders.push_back({std::move(root), "/"});
        return true;
    };
    if (!fromRoot()) return std::nullopt;
    std::deque<std::string> names;
    addNames(names, path);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            if (folders.size() > 1) folders.pop_back();
            continue;
        }
        const Folder& in = folders.back();
        const std::string at = (in.path == "/" ? "" : in.path) + "/" + name;
        struct stat st {};
        if (::fstatat(in.fd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        if (std::string w = distrust(at, st); !w.empty()) {
            why = w;
            return std::nullopt;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMostLinks) {
                why = path + " passes through more than " + std::to_string(kMostLinks) + " links";
                return std::nullopt;
            }
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(in.fd.fd, name.c_str(), target, sizeof target);
            if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return std::nullopt;
            const std::string to(target, static_cast<std::size_t>(n));
            if (to[0] == '/' && !fromRoot()) return std::nullopt;
            addNames(names, to);
            continue;
        }
        const bool last = names.empty();
        if (S_ISDIR(st.st_mode) && last) {
            why = at + " is a folder, not a program";
            return std::nullopt;
        }
        if (!S_ISDIR(st.st_mode) && !last) return std::nullopt;  // a file where a folder should be
        // What is opened is what was checked: the name cannot have moved on meanwhile.
        Fd opened(::openat(in.fd.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC | (last ? 0 : O_DIRECTORY)));
        struct stat now {};
        if (opened.fd < 0 || ::fstat(opened.fd, &now) != 0) return std::nullopt;
        if (!same(st, now)) {
            why = at + " changed while it was checked";
            return std::nullopt;
        }
        if (!last) {
            folders.push_back({std::move(opened), at});
            continue;
        }
        const int kept = ::fcntl(opened.fd, F_DUPFD_CLOEXEC, kLowestKeptFd);
        if (kept < 0) return std::nullopt;
        return CheckedProgram(at, kept);
    }
    return std::nullopt;
}

CheckedProgram::~CheckedProgram() {
    if (fd_ >= 0) ::close(fd_);
}

CheckedProgram::CheckedProgram(CheckedProgram&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

CheckedProgram& CheckedProgram::operator=(CheckedProgram&& other) noexcept {
    std::swap(path_, other.path_);
    std::swap(fd_, other.fd_);
    return *this;
}

int CheckedProgram::spawn(pid_t* child, const posix_spawn_file_actions_t* actions, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) const {
    if (fd_ < 0) return EBADF;
    // The child starts the file its copy of the descriptor names, as fexecve does; the
    // descriptor closes with the start.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    return spawnChild(child, self.c_str(), actions, argv.data(), envp.data());
}

}  // namespace plat

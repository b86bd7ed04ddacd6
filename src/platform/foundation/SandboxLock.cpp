#include "platform/foundation/SandboxLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/foundation/File.h"

namespace plat {

namespace {

// The pid the holder wrote, from the file's first bytes only (any process of the user can
// write the file).
long readHolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    char text[24];
    const ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, text, sizeof text, 0) : -1;
    ::close(fd);
    return n > 0 ? SandboxLock::holderIn(std::string_view(text, static_cast<std::size_t>(n))) : 0;
}

// Why the lock file cannot serve ("is a folder"), or empty when it can: a regular file of
// this user that opens for writing.
std::string unusable(const std::string& path, int* fd, int* openError = nullptr) {
    const int fault = file::injectedReadFault(path);
    *fd = fault ? (errno = fault, -1) : ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (*fd < 0) {
        const int error = errno;
        if (openError) *openError = error;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) return "is a link";
            if (S_ISDIR(st.st_mode)) return "is a folder";
        }
        return std::strerror(error);
    }
    struct stat st;
    if (::fstat(*fd, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return S_ISFIFO(st.st_mode) ? "is a FIFO" : "is not a regular file";
    return {};
}

}  // namespace

long SandboxLock::holderIn(std::string_view bytes) {
    long pid = 0;
    for (char c : bytes.substr(0, bytes.find('\n'))) {
        // Past any pid Linux gives (2^22).
        if (c < '0' || c > '9' || pid > 9999999) return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

SandboxLock SandboxLock::take(const std::string& root) {
    SandboxLock lock;
    std::string failedAt;
    if (!file::makeDirectories(root, &failedAt)) {
        const int why = errno ? errno : ENOTDIR;
        if (failedAt == root && why == ENOTDIR)
            lock.error_ = "not a folder";
        else if (why == EACCES || why == EPERM)
            // It may well be there: this user cannot see into the folder above it.
            lock.error_ = "the folder " + failedAt + " cannot be reached or made (" + std::strerror(why) +
                          "): " + file::fixForUnwritable(failedAt, why);
        else
            lock.error_ = "cannot make the folder " + failedAt + ": " + std::strerror(why);
        return lock;
    }
    // The folder itself is what is locked: a lock on a file would stop counting once the file
    // were deleted or replaced, and a second client would run beside the first.
    lock.fd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd_ < 0) {
        lock.error_ = std::strerror(errno);
        return lock;
    }
    const std::string path = file::join(root, kFileName);
    if (::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            lock.state_ = State::InUse;
            lock.holder_ = readHolder(path);
        } else {
            lock.error_ = std::strerror(errno);
        }
        return lock;
    }
    // Held; a root that could be opened may still refuse new files (read-only).
    if (::access(root.c_str(), W_OK | X_OK) != 0) {
        lock.error_ = std::strerror(errno);
        return lock;
    }
    // The lock file only tells a second client who holds the sandbox. Something else in its
    // place is moved aside (it is named, never the sandbox) and a new file made.
    int fd = -1;
    int openError = 0;
    std::string why = unusable(path, &fd, &openError);
    // One the system will not let be opened (its owner, an I/O error) is no damage: it stays as
    // it is, said with the fix, and the sandbox is held all the same (the lock is the folder's).
    struct stat st;
    if (!why.empty() && fd < 0 && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (openError == EACCES || openError == EPERM || openError == EIO || openError == ENOENT ||
         openError == ENOTDIR || openError == ELOOP)) {
        lock.note_ = path + " cannot be opened (" + why + "); it is left as it is and a second client is not told "
                     "who holds the sandbox: " + file::fixForUnreadable(path, openError);
        lock.state_ = State::Held;
        lock.root_ = root;
        file::holdSandboxFolder(root, lock.fd_);
        return lock;
    }
    if (!why.empty()) {
        if (fd >= 0) ::close(fd);
        const auto aside = file::moveAside(path, file::kDamagedLabel);
        if (!aside) {
            lock.error_ = std::string(kFileName) + " " + why + " and cannot be set aside: " + std::strerror(errno);
            return lock;
        }
        lock.note_ = path + " " + why + "; it is kept as " + file::lastComponent(*aside) + " and a new one is made";
        if (std::string again = unusable(path, &fd); !again.empty()) {
            if (fd >= 0) ::close(fd);
            lock.error_ = std::string(kFileName) + ": " + again;
            return lock;
        }
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    const int error = errno;
    ::close(fd);
    if (!written) {
        lock.error_ = std::string(kFileName) + ": " + std::strerror(error);
        return lock;
    }
    lock.state_ = State::Held;
    lock.root_ = root;
    file::holdSandboxFolder(root, lock.fd_);
    return lock;
}

SandboxLock::SandboxLock(SandboxLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(other.state_),
      holder_(other.holder_),
      error_(std::move(other.error_)),
      note_(std::move(other.note_)),
      root_(std::move(other.root_)) {}

SandboxLock& SandboxLock::operator=(SandboxLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        if (!root_.empty()) file::releaseSandboxFolder(root_);
        fd_ = std::exchange(other.fd_, -1);
        root_ = std::move(other.root_);
        state_ = other.state_;
        holder_ = other.holder_;
        error_ = std::move(other.error_);
        note_ = std::move(other.note_);
    }
    return *this;
}

SandboxLock::~SandboxLock() {
    if (!root_.empty()) file::releaseSandboxFolder(root_);
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat

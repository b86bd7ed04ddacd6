#include "platform/foundation/SandboxLock.h"

#include <fcntl.h>
#include <sys/file.h>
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
long readHolder(int fd) {
    char text[24];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    return n > 0 ? SandboxLock::holderIn(std::string_view(text, static_cast<std::size_t>(n))) : 0;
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
    errno = 0;
    if (!file::makeDirectories(root)) {
        const int why = errno;
        lock.error_ = file::exists(root) ? "not a folder" : std::strerror(why ? why : ENOTDIR);
        return lock;
    }
    const std::string path = file::join(root, kFileName);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        lock.error_ = std::strerror(errno);
        return lock;
    }
    lock.fd_ = fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            lock.state_ = State::InUse;
            lock.holder_ = readHolder(fd);
        } else {
            lock.error_ = std::strerror(errno);
        }
        return lock;
    }
    // Held; a root the lock file could be opened in may still refuse new files (read-only).
    if (::access(root.c_str(), W_OK | X_OK) != 0) {
        lock.error_ = std::strerror(errno);
        return lock;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        lock.error_ = std::strerror(errno);
        return lock;
    }
    lock.state_ = State::Held;
    return lock;
}

SandboxLock::SandboxLock(SandboxLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(other.state_), holder_(other.holder_), error_(std::move(other.error_)) {}

SandboxLock& SandboxLock::operator=(SandboxLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        state_ = other.state_;
        holder_ = other.holder_;
        error_ = std::move(other.error_);
    }
    return *this;
}

SandboxLock::~SandboxLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat

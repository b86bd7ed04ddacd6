#pragma once
// Real disks that fail, for a forked child: a user and mount namespace of its own, where it may
// mount a small tmpfs over a folder, read-only or with few inodes. Each answers false where
// the system allows no such namespace (the caller skips); call it in a child process only.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tuka::test {

inline bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// This process becomes root of a user namespace (mapped to its own ids) with its own mounts.
inline bool enterMountNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    writeProcFile("/proc/self/setgroups", "deny");
    if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// `dir` becomes an empty read-only file system.
inline bool mountReadOnly(const std::string& dir) {
    return enterMountNamespace() && ::mount("none", dir.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
}

// `dir` becomes an empty file system with room for `inodes` inodes (the root folder is one).
inline bool mountFewInodes(const std::string& dir, int inodes) {
    const std::string options = "size=1m,nr_inodes=" + std::to_string(inodes);
    return enterMountNamespace() && ::mount("none", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Runs `body` in a forked child and answers the child's exit code (what body returns or
// `_exit`s with); -1 when no child could be made or it did not exit.
inline int exitCodeOfChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace tuka::test

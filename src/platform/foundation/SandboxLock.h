#pragma once
// One client per sandbox: an exclusive lock on the sandbox folder itself, held while the lock
// object lives (the program keeps it for its whole life). <root>/tuka.lock holds the holder's
// pid, for a second client to name; deleting it does not let go of the lock. The lock goes
// with its process, so a dead holder's lock does not count.
#include <string>
#include <string_view>

namespace plat {

class SandboxLock {
public:
    enum class State {
        Held,        // this process holds the sandbox
        InUse,       // another process does: holder()
        Unwritable,  // the root cannot be made or written: error()
    };

    // Makes the root (0700) if missing and tries the lock once, without waiting.
    static SandboxLock take(const std::string& root);

    SandboxLock(SandboxLock&& other) noexcept;
    SandboxLock& operator=(SandboxLock&& other) noexcept;
    SandboxLock(const SandboxLock&) = delete;
    SandboxLock& operator=(const SandboxLock&) = delete;
    ~SandboxLock();  // lets go

    State state() const { return state_; }
    long holder() const { return holder_; }  // InUse: the holder's pid, 0 when it is not known
    // Unwritable: why ("not a folder", "cannot make the folder /ro/home: Read-only file system",
    // "tuka.lock: ...").
    const std::string& error() const { return error_; }
    // Held: a lock file that could not serve and was set aside, said in one line; else empty.
    const std::string& note() const { return note_; }

    static constexpr const char* kFileName = "tuka.lock";
    // The pid a lock file's first bytes hold: decimal digits up to a newline, else 0.
    static long holderIn(std::string_view bytes);

private:
    SandboxLock() = default;
    int fd_ = -1;
    State state_ = State::Unwritable;
    long holder_ = 0;
    std::string error_;
    std::string note_;
    std::string root_;  // held: the path writes are checked against
};

}  // namespace plat

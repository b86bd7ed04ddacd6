#pragma once
// The sound's system library (SDL, with ALSA, PulseAudio and the window system's parts it
// links) is loaded when the sound code first calls into it, not when the program starts: a
// client that plays nothing never maps it. The SDL functions the sound code calls are defined
// under their own names (DesktopLibraries.cpp) and forward to the loaded library; when it
// cannot be loaded they answer as SDL does on failure.
#include <atomic>
#include <mutex>

namespace plat {

class OnDemandLibrary {
public:
    constexpr explicit OnDemandLibrary(const char* soname) : soname_(soname) {}
    OnDemandLibrary(const OnDemandLibrary&) = delete;
    OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

    // The named function, loading the library on the first call; null when the library or the
    // name is missing (the reason in error()). The library stays loaded for the process.
    void* symbol(const char* name);
    bool loaded() const { return handle_.load(std::memory_order_acquire) != nullptr; }
    // The first failure, empty when none; once set the text stays as it is for the process.
    const char* error() const;
    const char* soname() const { return soname_; }

    static OnDemandLibrary& sdl();

private:
    const char* soname_;
    std::atomic<void*> handle_{nullptr};
    mutable std::mutex mutex_;
    bool tried_ = false;
    char error_[256] = {};
};

}  // namespace plat

/*
 * Defines SDL's subsystem and audio functions under their own C names, each forwarding to the same
 * function in the shared library, which is opened on the first call that needs it. Each function
 * caches the address it finds in its own atomic slot, while OnDemandLibrary makes a single dlopen
 * attempt under its mutex and keeps the first failure text, which SDL_GetError then reports.
 */
#include "platform/display/DesktopLibraries.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>

namespace plat {

void* OnDemandLibrary::symbol(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    void* handle = handle_.load(std::memory_order_acquire);
    if (!handle && !tried_) {
        // Set before dlopen and never cleared, so a library that failed to open is not tried
        // again: later calls return null at once.
        tried_ = true;
        // Local: the names are found through the handle only, never in place of the program's.
        handle = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            handle_.store(handle, std::memory_order_release);
        } else {
            const char* why = dlerror();
            // dlerror can return null, and the soname then stands as the reason.
            std::snprintf(error_, sizeof error_, "%s", why ? why : soname_);
        }
    }
    if (!handle) return nullptr;
    dlerror();
    void* found = dlsym(handle, name);
    // Only the first failure is kept, so a missing name is recorded only while error_ is still
    // empty, e.g. "libSDL2-2.0.so.0: no SDL_NewAudioStream".
    if (!found && !error_[0]) std::snprintf(error_, sizeof error_, "%s: no %s", soname_, name);
    return found;
}

const char* OnDemandLibrary::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

// Never unloaded: its threads (sound, the window system's) may run until the process ends.
OnDemandLibrary& OnDemandLibrary::sdl() {
    // constinit with the constexpr constructor makes this object ready before any dynamic
    // initialization, so a forwarder called from another static initializer still finds it.
    static constinit OnDemandLibrary library("libSDL2-2.0.so.0");
    return library;
}

}  // namespace plat

namespace {

// The function `name` of the library, looked up once.
template <typename Function>
Function onDemand(plat::OnDemandLibrary& library, const char* name, std::atomic<void*>& slot) {
    // Once the slot holds an address, no lock is taken. A failed lookup leaves the slot null, so
    // each later call goes back through symbol().
    void* f = slot.load(std::memory_order_acquire);
    if (!f) {
        f = library.symbol(name);
        if (f) slot.store(f, std::memory_order_release);
    }
    // The address is cast to the exact type SDL.h declares, which the macro supplies as
    // decltype(&name).
    return reinterpret_cast<Function>(f);
}

}  // namespace

// Each forwarder answers `failed` when its library or function is missing.
#define TUKA_ON_DEMAND(library, failed, result, name, params, args)                              \
    extern "C" result name params {                                                              \
        static std::atomic<void*> slot{nullptr};                                                 \
        auto f = onDemand<decltype(&name)>(plat::OnDemandLibrary::library(), #name, slot);      \
        if (!f) return failed;                                                                   \
        return f args;                                                                           \
    }

// A void forwarder passes an empty failed, which expands to a bare return. SDL_GetError answers
// with the loader's own text.
TUKA_ON_DEMAND(sdl, -1, int, SDL_InitSubSystem, (Uint32 flags), (flags))
TUKA_ON_DEMAND(sdl, , void, SDL_QuitSubSystem, (Uint32 flags), (flags))
TUKA_ON_DEMAND(sdl, plat::OnDemandLibrary::sdl().error(), const char*, SDL_GetError, (void), ())

// Sound.
TUKA_ON_DEMAND(sdl, -1, int, SDL_GetNumAudioDevices, (int capture), (capture))
TUKA_ON_DEMAND(sdl, 0, SDL_AudioDeviceID, SDL_OpenAudioDevice,
               (const char* device, int capture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int changes),
               (device, capture, desired, obtained, changes))
TUKA_ON_DEMAND(sdl, , void, SDL_PauseAudioDevice, (SDL_AudioDeviceID device, int pause), (device, pause))
TUKA_ON_DEMAND(sdl, , void, SDL_CloseAudioDevice, (SDL_AudioDeviceID device), (device))
TUKA_ON_DEMAND(sdl, nullptr, SDL_AudioStream*, SDL_NewAudioStream,
               (const SDL_AudioFormat fromFormat, const Uint8 fromChannels, const int fromRate,
                const SDL_AudioFormat toFormat, const Uint8 toChannels, const int toRate),
               (fromFormat, fromChannels, fromRate, toFormat, toChannels, toRate))
TUKA_ON_DEMAND(sdl, -1, int, SDL_AudioStreamPut, (SDL_AudioStream * stream, const void* data, int length),
               (stream, data, length))
TUKA_ON_DEMAND(sdl, -1, int, SDL_AudioStreamGet, (SDL_AudioStream * stream, void* data, int length),
               (stream, data, length))
TUKA_ON_DEMAND(sdl, 0, int, SDL_AudioStreamAvailable, (SDL_AudioStream * stream), (stream))
TUKA_ON_DEMAND(sdl, -1, int, SDL_AudioStreamFlush, (SDL_AudioStream * stream), (stream))
TUKA_ON_DEMAND(sdl, , void, SDL_FreeAudioStream, (SDL_AudioStream * stream), (stream))

#undef TUKA_ON_DEMAND

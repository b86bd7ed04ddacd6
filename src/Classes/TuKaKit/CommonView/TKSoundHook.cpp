#include "Classes/TuKaKit/CommonView/TKSoundHook.h"

#include <mutex>

namespace {
std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}
TKSoundHook::Player& hookPlayer() {
    static TKSoundHook::Player p;
    return p;
}
}  // namespace

void TKSoundHook::setPlayer(Player player) {
    std::lock_guard lock(hookMutex());
    hookPlayer() = std::move(player);
}

void TKSoundHook::play(const std::string& soundName) {
    Player p;
    {
        std::lock_guard lock(hookMutex());
        p = hookPlayer();
    }
    // Outside the lock: the player may register another one.
    if (p) p(soundName);
}

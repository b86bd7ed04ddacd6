#include "Classes/TuKaKit/CommonView/TKSoundHook.h"

#include <mutex>

#include "platform/foundation/Services.h"

namespace {
plat::Hook<void(const std::string&)>& hookPlayer() {
    static auto& hook = plat::Hook<void(const std::string&)>::make();
    return hook;
}
}  // namespace

void TKSoundHook::setPlayer(Player player) {
    hookPlayer().set(std::move(player));
}

void TKSoundHook::play(const std::string& soundName) {
    const Player p = hookPlayer().get();
    // Outside the lock: the player may register another one.
    if (p) p(soundName);
}

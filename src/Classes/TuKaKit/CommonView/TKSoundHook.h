#pragma once
// Interface sounds of the common views ("sfx_click" of every button, "error" of a failure
// toast). The audio manager registers its player here at start-up; until one is registered,
// nothing plays. Any thread.
#include <functional>
#include <string>

class TKSoundHook {
public:
    using Player = std::function<void(const std::string& soundName)>;

    static void setPlayer(Player player);  // an empty player silences again
    static void play(const std::string& soundName);

private:
    TKSoundHook() = delete;
};

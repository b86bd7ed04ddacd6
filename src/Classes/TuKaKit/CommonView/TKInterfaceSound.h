#pragma once
// The short interface sounds of the common views ("sfx_success", "sfx_star_%d") go through this
// one seam: the audio manager installs its player at start-up; until then nothing plays.
// Main thread only.
#include <functional>
#include <string>

namespace TKInterfaceSound {

using Player = std::function<void(const std::string& name)>;

// Replaces the player (an empty one plays nothing).
void setPlayer(Player player);
// Plays the named sound through the player.
void startPlayAudioFile(const std::string& name);

}  // namespace TKInterfaceSound

/*
 * Keeps the single player in a function-local static and calls it only when it is not empty.
 */
#include "Classes/TuKaKit/CommonView/TKInterfaceSound.h"

namespace TKInterfaceSound {
namespace {

Player& player() {
    static Player p;
    return p;
}

}  // namespace

void setPlayer(Player p) { player() = std::move(p); }

void startPlayAudioFile(const std::string& name) {
    if (auto& p = player()) p(name);
}

}  // namespace TKInterfaceSound

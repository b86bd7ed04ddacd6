/*
 * Plays one listed interface sound per play() call. Each play is logged to AudioSimulator; then,
 * when a back end exists, the sound's bytes are fetched, decoded and started under a fresh id that
 * nothing later stops.
 */
#include "platform/audio/SystemSound.h"

#include "platform/audio/AudioSimulator.h"
#include "platform/audio/WaveCodec.h"

namespace plat {

std::shared_ptr<SystemSound> SystemSound::create(const std::string& name, const std::string& type) {
    auto entry = SoundManifest::find(name, type);
    if (!entry) return nullptr;
    // Key is private, so only create makes instances, and only for listed sounds.
    return std::make_shared<SystemSound>(Key{}, std::move(*entry));
}

SystemSound::SystemSound(Key, SoundEntry entry) : entry_(std::move(entry)) {}

void SystemSound::play() {
    AudioSimulator& sim = AudioSimulator::shared();
    sim.logSound({PlayedSound::Kind::InterfaceSound, entry_.name, entry_.duration, 1.0f, Date::now()});
    auto backend = sim.backend();
    if (!backend) return;
    auto data = SoundManifest::data(entry_.name, entry_.type);
    if (!data) return;
    if (auto sound = WaveCodec::decode(*data)) {
        const std::uint64_t id = sim.nextId();
        // The device lets the sound run out by itself; nothing here waits for it.
        backend->startOutput(id, *sound, 0, 1.0f);
    }
}

}  // namespace plat

#pragma once
// A short interface sound ("sfx_click") from the client's sounds: fire and forget, no
// callback, no volume of its own. Logged by AudioSimulator; silent without a sound device.
#include <memory>
#include <string>

#include "platform/audio/SoundManifest.h"

namespace plat {

class SystemSound {
    struct Key {};

public:
    // Nothing when the name and type are not among the client's sounds.
    static std::shared_ptr<SystemSound> create(const std::string& name, const std::string& type);
    SystemSound(Key, SoundEntry entry);

    const SoundEntry& entry() const { return entry_; }
    void play();

private:
    SoundEntry entry_;
};

}  // namespace plat

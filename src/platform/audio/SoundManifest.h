#pragma once
// The client's own sounds: resources/sounds.tsv lists each by name, type ("m4a") and length in
// seconds. The build synthesises a WAVE file for each; where that file is missing the sound is
// played as a soft tone of its length, so players, meters and the sound log still see it.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace plat {

struct SoundEntry {
    std::string name;
    std::string type;
    double duration = 0;  // seconds
};

class SoundManifest {
public:
    // The entry of a name and type ("sfx_click", "m4a"); a file name with the type ("x.m4a")
    // and an empty type mean the same. Nothing when the sound is not listed.
    static std::optional<SoundEntry> find(const std::string& name, const std::string& type);
    // The bytes of a listed sound, as a player takes them; nothing when not listed.
    static std::optional<Data> data(const std::string& name, const std::string& type);

    // Tests and tools.
    static std::vector<SoundEntry> entries();
    static void add(const SoundEntry& entry);
    static void reload();

    SoundManifest() = delete;
};

}  // namespace plat

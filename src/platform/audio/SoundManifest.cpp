/*
 * Keeps a process-wide table of the client's sounds, keyed by name and type and guarded by one
 * mutex; every public call loads the table on first use. find normalises the name with key(), data
 * turns an entry into WAVE bytes from the bundled file or from a synthesised tone, and add and
 * reload edit the table for tests and tools.
 */
#include "platform/audio/SoundManifest.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <numbers>
#include <sstream>

#include "platform/audio/PcmSound.h"
#include "platform/audio/WaveCodec.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/ResourceTable.h"

namespace plat {
namespace {

constexpr int kToneRate = 8000;
constexpr double kLongestSound = 60.0;  // a listed length beyond this is a typo, not a sound

struct Manifest {
    std::mutex mutex;
    bool loaded = false;
    std::map<std::pair<std::string, std::string>, SoundEntry> entries;

    // The table loads once per reload. A row needs a tab-separated name, type and length, and is
    // dropped when the name is empty or the length is not finite, is negative or is over
    // kLongestSound. A later row with the same name and type replaces an earlier one.
    void loadLocked() {
        if (loaded) return;
        loaded = true;
        entries.clear();
        for (const std::string& line : resourceTableRows("sounds.tsv")) {
            std::istringstream fields(line);
            SoundEntry e;
            if (std::getline(fields, e.name, '\t') && std::getline(fields, e.type, '\t') && (fields >> e.duration) &&
                !e.name.empty() && std::isfinite(e.duration) && e.duration >= 0 && e.duration <= kLongestSound)
                entries[{e.name, e.type}] = e;
        }
    }
};

Manifest& manifest() {
    static Manifest m;
    return m;
}

// "x.m4a" with type "" or "m4a" is ("x", "m4a").
std::pair<std::string, std::string> key(const std::string& name, const std::string& type) {
    // The suffix is split off only when the dot is not the first character and the type is empty
    // or equals the suffix: "x.m4a" with "wav" stays ("x.m4a", "wav"), and ".m4a" stays whole.
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && (type.empty() || name.compare(dot + 1, std::string::npos, type) == 0))
        return {name.substr(0, dot), name.substr(dot + 1)};
    return {name, type};
}

// A soft tone that swells and fades, so a meter reading it moves.
PcmSound tone(const SoundEntry& e) {
    PcmSound s;
    s.sampleRate = kToneRate;
    s.channels = 1;
    s.name = e.name;
    // A 0.5 s entry gives 4000 frames. The half-sine envelope rises from 0 to 1 at the middle and
    // falls back, scaling a 660 Hz sine with a peak of 8000.
    const auto frames = static_cast<std::size_t>(std::llround(e.duration * kToneRate));
    s.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kToneRate;
        const double envelope = std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(frames));
        s.samples[i] = static_cast<std::int16_t>(std::lround(8000.0 * envelope * std::sin(2 * std::numbers::pi * 660.0 * t)));
    }
    return s;
}

}  // namespace

std::optional<SoundEntry> SoundManifest::find(const std::string& name, const std::string& type) {
    Manifest& m = manifest();
    std::lock_guard lock(m.mutex);
    m.loadLocked();
    auto it = m.entries.find(key(name, type));
    if (it == m.entries.end()) return std::nullopt;
    return it->second;
}

std::optional<Data> SoundManifest::data(const std::string& name, const std::string& type) {
    auto entry = find(name, type);
    if (!entry) return std::nullopt;
    // The build's own sound file when there is one; a tone of the listed length otherwise.
    if (auto path = Bundle::main().pathForResource(entry->name, entry->type)) {
        // 4 << 20 is 4 MiB; a larger, unreadable or non-WAVE file falls through to the tone.
        constexpr std::size_t kMaxSoundBytes = 4 << 20;
        auto size = file::size(*path);
        if (size && *size <= kMaxSoundBytes) {
            auto bytes = file::read(*path);
            auto sound = bytes ? WaveCodec::decode(*bytes) : std::nullopt;
            if (sound) {
                sound->name = entry->name;  // so players and the sound log name it
                return WaveCodec::encode(*sound);
            }
        }
    }
    return WaveCodec::encode(tone(*entry));
}

std::vector<SoundEntry> SoundManifest::entries() {
    Manifest& m = manifest();
    std::lock_guard lock(m.mutex);
    m.loadLocked();
    std::vector<SoundEntry> out;
    // Entries come out in map order, sorted by name and then by type.
    for (const auto& [k, e] : m.entries) out.push_back(e);
    return out;
}

void SoundManifest::add(const SoundEntry& entry) {
    Manifest& m = manifest();
    std::lock_guard lock(m.mutex);
    m.loadLocked();
    // Loading first keeps the lazy load from clearing this entry later; reload() still drops it.
    m.entries[{entry.name, entry.type}] = entry;
}

void SoundManifest::reload() {
    Manifest& m = manifest();
    std::lock_guard lock(m.mutex);
    m.loaded = false;
    m.loadLocked();
}

}  // namespace plat

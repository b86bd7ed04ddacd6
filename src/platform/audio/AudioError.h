#pragma once
// What the sound stand-ins report when something cannot be made or played.
#include <string>

namespace plat {

inline constexpr const char* kAudioErrorDomain = "plat.audio";

enum AudioErrorCode : int {
    AudioErrorUnsupportedFormat = 1,  // a recorder setting or player data this layer cannot handle
    AudioErrorFileNotWritable = 2,    // the recorder's file cannot be made
    AudioErrorNoData = 3,             // a player from empty data
    AudioErrorDecode = 4,             // data that is not a readable sound
    AudioErrorEncode = 5,             // the recording could not be written
    AudioErrorScripted = 6,           // a test made the device fail
};

struct AudioError {
    std::string domain = kAudioErrorDomain;
    int code = 0;
    std::string description;

    bool operator==(const AudioError&) const = default;
};

// The meters' floor: what silence, or metering switched off, reads (dB).
inline constexpr float kSilenceDecibels = -160.0f;

}  // namespace plat

#pragma once
// RIFF WAVE images of linear PCM, read and written in memory. Reading takes 8- and 16-bit PCM
// in any chunk order, with a format block of any size; a "LIST"/"INFO" chunk may name the
// sound ("INAM"). Every size is checked against the data: outside bytes never read past it.
#include <optional>

#include "platform/audio/AudioError.h"
#include "platform/audio/PcmSound.h"
#include "platform/foundation/Value.h"

namespace plat {

class WaveCodec {
public:
    // Nothing, and the reason in *error, when the bytes are not a WAVE image of linear PCM.
    // A data chunk that claims more than the image holds is read as far as it goes.
    static std::optional<PcmSound> decode(const Data& bytes, AudioError* error = nullptr);
    // The sound as a canonical WAVE image, its name in an "INAM" entry when it has one.
    static Data encode(const PcmSound& sound);

    WaveCodec() = delete;
};

}  // namespace plat

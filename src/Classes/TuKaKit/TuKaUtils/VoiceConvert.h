#pragma once
// Voice files: the recorder's 16-bit mono PCM at 8000 Hz to an AMR-NB file image (12.2 kbit/s)
// for the server, and an AMR-NB image back to a RIFF WAVE image for the player.
#include <optional>

#include "platform/foundation/Value.h"

// The recorder's file (raw samples, or the recorder's CAF container) to an AMR-NB image
// ("#!AMR\n" and 32-byte frames). Also leaves the image in the caches folder as "88.amr".
// Nothing when there are no samples, or for any layout but mono 16-bit.
std::optional<plat::Data> convertPcmToAmr(const plat::Data& pcm, int channels, int bitsPerSample);

// An AMR-NB image to a WAVE image (mono, 8000 Hz, 16 bits). Nothing when the input is empty or
// lacks the magic; the input itself when its first frame cannot be read.
std::optional<plat::Data> convertAmrToWave(const plat::Data& amr);

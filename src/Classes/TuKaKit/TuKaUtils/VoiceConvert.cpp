#include "Classes/TuKaKit/TuKaUtils/VoiceConvert.h"

#include <array>
#include <cstring>
#include <string_view>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/WriteFailures.h"

namespace {

constexpr std::string_view kAmrMagic = "#!AMR\n";
constexpr std::size_t kSamplesPerFrame = 160;               // 20 ms at 8000 Hz
constexpr std::size_t kPcmFrameBytes = kSamplesPerFrame * 2;  // 16-bit samples
constexpr std::size_t kMaxAmrFrameBytes = 32;               // 12.2 kbit/s, header included
constexpr std::size_t kWaveHeaderBytes = 48;

// Bytes of a stored frame, header byte included, by frame type (bits 6..3 of the header).
// Types 8 to 15 carry no speech bits: the header alone.
constexpr std::array<std::size_t, 16> kFrameSizes = {13, 14, 16, 18, 20, 21, 27, 32,
                                                     1,  1,  1,  1,  1,  1,  1,  1};

std::uint64_t readBigEndian64(const plat::Data& d, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | d[at + i];
    return v;
}

bool hasTag(const plat::Data& d, std::size_t at, std::string_view tag) {
    return at + tag.size() <= d.size() && std::memcmp(d.data() + at, tag.data(), tag.size()) == 0;
}

// Where the samples start in the recorder's file. Anything but the expected CAF layout
// ("desc", "free", "data" in that order) is taken as samples from the first byte.
std::size_t sampleOffset(const plat::Data& d) {
    if (!hasTag(d, 0, "caff")) return 0;
    constexpr std::string_view kChunks[] = {"desc", "free", "data"};
    std::uint64_t pos = 8;
    for (std::string_view expected : kChunks) {
        if (pos + 12 > d.size()) return 0;
        const auto at = static_cast<std::size_t>(pos);
        if (!hasTag(d, at, expected)) return 0;
        // Only the low 32 bits of the 64-bit size count.
        const std::uint32_t size = static_cast<std::uint32_t>(readBigEndian64(d, at + 4));
        if (size == 0) return 0;
        if (expected == "data") return at + 12;
        pos += 12 + std::uint64_t{size};
    }
    return 0;
}

void appendLittleEndian(plat::Data& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void appendTag(plat::Data& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

plat::Data waveHeader(std::uint32_t dataBytes) {
    plat::Data h;
    h.reserve(kWaveHeaderBytes);
    appendTag(h, "RIFF");
    appendLittleEndian(h, 40 + dataBytes, 4);
    appendTag(h, "WAVE");
    appendTag(h, "fmt ");
    appendLittleEndian(h, 20, 4);     // format block, padded to 20 bytes
    appendLittleEndian(h, 1, 2);      // PCM
    appendLittleEndian(h, 1, 2);      // mono
    appendLittleEndian(h, 8000, 4);   // samples per second
    appendLittleEndian(h, 16000, 4);  // bytes per second
    appendLittleEndian(h, 2, 2);      // bytes per sample frame
    appendLittleEndian(h, 16, 2);     // bits per sample
    appendLittleEndian(h, 0, 2);      // no format extension
    appendLittleEndian(h, 0, 2);      // padding
    appendTag(h, "data");
    appendLittleEndian(h, dataBytes, 4);
    return h;
}

}  // namespace

std::optional<plat::Data> convertPcmToAmr(const plat::Data& pcm, int channels, int bitsPerSample) {
    // The frames are cut as mono 16-bit; any other layout would encode noise.
    if (channels != 1 || bitsPerSample != 16) return std::nullopt;
    const std::size_t start = sampleOffset(pcm);
    if (start >= pcm.size()) return std::nullopt;

    plat::Data out(kAmrMagic.begin(), kAmrMagic.end());
    out.reserve(kAmrMagic.size() + (pcm.size() - start) / kPcmFrameBytes * kMaxAmrFrameBytes);

    void* encoder = Encoder_Interface_init(0);
    if (!encoder) return std::nullopt;
    for (std::size_t pos = start; pcm.size() - pos >= kPcmFrameBytes; pos += kPcmFrameBytes) {
        // A fresh copy for every frame: the encoder writes into its input despite the const.
        std::array<short, kSamplesPerFrame> speech;
        for (std::size_t i = 0; i < kSamplesPerFrame; ++i) {
            const std::uint8_t* s = pcm.data() + pos + 2 * i;
            speech[i] = static_cast<short>(static_cast<std::uint16_t>(s[0] | (s[1] << 8)));
        }
        std::array<unsigned char, 64> frame{};
        const int written = Encoder_Interface_Encode(encoder, MR122, speech.data(), frame.data(), 0);
        if (written > 0) {
            const auto n = std::min(static_cast<std::size_t>(written), frame.size());
            out.insert(out.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    Encoder_Interface_exit(encoder);

    // The order store reads the last recording back from here to resend a voice order.
    // One that cannot be kept takes the older one with it: a resend must not carry another voice.
    const std::string last = plat::file::join(plat::Sandbox::caches(), "88.amr");
    const bool saved = plat::file::writeAtomic(last, out);
    plat::WriteFailures::note("the last recording", saved, "a resend cannot reuse it; the next recording tries again");
    if (!saved) plat::file::remove(last);
    return out;
}

std::optional<plat::Data> convertAmrToWave(const plat::Data& amr) {
    if (amr.empty() || !hasTag(amr, 0, kAmrMagic)) return std::nullopt;

    std::size_t pos = kAmrMagic.size();
    // The first frame sets the header byte and size that every later frame must have.
    if (pos + 1 >= amr.size()) return amr;
    const std::uint8_t header = amr[pos];
    const std::size_t frameSize = kFrameSizes[(header >> 3) & 15];
    if (frameSize <= 1 || pos + frameSize > amr.size()) return amr;

    void* decoder = Decoder_Interface_init();
    if (!decoder) return std::nullopt;
    plat::Data samples;
    std::uint32_t frames = 0;
    auto decodeAt = [&](std::size_t at) {
        std::array<unsigned char, kMaxAmrFrameBytes> frame{};
        std::memcpy(frame.data(), amr.data() + at, frameSize);
        std::array<short, kSamplesPerFrame> pcm{};
        Decoder_Interface_Decode(decoder, frame.data(), pcm.data(), 0);
        for (short s : pcm) appendLittleEndian(samples, static_cast<std::uint16_t>(s), 2);
        ++frames;
    };

    decodeAt(pos);
    pos += frameSize;
    for (;;) {
        // Bytes that are not the header byte are skipped; a frame cut off at the end ends it.
        while (pos < amr.size() && amr[pos] != header) ++pos;
        if (pos >= amr.size() || amr.size() - pos < frameSize) break;
        decodeAt(pos);
        pos += frameSize;
    }
    Decoder_Interface_exit(decoder);

    plat::Data wave = waveHeader(frames * static_cast<std::uint32_t>(kPcmFrameBytes));
    wave.insert(wave.end(), samples.begin(), samples.end());
    return wave;
}

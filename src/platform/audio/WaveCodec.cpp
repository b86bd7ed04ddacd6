/*
 * Reads and writes WAVE images in memory. decode walks the RIFF chunks after the 12-byte header,
 * taking the format block, the data chunk and an optional LIST name, then widens 8- or 16-bit
 * samples to 16-bit. encode writes a 16-bit image with a format block, an optional LIST/INFO name
 * and then the data. decode reports every failure through fail, which fills the caller's error
 * when one is given.
 */
#include "platform/audio/WaveCodec.h"

#include <cstring>
#include <string_view>

namespace plat {
namespace {

constexpr int kMaxChannels = 8;
constexpr int kMaxSampleRate = 384000;

std::uint32_t le32(const Data& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

std::uint16_t le16(const Data& d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

// The bounds check lets callers probe any offset; a tag that would run past the end does not
// match.
bool tagAt(const Data& d, std::size_t at, std::string_view tag) {
    return at + tag.size() <= d.size() && std::memcmp(d.data() + at, tag.data(), tag.size()) == 0;
}

void putTag(Data& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

void putLe(Data& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::optional<PcmSound> fail(AudioError* error, int code, const char* what) {
    if (error) *error = AudioError{kAudioErrorDomain, code, what};
    return std::nullopt;
}

// The name in a "LIST" chunk of type "INFO", if it has an "INAM" entry.
std::string infoName(const Data& d, std::size_t start, std::size_t end) {
    // Each INFO entry is a tag, a 4-byte size and a body padded to an even length. An entry whose
    // size runs past the chunk ends the search, and the name stops at its first NUL.
    if (end - start < 4 || !tagAt(d, start, "INFO")) return {};
    std::size_t at = start + 4;
    while (at + 8 <= end) {
        const std::size_t size = le32(d, at + 4);
        const std::size_t body = at + 8;
        if (size > end - body) break;
        if (tagAt(d, at, "INAM")) {
            std::string name(reinterpret_cast<const char*>(d.data() + body), size);
            if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
            return name;
        }
        at = body + size + (size & 1);
    }
    return {};
}

}  // namespace

std::optional<PcmSound> WaveCodec::decode(const Data& d, AudioError* error) {
    if (d.empty()) return fail(error, AudioErrorNoData, "No sound data");
    if (d.size() < 12 || !tagAt(d, 0, "RIFF") || !tagAt(d, 8, "WAVE"))
        return fail(error, AudioErrorDecode, "Not a WAVE image");

    bool haveFormat = false;
    int bits = 0;
    PcmSound sound;
    std::size_t dataStart = 0, dataSize = 0;
    bool haveData = false;

    std::size_t at = 12;
    while (at + 8 <= d.size()) {
        // The loop stops when fewer than 8 header bytes remain; unknown chunks are skipped by
        // their size, plus a pad byte when the size is odd.
        const std::size_t size = le32(d, at + 4);
        const std::size_t body = at + 8;
        const std::size_t avail = d.size() - body;
        if (tagAt(d, at, "fmt ")) {
            if (size < 16 || size > avail) return fail(error, AudioErrorDecode, "Broken format block");
            const int format = le16(d, body);
            sound.channels = le16(d, body + 2);
            // Clamping before the cast keeps a huge 32-bit rate from wrapping to a negative int;
            // the clamped value then fails the range check.
            sound.sampleRate = static_cast<int>(std::min<std::uint32_t>(le32(d, body + 4), kMaxSampleRate + 1));
            bits = le16(d, body + 14);
            if (format != 1) return fail(error, AudioErrorUnsupportedFormat, "Not linear PCM");
            if (sound.channels < 1 || sound.channels > kMaxChannels || sound.sampleRate < 1 ||
                sound.sampleRate > kMaxSampleRate || (bits != 8 && bits != 16))
                return fail(error, AudioErrorUnsupportedFormat, "Unsupported PCM layout");
            haveFormat = true;
        } else if (tagAt(d, at, "data")) {
            // A stream cut short (or a writer that never filled in the size) plays what is there.
            dataStart = body;
            dataSize = std::min(size, avail);
            haveData = true;
            if (size > avail) break;
        } else if (tagAt(d, at, "LIST")) {
            if (size <= avail) sound.name = infoName(d, body, body + size);
        }
        // Any chunk that claims more bytes than remain ends the walk, because nothing after it can
        // be located.
        if (size > avail) break;
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) return fail(error, AudioErrorDecode, "No format or data chunk");

    const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
    const std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(sound.channels);
    // Partial frames at the end are dropped, so every read below stays within dataSize: 7 bytes of
    // 16-bit stereo give 1 frame.
    const std::size_t frames = dataSize / frameBytes;
    sound.samples.resize(frames * static_cast<std::size_t>(sound.channels));
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const std::size_t p = dataStart + i * bytesPerSample;
        // 8-bit PCM is unsigned: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        sound.samples[i] = bits == 16 ? static_cast<std::int16_t>(le16(d, p))
                                      : static_cast<std::int16_t>((static_cast<int>(d[p]) - 128) * 256);
    }
    return sound;
}

Data WaveCodec::encode(const PcmSound& sound) {
    const auto channels = static_cast<std::uint32_t>(sound.channels > 0 ? sound.channels : 1);
    const auto rate = static_cast<std::uint32_t>(sound.sampleRate > 0 ? sound.sampleRate : 8000);
    const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);

    Data list;
    if (!sound.name.empty()) {
        putTag(list, "INFO");
        putTag(list, "INAM");
        // The size counts the NUL. An odd size gets a pad byte that the size does not include, so
        // the name "ab" makes a 16-byte LIST body.
        const auto nameBytes = static_cast<std::uint32_t>(sound.name.size() + 1);  // with its NUL
        putLe(list, nameBytes, 4);
        putTag(list, sound.name);
        list.push_back(0);
        if (nameBytes & 1) list.push_back(0);
    }

    Data out;
    putTag(out, "RIFF");
    const std::uint32_t listChunk = list.empty() ? 0 : 8 + static_cast<std::uint32_t>(list.size());
    // The RIFF size covers everything after its own 8-byte header: "WAVE", the 24-byte format
    // chunk, the LIST chunk and the data chunk. 100 mono samples without a name give 4+24+0+208 =
    // 236.
    putLe(out, 4 + (8 + 16) + listChunk + (8 + dataBytes), 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // PCM
    putLe(out, channels, 2);
    putLe(out, rate, 4);
    putLe(out, rate * channels * 2, 4);
    putLe(out, channels * 2, 2);
    putLe(out, 16, 2);
    if (!list.empty()) {
        putTag(out, "LIST");
        putLe(out, static_cast<std::uint32_t>(list.size()), 4);
        out.insert(out.end(), list.begin(), list.end());
    }
    putTag(out, "data");
    putLe(out, dataBytes, 4);
    for (std::int16_t s : sound.samples) putLe(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

}  // namespace plat

/*
 * Tests the conversion of 8 kHz mono 16-bit PCM into AMR frames and of AMR back into a WAVE file,
 * using a generated voice-like signal so the encoder gets realistic input. Small helpers build
 * that signal, turn samples into little-endian bytes and back, read header fields, and assemble
 * recorder-style container chunks. The fixture's frames helper encodes real speech and strips the
 * six magic bytes, so tests can splice whole frames, garbage and cut-off pieces at will. The tests
 * cover frame counting, the copy left in the caches folder, container skipping, loudness after a
 * round trip, the WAVE header layout and the handling of malformed AMR input.
 */
#include "Classes/TuKaKit/TuKaUtils/VoiceConvert.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include <gtest/gtest.h>
#include <opencore-amrnb/interf_enc.h>

#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"

namespace {

using plat::Data;

// Every AMR output starts with these six bytes, and AMR input lacking them is rejected; frame data
// begins right after them.
const Data kMagic = {0x23, 0x21, 0x41, 0x4D, 0x52, 0x0A};

// A voice-like signal: a gliding pitch with harmonics shaped by three formants, spoken in
// syllables with short pauses between them.
std::vector<short> speechLike(double seconds) {
    // 8000 samples a second, so each 0.02 s is one 160-sample frame.
    const int rate = 8000;
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::vector<short> out(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f0 = 140 + 40 * std::sin(2 * std::numbers::pi * 0.7 * t);
        // The phase is accumulated rather than computed from t, so the pitch can glide between 100
        // and 180 Hz without jumps in the wave.
        phase += 2 * std::numbers::pi * f0 / rate;
        const double syllable = std::fmod(t, 0.25) / 0.25;  // four syllables a second
        // A squared sine over the first 80% of each 0.25 s syllable (0.2 s, 1600 samples), then
        // exactly zero for the last 400 samples; the round-trip test measures these silent tails.
        const double envelope = syllable < 0.8 ? std::pow(std::sin(std::numbers::pi * syllable / 0.8), 2) : 0;
        const double f1 = 500 + 300 * std::sin(2 * std::numbers::pi * 1.3 * t);
        double v = 0;
        // Harmonics stay below 3600 Hz, under the 4000 Hz limit of an 8000 Hz rate; at f0 = 140
        // that is 25 of them (25 × 140 = 3500, 26 × 140 = 3640).
        for (int k = 1; k * f0 < 3600; ++k) {
            const double f = k * f0;
            // Three Gaussian bumps act as formants, the first wandering between 200 and 800 Hz,
            // plus a 0.05 floor so no harmonic vanishes.
            const double gain = std::exp(-std::pow((f - f1) / 200, 2)) +
                                0.6 * std::exp(-std::pow((f - 1500) / 250, 2)) +
                                0.3 * std::exp(-std::pow((f - 2600) / 300, 2)) + 0.05;
            v += gain * std::sin(k * phase) / std::sqrt(k);
        }
        out[i] = static_cast<short>(std::lround(2500 * envelope * v));
    }
    return out;
}

// Low byte first; going through uint16_t keeps the high byte of negative samples intact, so -2
// becomes FE FF.
Data bytesOf(const std::vector<short>& samples) {
    Data d;
    for (short s : samples) {
        d.push_back(static_cast<std::uint8_t>(s & 0xFF));
        d.push_back(static_cast<std::uint8_t>((static_cast<std::uint16_t>(s) >> 8) & 0xFF));
    }
    return d;
}

// Skips the 48-byte header (12 RIFF, 8 fmt header, 20 fmt body, 8 data header, as checked in
// WaveHeaderForOneFrame); an odd trailing byte is ignored.
std::vector<short> samplesOfWave(const Data& wave) {
    std::vector<short> out;
    for (std::size_t i = 48; i + 1 < wave.size(); i += 2)
        out.push_back(static_cast<short>(static_cast<std::uint16_t>(wave[i] | (wave[i + 1] << 8))));
    return out;
}

// Walks from the highest byte down, shifting earlier ones up, so the bytes 40 1F with bytes = 2
// read as 8000.
std::uint32_t le(const Data& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[at + static_cast<std::size_t>(i)];
    return v;
}

std::string tag(const Data& d, std::size_t at) { return std::string(d.begin() + at, d.begin() + at + 4); }

// Root mean square over [from, to); needs to > from.
double rms(const std::vector<short>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

Data concat(std::initializer_list<Data> parts) {
    Data out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Data slice(const Data& d, std::size_t from, std::size_t len) {
    return Data(d.begin() + from, d.begin() + from + len);
}

// CAF chunk header: type and a big-endian 64-bit size.
Data chunk(const std::string& type, std::uint64_t size, std::size_t bodyBytes) {
    Data c(type.begin(), type.end());
    for (int i = 7; i >= 0; --i) c.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    c.resize(c.size() + bodyBytes, 0x11);
    return c;
}

class VoiceConvertTest : public tuka::test::PlatformTest {
protected:
    // Real encoded frames of the speech-like signal.
    Data frames(std::size_t count) {
        // count × 0.02 s is count × 160 samples, exactly count frames, so after the magic is
        // dropped count × 32 bytes remain.
        auto amr = convertPcmToAmr(bytesOf(speechLike(0.02 * double(count))), 1, 16);
        return Data(amr->begin() + 6, amr->end());
    }
};

// Each whole 320-byte block gives one 32-byte frame and any rest is dropped: 959 = 2 × 320 + 319
// gives 6 + 64 = 70 bytes, 319 gives the magic alone, and empty input gives no value.
TEST_F(VoiceConvertTest, PcmToAmrFramesWholeBlocksOnly) {
    const Data pcm = bytesOf(speechLike(0.2));
    struct Case { std::size_t bytes; std::optional<std::size_t> amrBytes; };
    for (const Case& c : {Case{0, std::nullopt}, Case{319, 6}, Case{320, 38}, Case{640, 70},
                          Case{959, 70}, Case{1600, 166}}) {
        SCOPED_TRACE(c.bytes);
        auto amr = convertPcmToAmr(slice(pcm, 0, c.bytes), 1, 16);
        ASSERT_EQ(amr.has_value(), c.amrBytes.has_value());
        if (!amr) continue;
        ASSERT_EQ(amr->size(), *c.amrBytes);
        EXPECT_EQ(slice(*amr, 0, 6), kMagic);
        // Every frame of this encoding starts with the same header byte.
        for (std::size_t at = 6; at < amr->size(); at += 32) EXPECT_EQ((*amr)[at], 0x3C) << at;
    }
    // Only the recorder's layout is understood.
    EXPECT_FALSE(convertPcmToAmr(pcm, 2, 16));
    EXPECT_FALSE(convertPcmToAmr(pcm, 1, 8));
}

// Each conversion writes its result to 88.amr in the caches folder, replacing the previous copy
// even when the new one is shorter.
TEST_F(VoiceConvertTest, PcmToAmrLeavesCopyInCaches) {
    const std::string path = plat::file::join(plat::Sandbox::caches(), "88.amr");
    auto first = convertPcmToAmr(bytesOf(speechLike(0.1)), 1, 16);
    ASSERT_TRUE(first);
    EXPECT_EQ(plat::file::read(path), first);
    auto second = convertPcmToAmr(bytesOf(speechLike(0.04)), 1, 16);
    ASSERT_TRUE(second);
    EXPECT_EQ(plat::file::read(path), second);
}

TEST_F(VoiceConvertTest, RecorderContainerIsSkipped) {
    // 300 bytes over whole frames, so that any header bytes taken as samples add a frame.
    const Data samples = slice(bytesOf(speechLike(0.12)), 0, 1896);
    const Data caff = {'c', 'a', 'f', 'f', 0, 1, 0, 0};
    const Data body = concat({{0, 0, 0, 0}, samples});  // edit count, then the samples
    const Data desc = chunk("desc", 32, 32), free = chunk("free", 20, 20);

    // With the expected chunks the samples start after the 12-byte "data" header (the edit
    // count counts as two samples); the chunk's size is not used.
    const Data good = concat({caff, desc, free, chunk("data", 5, 0), body});
    EXPECT_EQ(convertPcmToAmr(good, 1, 16), convertPcmToAmr(body, 1, 16));

    // Any other layout is encoded whole, header bytes included.
    const Data wholeCases[] = {
        concat({caff, desc, chunk("info", 8, 8), free, chunk("data", 5, 0), body}),
        concat({caff, free, desc, chunk("data", 5, 0), body}),
        concat({caff, desc, chunk("free", 0, 0), chunk("data", 5, 0), body}),
        concat({caff, desc, chunk("free", 0x100000000ULL, 0), chunk("data", 5, 0), body}),
        concat({caff, desc, chunk("free", 1u << 20, 0), chunk("data", 5, 0), body}),  // past the end
    };
    for (const Data& whole : wholeCases) {
        auto amr = convertPcmToAmr(whole, 1, 16);
        ASSERT_TRUE(amr);
        // For the first case 8 + 44 + 20 + 32 + 12 + 1900 = 2016 bytes give 6 frames, against 5
        // for the body alone.
        EXPECT_EQ(amr->size(), 6 + whole.size() / 320 * 32);
        EXPECT_GT(amr->size(), 6 + body.size() / 320 * 32);
    }

    // A "data" header with nothing after it leaves no samples.
    EXPECT_FALSE(convertPcmToAmr(concat({caff, desc, free, chunk("data", 5, 0)}), 1, 16));
}

TEST_F(VoiceConvertTest, SpeechSurvivesRoundTripAtSameLoudness) {
    const auto original = speechLike(3.0);
    auto amr = convertPcmToAmr(bytesOf(original), 1, 16);
    ASSERT_TRUE(amr);
    ASSERT_EQ(amr->size(), 6 + 150 * 32u);  // 3 s are 150 frames, about a tenth of the PCM
    auto wave = convertAmrToWave(*amr);
    ASSERT_TRUE(wave);
    const auto decoded = samplesOfWave(*wave);
    // The decoder gives back 160 samples per frame, so 150 frames return all 24000 samples.
    ASSERT_EQ(decoded.size(), original.size());

    const double in = rms(original, 0, original.size()), out = rms(decoded, 0, decoded.size());
    EXPECT_NEAR(20 * std::log10(out / in), 0.0, 1.5);
    // The loudness follows the syllables: every quarter second loud, then silent.
    for (std::size_t s = 0; s + 2000 <= original.size(); s += 2000) {
        SCOPED_TRACE(s);
        const double voiced = rms(decoded, s + 400, s + 1200), pause = rms(decoded, s + 1650, s + 1950);
        EXPECT_NEAR(voiced / rms(original, s + 400, s + 1200), 1.0, 0.3);
        EXPECT_LT(pause, voiced / 10);
    }
}

TEST_F(VoiceConvertTest, WaveHeaderForOneFrame) {
    auto wave = convertAmrToWave(concat({kMagic, frames(1)}));
    ASSERT_TRUE(wave);
    const Data& w = *wave;
    // 48 header bytes plus 160 samples × 2; the RIFF size is the total minus 8, the byte rate 8000
    // × 2.
    ASSERT_EQ(w.size(), 368u);
    EXPECT_EQ(tag(w, 0), "RIFF");
    EXPECT_EQ(le(w, 4, 4), 360u);
    EXPECT_EQ(tag(w, 8), "WAVE");
    EXPECT_EQ(tag(w, 12), "fmt ");
    EXPECT_EQ(le(w, 16, 4), 20u);
    EXPECT_EQ(le(w, 20, 2), 1u);
    EXPECT_EQ(le(w, 22, 2), 1u);
    EXPECT_EQ(le(w, 24, 4), 8000u);
    EXPECT_EQ(le(w, 28, 4), 16000u);
    EXPECT_EQ(le(w, 32, 2), 2u);
    EXPECT_EQ(le(w, 34, 2), 16u);
    // The fmt body is 20 bytes, so four zero bytes follow the bits-per-sample field.
    EXPECT_EQ(le(w, 36, 4), 0u);
    EXPECT_EQ(tag(w, 40), "data");
    EXPECT_EQ(le(w, 44, 4), 320u);
}

TEST_F(VoiceConvertTest, AmrWithoutReadableStart) {
    const Data f = frames(2);
    EXPECT_FALSE(convertAmrToWave({}));
    EXPECT_FALSE(convertAmrToWave(f));                                   // no magic
    // With the magic whole but no usable first frame, the input comes back as it was instead of as
    // a WAVE.
    EXPECT_FALSE(convertAmrToWave({0x23, 0x21, 0x41, 0x4D, 0x52}));     // magic cut off
    // Returned unchanged: nothing after the magic, a lone header, a first frame cut off,
    // a header-only first frame.
    const Data unchanged[] = {kMagic, concat({kMagic, {0x3C}}), concat({kMagic, slice(f, 0, 31)}),
                              concat({kMagic, {0x7C}, f}), concat({kMagic, {0x44}, f})};
    for (const Data& amr : unchanged) EXPECT_EQ(convertAmrToWave(amr), amr);
}

TEST_F(VoiceConvertTest, AmrFramesFoundPastGarbageAndCutAtTheEnd) {
    const Data f = frames(3);
    const Data f1 = slice(f, 0, 32), f2 = slice(f, 32, 32), f3 = slice(f, 64, 32);
    const Data clean = *convertAmrToWave(concat({kMagic, f1, f2}));
    // Two frames decode to 320 samples, 640 bytes after the header.
    ASSERT_EQ(clean.size(), 48 + 640u);

    const Data garbage = {0x01, 0x02, 0x03, 0x04, 0x05};
    // Bytes between frames are skipped, and trailing bytes or a final frame one byte short are
    // dropped.
    EXPECT_EQ(convertAmrToWave(concat({kMagic, f1, garbage, f2})), clean);
    EXPECT_EQ(convertAmrToWave(concat({kMagic, f1, f2, garbage})), clean);
    EXPECT_EQ(convertAmrToWave(concat({kMagic, f1, f2, slice(f3, 0, 31)})), clean);

    // The last frame ending exactly at the end is decoded too.
    auto three = convertAmrToWave(concat({kMagic, f1, f2, f3}));
    ASSERT_TRUE(three);
    EXPECT_EQ(three->size(), 48 + 960u);
    EXPECT_EQ(le(*three, 4, 4), 40 + 960u);
    // A third frame leaves the samples of the first two unchanged.
    EXPECT_TRUE(std::equal(clean.begin() + 48, clean.end(), three->begin() + 48));
}

TEST_F(VoiceConvertTest, AmrOfLowerRateDecodesBySizeOfFirstFrame) {
    // 4.75 kbit/s frames are 13 bytes; the first frame's type sets the size of the rest.
    void* enc = Encoder_Interface_init(0);
    const auto speech = speechLike(0.04);
    Data amr = kMagic;
    for (int i = 0; i < 2; ++i) {
        short in[160];
        std::memcpy(in, speech.data() + 160 * i, sizeof in);
        unsigned char out[64];
        const int n = Encoder_Interface_Encode(enc, MR475, in, out, 0);
        ASSERT_EQ(n, 13);
        amr.insert(amr.end(), out, out + n);
    }
    Encoder_Interface_exit(enc);
    auto wave = convertAmrToWave(amr);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->size(), 48 + 640u);
}

}  // namespace

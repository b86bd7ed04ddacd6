/*
 * Builds mono float sample buffers at kSampleRate. Sounds are made by adding struck and held sine
 * partials into a silence of the listed length, and the spoken sample by running espeak-ng into a
 * temporary WAVE file. That file is read back through readWave, resampled, levelled with
 * loudestLevel and placed into silence of the listed length. Every buffer starts as
 * silence(seconds), so the listed length fixes the output length, and anything a note would add
 * past the end is dropped. writeWave turns a buffer into 16-bit PCM with a 44-byte header, and
 * readWave walks the RIFF chunks of such a file.
 */
#include "Sounds.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// Passed to posix_spawnp so that espeak-ng inherits this process's environment.
extern char** environ;

namespace art {
namespace {

constexpr double kTau = 2 * M_PI;

// Rounded to the nearest sample: 0.5 s gives 11025 samples.
Samples silence(double seconds) { return Samples(static_cast<size_t>(std::lround(seconds * kSampleRate)), 0.0f); }

// A struck tone: fundamental and a softer octave, decaying with time constant `decay`.
void bell(Samples& out, double start, double freq, double decay, double gain) {
    // The note rings to the end of the buffer with no cut-off, and a start past the end adds
    // nothing. The attack rises over 4 ms, and dividing by 1.3 (1 + 0.3) keeps the peak at or
    // below gain. With decay 0.12 the level falls to about 37% after 0.12 s.
    size_t first = static_cast<size_t>(start * kSampleRate);
    for (size_t i = first; i < out.size(); ++i) {
        double t = static_cast<double>(i - first) / kSampleRate;
        double attack = std::min(1.0, t / 0.004);
        double v = std::sin(kTau * freq * t) + 0.3 * std::sin(kTau * 2 * freq * t);
        out[i] += static_cast<float>(gain * attack * std::exp(-t / decay) * v / 1.3);
    }
}

// A held tone with soft edges, a touch of the third harmonic.
void tone(Samples& out, double start, double length, double freq, double gain) {
    // Capped at the buffer end. The edges rise over 10 ms and fall over the last 30 ms, and max(0,
    // …) stops a negative edge from flipping the wave on the last rounded samples. Dividing by 1.2
    // matches the 1 + 0.2 partial sum.
    size_t first = static_cast<size_t>(start * kSampleRate);
    size_t n = std::min(out.size(), first + static_cast<size_t>(length * kSampleRate));
    for (size_t i = first; i < n; ++i) {
        double t = static_cast<double>(i - first) / kSampleRate;
        double edge = std::min({1.0, t / 0.01, (length - t) / 0.03});
        double v = std::sin(kTau * freq * t) + 0.2 * std::sin(kTau * 3 * freq * t);
        out[i] += static_cast<float>(gain * std::max(0.0, edge) * v / 1.2);
    }
}

// Short fades at both ends so that no sound starts or stops with a click.
void fadeEdges(Samples& s) {
    // Each fade is 5 ms (110 samples) but never more than half the buffer, so the two ramps cannot
    // cross. An empty buffer gives n = 0. The first and last samples become exactly 0.
    size_t n = std::min<size_t>(s.size() / 2, kSampleRate / 200);
    for (size_t i = 0; i < n; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// Little-endian, as RIFF requires.
void put16(std::string& b, std::uint16_t v) {
    b += static_cast<char>(v & 0xff);
    b += static_cast<char>(v >> 8);
}
void put32(std::string& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v & 0xffff));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}
// The top byte is widened before the 24-bit shift so a set high bit does not overflow int.
std::uint32_t get32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Mono 16-bit input at any rate, resampled linearly to ours.
Samples resample(const Samples& in, int rate) {
    // For example 1600 samples at 16000 Hz give 2205 output samples. Output i reads position
    // i·16000/22050 and interpolates between the two neighbours, with the right neighbour clamped
    // to the last sample.
    if (rate == kSampleRate || in.empty()) return in;
    size_t n = static_cast<size_t>(static_cast<double>(in.size()) * kSampleRate / rate);
    Samples out(n);
    for (size_t i = 0; i < n; ++i) {
        double pos = static_cast<double>(i) * rate / kSampleRate;
        size_t j = static_cast<size_t>(pos);
        double f = pos - static_cast<double>(j);
        float a = in[std::min(j, in.size() - 1)], b = in[std::min(j + 1, in.size() - 1)];
        out[i] = static_cast<float>(a + (b - a) * f);
    }
    return out;
}

bool runEspeak(const std::string& text, const std::string& wavPath) {
    // The text travels as a single argv entry with no shell. The voice is cmn and -w writes the
    // WAVE file. The result is true only for a normal exit with status 0.
    std::vector<std::string> args{"espeak-ng", "-v", "cmn", "-w", wavPath, text};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<Samples> synthesise(const std::string& name, double seconds) {
    Samples s = silence(seconds);
    const double notes[] = {523.25, 587.33, 659.25, 783.99, 880.0};  // a rising pentatonic run
    if (name == "sfx_click") {
        bell(s, 0, 1760, 0.012, 0.5);
    } else if (name == "sfx_success") {
        bell(s, 0.0, notes[0], 0.12, 0.35);
        bell(s, 0.12, notes[2], 0.12, 0.35);
        bell(s, 0.24, notes[3] * 1.0, 0.2, 0.4);
        bell(s, 0.24, notes[0] * 2, 0.2, 0.15);
    } else if (name == "error") {
        tone(s, 0.0, 0.2, 311.13, 0.35);
        tone(s, 0.24, 0.24, 233.08, 0.35);
    } else if (name.rfind("sfx_star_", 0) == 0 && name.size() == 10 && name[9] >= '1' && name[9] <= '5') {
        bell(s, 0, notes[name[9] - '1'] * 2, 0.07, 0.45);
    } else if (name.rfind("tip_", 0) == 0 && name.size() == 5 && name[4] >= '1' && name[4] <= '4') {
        bell(s, 0, 1200 + 160 * (name[4] - '1'), 0.025, 0.45);
    } else if (name == "taxi_response") {
        // The second round starts 0.9 s later at about half the gain.
        for (int round = 0; round < 2; ++round) {
            double at = round * 0.9, g = round ? 0.18 : 0.35;
            bell(s, at, notes[2], 0.25, g);
            bell(s, at + 0.18, notes[3], 0.25, g);
            bell(s, at + 0.36, notes[0] * 2, 0.35, g);
        }
    } else if (name == "taxi_arrive") {
        // Two two-note chords at 0.1 s and 0.7 s, then a bell at 1.3 s. A shorter listed length
        // cuts the later parts off.
        for (double at : {0.1, 0.7}) {
            tone(s, at, 0.4, 440.0, 0.22);
            tone(s, at, 0.4, 554.37, 0.18);
        }
        bell(s, 1.3, notes[3], 0.25, 0.25);
    } else {
        return std::nullopt;
    }
    fadeEdges(s);
    return s;
}

Samples speak(const std::string& text, double seconds) {
    // mkdtemp replaces the XXXXXX in place. The file and folder are removed whether or not speech
    // was produced.
    char dir[] = "/tmp/tuka-artwork-XXXXXX";
    Samples voice;
    if (::mkdtemp(dir)) {
        std::string path = std::string(dir) + "/speech.wav";
        if (runEspeak(text, path)) {
            if (auto v = readWave(path)) voice = std::move(*v);
        }
        std::remove(path.c_str());
        ::rmdir(dir);
    }
    Samples out = silence(seconds);
    if (voice.empty()) {
        std::fprintf(stderr, "artwork: warning: espeak-ng gave no speech; the guide's sample is a hum\n");
        // The hum starts after 0.2 s and lasts the listed length minus 0.4 s, but at least 0.1 s.
        tone(out, 0.2, std::max(0.1, seconds - 0.4), 220.0, 0.3);
        fadeEdges(out);
        return out;
    }
    // Level: the loudest 100-ms window at -10 dB of full scale, so that a level meter following
    // the sample moves through -30 .. -10 dB. Speech peaks well above its average, so the peaks
    // are bent softly below full scale and the gain set again until the level holds.
    for (int pass = 0; pass < 4; ++pass) {
        // A loudest window at -22 dB gives gain 10^(12/20) ≈ 3.98. The knee starts at 0.7 and
        // approaches 0.99, which lowers the level again, so the next pass raises the gain once
        // more.
        double gain = std::pow(10.0, (-10.0 - loudestLevel(voice)) / 20.0);
        for (float& v : voice) {
            double x = v * gain, a = std::fabs(x);
            if (a > 0.7) a = 0.7 + 0.29 * std::tanh((a - 0.7) / 0.29);
            v = static_cast<float>(std::copysign(a, x));
        }
    }
    // Placed after a short pause, cut (with a fade) if it would run past the listed length.
    size_t start = static_cast<size_t>(0.2 * kSampleRate);
    size_t room = out.size() > start ? out.size() - start : 0;
    size_t n = std::min(room, voice.size());
    std::copy_n(voice.begin(), n, out.begin() + static_cast<long>(start));
    if (n < voice.size()) {
        std::fprintf(stderr, "artwork: warning: the guide's sample is longer than listed; cut to %.2f s\n", seconds);
        // Up to 50 ms (1102 samples) before the cut ramp down, and the last copied sample reaches
        // 0.
        size_t fade = std::min<size_t>(n, kSampleRate / 20);
        for (size_t i = 0; i < fade; ++i) out[start + n - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    return out;
}

double loudestLevel(const Samples& s) {
    // Windows of 2205 samples advance by 1102, so they overlap by half. A partial window at the
    // end is still divided by the full window length. Empty or silent input gives -160. A
    // full-scale sine has a mean square of 0.5, which reads about -3 dB.
    size_t window = kSampleRate / 10;
    double best = 0;
    for (size_t at = 0; at < s.size(); at += window / 2) {
        size_t end = std::min(s.size(), at + window);
        double sum = 0;
        for (size_t i = at; i < end; ++i) sum += static_cast<double>(s[i]) * s[i];
        if (end > at) best = std::max(best, sum / static_cast<double>(window));
    }
    return best > 0 ? 10 * std::log10(best) : -160.0;
}

// The 44-byte header holds a RIFF size of 36 + data bytes, a byte rate of rate·2, a block align of
// 2 and 16 bits per sample. Values are clamped first, so -1 maps to -32767.
bool writeWave(const std::string& path, const Samples& s) {
    std::string b;
    std::uint32_t bytes = static_cast<std::uint32_t>(s.size() * 2);
    b += "RIFF";
    put32(b, 36 + bytes);
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, kSampleRate);
    put32(b, kSampleRate * 2);
    put16(b, 2);
    put16(b, 16);
    b += "data";
    put32(b, bytes);
    for (float v : s) {
        long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(b.data(), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(f);
}

std::optional<Samples> readWave(const std::string& path) {
    // A missing or unreadable file yields an empty string, which the size check rejects.
    std::ifstream f(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    if (data.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return std::nullopt;
    int rate = 0, channels = 0, bits = 0;
    size_t at = 12;
    // Each chunk has an 8-byte id and size and a body padded to an even length. A data chunk seen
    // before fmt still has bits = 0 and is refused. The frame stride skips the other channels, so
    // only the first channel is kept. avail clamps a data chunk that runs past the end of the
    // file.
    while (at + 8 <= data.size()) {
        std::uint32_t size = get32(p + at + 4);
        size_t body = at + 8, avail = std::min<size_t>(size, data.size() - body);
        if (std::memcmp(p + at, "fmt ", 4) == 0 && avail >= 16) {
            channels = get16(p + body + 2);
            rate = static_cast<int>(get32(p + body + 4));
            bits = get16(p + body + 14);
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            if (bits != 16 || channels < 1 || rate <= 0) return std::nullopt;
            Samples s;
            size_t frame = 2 * static_cast<size_t>(channels);
            for (size_t i = body; i + frame <= body + avail; i += frame)
                s.push_back(static_cast<float>(static_cast<std::int16_t>(get16(p + i))) / 32768.0f);
            return resample(s, rate);
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace art

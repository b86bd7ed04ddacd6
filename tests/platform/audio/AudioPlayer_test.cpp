/*
 * Tests audio playback against the simulator. A player built from WAVE data runs on the virtual
 * clock, reports metering in decibels, stops and resumes, and reports finishing or failure through
 * its delegate; the simulator records each play. Data that is not usable 16-bit PCM makes no
 * player and yields an error code. Named sounds come from the sound manifest, and the wave codec
 * must decode what it encodes.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioSimulator.h"
#include "platform/audio/SoundManifest.h"
#include "platform/audio/SystemSound.h"
#include "platform/audio/WaveCodec.h"
#include "support/PlatformTest.h"

using namespace plat;

namespace {

// A delegate that records each callback as text, in the order received.
struct PlayerEvents : AudioPlayerDelegate {
    std::vector<std::string> calls;
    void audioPlayerDidFinishPlaying(AudioPlayer&, bool ok) override { calls.push_back("finished:" + std::to_string(ok)); }
    void audioPlayerDecodeErrorDidOccur(AudioPlayer&, const AudioError& e) override {
        calls.push_back("error:" + std::to_string(e.code));
    }
};

// Appends the low bytes of v, least significant first.
void putLe(Data& d, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putTag(Data& d, const char* tag) {
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(tag[i]));
}

// The 48-byte header the voice conversion writes: a 20-byte format block, mono 8000 Hz.
Data voiceWave(std::size_t samples, std::int16_t value) {
    // Layout: the RIFF size at 4 (40 plus the data bytes, i.e. the file size less 8), the format
    // size at 16, then the format tag at 20, channels at 22, rate at 24, byte rate at 28, block
    // align at 32, bits at 34, two zero fields at 36, "data" at 40, its size at 44, and samples
    // from 48.
    Data d;
    putTag(d, "RIFF");
    putLe(d, static_cast<std::uint32_t>(40 + samples * 2), 4);
    putTag(d, "WAVE");
    putTag(d, "fmt ");
    putLe(d, 20, 4);
    for (std::uint32_t v : {1u, 1u}) putLe(d, v, 2);
    putLe(d, 8000, 4);
    putLe(d, 16000, 4);
    for (std::uint32_t v : {2u, 16u, 0u, 0u}) putLe(d, v, 2);
    putTag(d, "data");
    putLe(d, static_cast<std::uint32_t>(samples * 2), 4);
    for (std::size_t i = 0; i < samples; ++i) putLe(d, static_cast<std::uint16_t>(value), 2);
    return d;
}

class AudioPlayerTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The reset clears the simulator, so played sounds are counted per test.
        AudioSimulator::shared().reset();
    }
    std::shared_ptr<PlayerEvents> events = std::make_shared<PlayerEvents>();
};

TEST_F(AudioPlayerTest, FinishesAfterItsDurationOnTheClock) {
    // 4000 samples at 8000 Hz last 0.5 s; 16384 is half of full scale, and 20·log10(0.5) ≈ -6.02
    // dB.
    auto player = AudioPlayer::create(voiceWave(4000, 16384));  // 0.5 s at -6 dB
    ASSERT_NE(player, nullptr);
    player->setDelegate(events);
    player->setMeteringEnabled(true);
    EXPECT_DOUBLE_EQ(player->duration(), 0.5);
    ASSERT_TRUE(player->play());
    advance(0.2);
    player->updateMeters();
    EXPECT_NEAR(player->averagePowerForChannel(0), -6.02, 0.01);
    player->setVolume(0.5f);  // half the amplitude: 6 dB less
    player->updateMeters();
    EXPECT_NEAR(player->averagePowerForChannel(0), -12.04, 0.01);

    // Stopped at 0.2 s, it goes on from there when played again.
    player->stop();
    // During five seconds stopped there is no callback, and the position stays at 0.2.
    advance(5);
    EXPECT_TRUE(events->calls.empty());
    EXPECT_NEAR(player->currentTime(), 0.2, 1e-9);
    player->play();
    // 0.2 + 0.29 = 0.49 s, still short of 0.5; the next 0.02 carries it past the end.
    advance(0.29);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(events->calls.empty());
    advance(0.02);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(events->calls, (std::vector<std::string>{"finished:1"}));
    player->updateMeters();
    // Once finished, the meter reads silence.
    EXPECT_FLOAT_EQ(player->averagePowerForChannel(0), kSilenceDecibels);

    // A finished player plays again from the start; a decode error stops it.
    player->play();
    advance(0.1);
    AudioSimulator::shared().raiseDecodeError();
    // The decode error stops the player at once. After a second, the last delegate call is the
    // scripted error, and no second finished call has been added.
    EXPECT_FALSE(player->isPlaying());
    advance(1);
    EXPECT_EQ(events->calls.back(), "error:" + std::to_string(AudioErrorScripted));
    EXPECT_EQ(events->calls.size(), 2u);

    auto played = AudioSimulator::shared().playedSounds();
    // Three plays are recorded: the first, the resume at half volume, and the restart. Players
    // made from raw data have no name.
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].kind, PlayedSound::Kind::Player);
    EXPECT_EQ(played[0].name, "");
    EXPECT_DOUBLE_EQ(played[0].duration, 0.5);
    EXPECT_FLOAT_EQ(played[1].volume, 0.5f);
}

TEST_F(AudioPlayerTest, DataThatIsNoSoundMakesNoPlayer) {
    auto withFormat = [](std::uint16_t format, std::uint16_t bits) {
        Data d = voiceWave(10, 1);
        // Bytes 20 and 34 are the low bytes of the format tag and of the bits per sample.
        d[20] = static_cast<std::uint8_t>(format);
        d[34] = static_cast<std::uint8_t>(bits);
        return d;
    };
    Data cutFormat = voiceWave(0, 0);
    // Cut to 30 bytes, the data ends inside the format block.
    cutFormat.resize(30);
    Data hugeFormat = voiceWave(10, 1);
    // Byte 16 is the low byte of the format size.
    hugeFormat[16] = 0xff;  // a format block larger than the file
    Data noData = voiceWave(0, 0);
    // At 40 bytes the data ends just before the "data" tag.
    noData.resize(40);
    struct Case {
        const char* what;
        Data data;
        int code;
    };
    const Case cases[] = {
        {"empty", {}, AudioErrorNoData},
        {"not RIFF", dataFromString("#!AMR\n<frames>"), AudioErrorDecode},
        {"cut in the format", cutFormat, AudioErrorDecode},
        {"format past the end", hugeFormat, AudioErrorDecode},
        {"no data chunk", noData, AudioErrorDecode},
        {"not PCM", withFormat(2, 16), AudioErrorUnsupportedFormat},
        {"24-bit", withFormat(1, 24), AudioErrorUnsupportedFormat},
    };
    for (const Case& c : cases) {
        AudioError error;
        EXPECT_EQ(AudioPlayer::create(c.data, &error), nullptr) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
    }

    // A data chunk that claims more than is there plays what is there.
    Data cut = voiceWave(800, 5);
    cut.resize(cut.size() - 800);
    auto player = AudioPlayer::create(cut);
    ASSERT_NE(player, nullptr);
    EXPECT_DOUBLE_EQ(player->duration(), 0.05);
}

TEST_F(AudioPlayerTest, TheClientsOwnSoundsPlayByName) {
    auto data = SoundManifest::data("guide_record", "m4a");
    ASSERT_TRUE(data);
    auto player = AudioPlayer::create(*data);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name(), "guide_record");
    EXPECT_DOUBLE_EQ(player->duration(), 4.0);
    player->setDelegate(events);
    player->setMeteringEnabled(true);
    player->play();
    advance(2);  // the middle of the tone is loud
    player->updateMeters();
    EXPECT_GT(player->averagePowerForChannel(0), -30.0f);
    advance(2);
    EXPECT_EQ(events->calls, (std::vector<std::string>{"finished:1"}));

    // A known name with another extension, or an unknown name, finds no data.
    EXPECT_FALSE(SoundManifest::data("guide_record", "wav"));
    EXPECT_FALSE(SoundManifest::data("no_such_sound", "m4a"));
    EXPECT_TRUE(SoundManifest::find("sfx_click.m4a", ""));

    // Each play of a system sound is recorded as an interface sound lasting 0.15 s, so the two
    // plays add two entries.
    auto click = SystemSound::create("sfx_click", "m4a");
    ASSERT_NE(click, nullptr);
    click->play();
    click->play();
    EXPECT_EQ(SystemSound::create("no_such_sound", "m4a"), nullptr);

    auto played = AudioSimulator::shared().playedSounds();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].name, "guide_record");
    for (int i : {1, 2}) {
        EXPECT_EQ(played[i].kind, PlayedSound::Kind::InterfaceSound);
        EXPECT_EQ(played[i].name, "sfx_click");
        EXPECT_DOUBLE_EQ(played[i].duration, 0.15);
    }
}

TEST(WaveCodec, EncodesWhatItDecodes) {
    PcmSound stereo;
    stereo.sampleRate = 22050;
    stereo.channels = 2;
    stereo.samples = {1, -1, 32767, -32768, 0, 7};
    stereo.name = "odd";  // an odd-sized name entry is padded
    auto back = WaveCodec::decode(WaveCodec::encode(stereo));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sampleRate, 22050);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->samples, stereo.samples);
    EXPECT_EQ(back->name, "odd");
    // Six interleaved samples over two channels make three frames, which last 3 / 22050 s.
    EXPECT_DOUBLE_EQ(back->duration(), 3.0 / 22050);
}

}  // namespace

/*
 * Drives the audio manager against the platform's simulated microphone, audio session and player,
 * with a listener that records each delegate call in order. A recording is started, the clock
 * advanced and the recording stopped. Its result arrives only after the run loop goes idle, as AMR
 * data in the temporary file, in an upload copy and at the delegate. Failures reach the delegate
 * under the "AudioManager" domain: code 4 when no frame was recorded, code 2 when the microphone
 * is refused. Further tests cover which sounds the sound setting mutes, audio interruptions, and a
 * delegate that goes away mid-playback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/TuKaKit/TuKaUtils/VoiceConvert.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/Analytics.h"
#include "support/UiDriver.h"

using tuka::test::UiDriver;

namespace {

// What the manager told its delegate, in order.
class Listener : public AudioManagerDelegate {
public:
    // Each callback appends its name here; audio and error keep only the latest success payload
    // and failure.
    std::vector<std::string> calls;
    std::optional<plat::Data> audio;
    plat::AudioError error;

    void recordSucceed(AudioManager&, const std::optional<plat::Data>& data) override {
        calls.push_back("recordSucceed");
        audio = data;
    }
    void recordFailed(AudioManager&, const plat::AudioError& e) override {
        calls.push_back("recordFailed");
        error = e;
    }
    void recordBeginInterruption(AudioManager&) override { calls.push_back("begin"); }
    void recordEndInterruption(AudioManager&, std::uint32_t flags) override {
        calls.push_back("end " + std::to_string(flags));
    }
    void playSucceed(AudioManager&) override { calls.push_back("playSucceed"); }
    void playFailed(AudioManager&, const plat::AudioError&) override { calls.push_back("playFailed"); }
};

// A spoken-like tone of the given length at 8000 Hz.
std::vector<std::int16_t> tone(double seconds) {
    // 8000 samples per second, so 3.0 s gives 24000 samples. Each sample is a sine of amplitude
    // 8000 stepping 0.2 radians per sample, so it is loud enough to register on the meter.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 8000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * 0.2));
    return samples;
}

// The size check comes first so that data shorter than the six-byte AMR header is never read past
// its end.
bool startsWithAmrMagic(const plat::Data& d) {
    static const std::string magic = "#!AMR\n";
    return d.size() >= magic.size() && std::equal(magic.begin(), magic.end(), d.begin());
}

class AudioManagerTest : public tuka::test::UiTest {
protected:
    // The hook holds only a weak pointer, so it does not keep the shared manager alive and does
    // nothing once the manager is gone.
    void SetUp() override {
        UiTest::SetUp();
        manager->setDelegate(listener);
        // The shared manager registers as the buttons' player only when first made; an earlier
        // test of the same process may have made it and another may have cleared the hook since.
        std::weak_ptr<AudioManager> weak = manager;
        TKSoundHook::setPlayer([weak](const std::string& name) {
            if (auto m = weak.lock()) m->startPlayAudioFile(name);
        });
    }

    // Records for the given time on the clock, stops and lets the result arrive.
    void record(double seconds) {
        // Background work started by startRecord is settled before the clock moves, so the whole
        // advance counts as recorded time. The idle run after the stop delivers the delegate call.
        manager->startRecord();
        UiDriver::settleBackground();
        advance(seconds);
        manager->stopRecord();
        runUntilIdle();
    }

    // The file the recorder writes, which is replaced by the AMR image once conversion succeeds.
    std::string recordPath() const { return plat::file::join(plat::Sandbox::temporary(), "tmprecord.pcm"); }

    std::shared_ptr<AudioManager> manager = AudioManager::sharedInstance();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

}  // namespace

// Recording sets the session to play-and-record with output on the speaker. The meter reads 0
// before the start and after the stop.
TEST_F(AudioManagerTest, RecordsTheMicrophoneAndHandsOverAmr) {
    UiDriver::scriptMicrophone(tone(3.0));
    EXPECT_EQ(manager->recordMeters(), 0.0f);
    manager->startRecord();
    UiDriver::settleBackground();
    EXPECT_EQ(plat::AudioSession::shared().category(), plat::AudioSessionCategory::PlayAndRecord);
    EXPECT_TRUE(plat::AudioSession::shared().isOutputOverriddenToSpeaker());
    advance(2.5);
    EXPECT_GT(manager->recordMeters(), plat::kSilenceDecibels);
    manager->stopRecord();
    EXPECT_EQ(manager->recordMeters(), 0.0f);
    runUntilIdle();

    ASSERT_EQ(listener->calls, std::vector<std::string>{"recordSucceed"});
    ASSERT_TRUE(listener->audio.has_value());
    EXPECT_TRUE(startsWithAmrMagic(*listener->audio));
    // 2.5 s of 20 ms frames is 125 frames of 32 bytes each, plus the 6-byte header: 4006 bytes.
    EXPECT_EQ(listener->audio->size(), 6u + 125u * 32u);  // 2.5 s: 125 frames of 20 ms
    // The temporary file and the upload copy now hold the AMR image.
    EXPECT_EQ(plat::file::read(recordPath()), listener->audio);
    EXPECT_EQ(plat::file::read(plat::file::join(plat::Sandbox::caches(), "88.amr")), listener->audio);
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->recordGranted());

    // The recording replays through the player as a WAVE image of its length.
    EXPECT_TRUE(manager->startPlayWithAMRData(listener->audio));
    // Playback moves the session to the playback category. The 2.5 s clip is over within 3 s,
    // which ends with playSucceed and a zero meter.
    EXPECT_TRUE(manager->isPlaying());
    EXPECT_EQ(plat::AudioSession::shared().category(), plat::AudioSessionCategory::Playback);
    advance(3.0);
    EXPECT_FALSE(manager->isPlaying());
    EXPECT_EQ(listener->calls.back(), "playSucceed");
    EXPECT_EQ(manager->playMeters(), 0.0f);
}

// Each case makes exactly one delegate call. With no whole frame it is code 4, even when the
// recorder claims success. With sound recorded it is a success, even when the recorder claims
// failure. 0.01 s is 80 samples, short of a 20 ms frame of 160.
TEST_F(AudioManagerTest, ARecordingWithoutAFrameFailsWhateverTheRecorderSays) {
    struct Case {
        const char* name;
        double seconds;  // of tone heard before the stop
        bool recorderSucceeds;
        bool delivered;  // an AMR image reaches the delegate
    };
    const Case cases[] = {
        {"nothing recorded", 0.0, true, false},
        {"too short for one frame", 0.01, true, false},
        {"nothing, and the recorder says it failed", 0.0, false, false},
        {"sound, though the recorder says it failed", 0.5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener->calls.clear();
        listener->audio.reset();
        plat::file::writeAtomic(plat::file::join(plat::Sandbox::caches(), "88.amr"), std::string_view("earlier order"));
        UiDriver::scriptMicrophone(tone(c.seconds));
        plat::AudioSimulator::shared().setRecordingsSucceed(c.recorderSucceeds);
        record(c.seconds);

        ASSERT_EQ(listener->calls.size(), 1u);
        if (c.delivered) {
            EXPECT_EQ(listener->calls[0], "recordSucceed");
            ASSERT_TRUE(listener->audio.has_value());
            EXPECT_GT(listener->audio->size(), 6u);
        } else {
            EXPECT_EQ(listener->calls[0], "recordFailed");
            EXPECT_EQ(listener->error.domain, "AudioManager");
            EXPECT_EQ(listener->error.code, 4);
            // Not the AMR image: the file is left as the recorder wrote it.
            const auto file = plat::file::read(recordPath());
            ASSERT_TRUE(file.has_value());
            EXPECT_FALSE(startsWithAmrMagic(*file));
        }
    }
}

// An unset isSoundOn counts as on. Off mutes both clicks: the one through the hook and the one
// through startPlayAudioFile. The three player sounds are heard in every case, and 5 s after each
// lets it finish before the next.
TEST_F(AudioManagerTest, SoundSettingMutesOnlyTheInterfaceSounds) {
    struct Case {
        const char* name;
        std::optional<bool> isSoundOn;
        bool clickHeard;
    };
    const Case cases[] = {{"never set", std::nullopt, true}, {"on", true, true}, {"off", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::AudioSimulator::shared().clearPlayedSounds();
        if (c.isSoundOn)
            plat::UserDefaults::standard().setBool("isSoundOn", *c.isSoundOn);
        else
            plat::UserDefaults::standard().remove("isSoundOn");

        TKSoundHook::play("sfx_click");  // a button of the common views, through the hook
        manager->startPlayAudioFile("sfx_click");
        for (const char* sound : {"guide_record", "taxi_response", "taxi_arrive"}) {
            EXPECT_TRUE(manager->startPlayWithFile(sound));
            advance(5);
        }

        std::vector<std::string> interface, player;
        for (const auto& s : UiDriver::playedSounds())
            (s.kind == plat::PlayedSound::Kind::InterfaceSound ? interface : player).push_back(s.name);
        const std::vector<std::string> clicks{"sfx_click", "sfx_click"};
        EXPECT_EQ(interface, c.clickHeard ? clicks : std::vector<std::string>());
        EXPECT_EQ(player, (std::vector<std::string>{"guide_record", "taxi_response", "taxi_arrive"}));
    }

    // A name the client has no sound for plays nothing, after the session was set for playing.
    plat::AudioSession::shared().setCategory(plat::AudioSessionCategory::PlayAndRecord);
    EXPECT_FALSE(manager->startPlayWithFile("no_such_sound"));
    EXPECT_EQ(plat::AudioSession::shared().category(), plat::AudioSessionCategory::Playback);
    EXPECT_FALSE(manager->startPlayWithAMRData(std::nullopt));
}

// With permission undetermined, startRecord asks and makes no delegate call until the user
// answers. A refusal stores the denial, fails with code 2, shows the microphone alert, logs the
// analytics event and records nothing.
TEST_F(AudioManagerTest, RefusedMicrophoneShowsTheAlertAndFailsWithCode2) {
    UiDriver::setRecordPermission(plat::RecordPermission::Undetermined);
    manager->startRecord();
    UiDriver::settleBackground();
    EXPECT_TRUE(listener->calls.empty());  // the question waits for the user

    UiDriver::answerRecordPermission(false);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->recordGranted());
    ASSERT_EQ(listener->calls, std::vector<std::string>{"recordFailed"});
    EXPECT_EQ(listener->error.domain, "AudioManager");
    EXPECT_EQ(listener->error.code, 2);
    ASSERT_TRUE(TKAlertView::isShow());
    EXPECT_TRUE(UiDriver::findByText(AudioManager::kMicrophoneMessage));
    EXPECT_EQ(plat::Analytics::shared().events(), std::vector<std::string>{"vc_record_fail"});
    EXPECT_EQ(manager->recordMeters(), 0.0f);  // nothing records
}

// Begin and end of the interruption go to the delegate without stopping the recording. The manager
// is not normal from begin to end, with state 1, and the interruption counts as recent for less
// than 2 s. The recording still succeeds.
TEST_F(AudioManagerTest, InterruptionDuringARecording) {
    UiDriver::scriptMicrophone(tone(2.0));
    manager->startRecord();
    UiDriver::settleBackground();
    advance(1.0);
    EXPECT_TRUE(manager->isNormal());

    UiDriver::beginAudioInterruption();
    EXPECT_FALSE(manager->isNormal());
    EXPECT_EQ(manager->interruptionState(), 1u);
    EXPECT_TRUE(manager->isRecentInterrupt());
    advance(2.0);
    EXPECT_FALSE(manager->isRecentInterrupt());
    EXPECT_FALSE(manager->isNormal());

    UiDriver::endAudioInterruption();
    EXPECT_TRUE(manager->isNormal());
    manager->stopRecord();
    runUntilIdle();
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"begin", "end 0", "recordSucceed"}));
}

// The manager holds its delegate weakly. The guide listener is released while its sample plays, so
// the finish tells no one, and the fixture's listener, no longer the delegate, hears nothing.
TEST_F(AudioManagerTest, AClosedGuideLeavesNoDelegateBehind) {
    {
        auto guide = std::make_shared<Listener>();
        manager->setDelegate(guide);
        EXPECT_TRUE(manager->startPlayWithFile("guide_record"));
        advance(1.0);
    }  // the guide closes while its sample plays
    EXPECT_TRUE(manager->delegate().expired());
    advance(5.0);  // the finish finds no one to tell
    EXPECT_FALSE(manager->isPlaying());
    EXPECT_TRUE(listener->calls.empty());
}

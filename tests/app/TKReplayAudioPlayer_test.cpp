// The voice bubble's replay through the audio manager: while it plays the player is the audio
// manager's delegate, and however it ends (its end, or a second tap) the delegate is cleared.
#include "app/TKReplayAudioPlayer.h"

#include <gtest/gtest.h>

#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/TuKaKit/TuKaUtils/VoiceConvert.h"
#include "support/UiDriver.h"

namespace {

class ReplayAudioPlayerTest : public tuka::test::UiTest {
protected:
    // Two seconds of a tone, as the recorder leaves it.
    static plat::Data amr() {
        plat::Data pcm;
        for (int i = 0; i < 16000; ++i) {
            const auto sample = static_cast<std::int16_t>((i % 40 < 20) ? 8000 : -8000);
            pcm.push_back(static_cast<std::uint8_t>(sample & 0xff));
            pcm.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xff));
        }
        return convertPcmToAmr(pcm, 1, 16).value_or(plat::Data{});
    }
};

TEST_F(ReplayAudioPlayerTest, SecondTapStopsAndClearsTheDelegateWithoutCallingBack) {
    auto manager = AudioManager::sharedInstance();
    auto player = TKReplayAudioPlayer::create();
    const plat::Data sound = amr();
    ASSERT_FALSE(sound.empty());

    int ended = 0;
    player->startPlay(sound, [&](bool) { ++ended; });
    ASSERT_TRUE(manager->isPlaying());
    EXPECT_EQ(manager->delegate().lock(), player);

    player->stopPlay();
    EXPECT_FALSE(manager->isPlaying());
    EXPECT_EQ(manager->delegate().lock(), nullptr);
    advance(3);
    EXPECT_EQ(ended, 0);

    // Played to its end: the caller hears of it once and the delegate goes too.
    player->startPlay(sound, [&](bool finished) { ended += finished ? 1 : 100; });
    EXPECT_EQ(manager->delegate().lock(), player);
    advance(3);
    runUntilIdle();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(manager->delegate().lock(), nullptr);
}

}  // namespace

/*
 * Tests the record guide's sample playback. A tap on the sound button plays guide_record through
 * AudioManager, swaps the button picture to stop and starts a timer that sets wave pictures
 * centred on the button. The sample ending on its own, a second tap or stopPlay returns to the
 * play picture and clears the timer and the wave. A tap while another sound is playing stops that
 * sound instead of starting the sample.
 */
#include <gtest/gtest.h>

#include "Classes/MainMenuModule/View/TKRecordGuideView.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using tuka::test::UiDriver;

namespace {

class RecordGuideViewTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        window->addSubview(guide);
        UiDriver::runUntilIdle();
    }
    std::string buttonPicture() const {
        return UiDriver::imageName(guide->soundButton()->backgroundImage(plat::control::Normal));
    }
    std::shared_ptr<plat::Window> window;
    // The guide is created by the fixture's member initializer, so SetUp only has to attach it to
    // the window.
    std::shared_ptr<TKRecordGuideView> guide = TKRecordGuideView::create({0, 96, 250, 172});
};

}  // namespace

TEST_F(RecordGuideViewTest, PlaysTheSampleWithItsWaveUntilItEnds) {
    EXPECT_TRUE(UiDriver::findByText("听听示例"));
    EXPECT_EQ(buttonPicture(), "guide_play_normal");
    // 125 is half of the guide's 250 width, so the button is centred horizontally.
    EXPECT_EQ(guide->soundButton()->center().x, 125);
    EXPECT_EQ(guide->waveImageView()->center(), guide->soundButton()->center());

    UiDriver::tap(*guide->soundButton());
    EXPECT_EQ(UiDriver::playedSoundNames(), std::vector<std::string>{"guide_record"});
    EXPECT_EQ(buttonPicture(), "guide_stop_normal");
    ASSERT_TRUE(guide->timerPlayer());
    advance(0.5);
    const std::string wave = UiDriver::imageName(guide->waveImageView()->image());
    // rfind with position 0 tests for a prefix; the rest of the picture name depends on the level
    // at that moment.
    EXPECT_EQ(wave.rfind("record_guide_wave", 0), 0u) << wave;

    // The sample ends by itself: back to rest.
    advance(30);
    EXPECT_FALSE(AudioManager::sharedInstance()->isPlaying());
    EXPECT_EQ(buttonPicture(), "guide_play_normal");
    EXPECT_FALSE(guide->waveImageView()->image());
    EXPECT_FALSE(guide->timerPlayer());
}

TEST_F(RecordGuideViewTest, ASecondTapOrAnyOtherPlayingSoundStops) {
    UiDriver::tap(*guide->soundButton());
    advance(0.3);
    UiDriver::tap(*guide->soundButton());
    EXPECT_FALSE(AudioManager::sharedInstance()->isPlaying());
    EXPECT_EQ(buttonPicture(), "guide_play_normal");
    EXPECT_FALSE(guide->timerPlayer());

    // Another sound of the player: the tap stops it rather than starting the sample.
    ASSERT_TRUE(AudioManager::sharedInstance()->startPlayWithFile("taxi_arrive"));
    // Empties the record of played sounds, so the check below sees only what the tap starts.
    plat::AudioSimulator::shared().clearPlayedSounds();
    UiDriver::tap(*guide->soundButton());
    EXPECT_FALSE(AudioManager::sharedInstance()->isPlaying());
    EXPECT_TRUE(UiDriver::playedSoundNames().empty());

    // The guide moving on stops the sample as well.
    UiDriver::tap(*guide->soundButton());
    EXPECT_TRUE(AudioManager::sharedInstance()->isPlaying());
    guide->stopPlay();
    EXPECT_FALSE(AudioManager::sharedInstance()->isPlaying());
    // With no player the level reads exactly 0: no wave.
    guide->updatePlayMeters();
    EXPECT_FALSE(guide->waveImageView()->image());
}

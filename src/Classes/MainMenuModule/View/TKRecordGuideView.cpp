/*
 * Builds the sample player and runs its play/stop cycle. soundClick makes this view the audio
 * manager's delegate, starts playback, and schedules a repeating 0.08 s timer that calls
 * updatePlayMeters. updatePlayMeters maps the current level to one of five wave pictures. A second
 * tap, playSucceed and playFailed all end playback through stopPlay, which resets the pictures,
 * stops the manager and clears the timer. The destructor also stops the timer, so no tick outlives
 * the view.
 */
#include "Classes/MainMenuModule/View/TKRecordGuideView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Label.h"

std::shared_ptr<TKRecordGuideView> TKRecordGuideView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKRecordGuideView>(Passkey{}, frame);
    view->build();
    return view;
}

TKRecordGuideView::~TKRecordGuideView() { stopTimer(); }

void TKRecordGuideView::build() {
    const float width = bounds().width();
    soundButton_ = plat::Button::create(plat::ButtonType::Custom, {0, 25, 83, 83});
    showButtonImages("guide_play_normal", "guide_play_pressed");
    // Centred on the view's width, keeping the y of 25 from the frame.
    soundButton_->setCenter({width / 2, soundButton_->center().y});
    soundButton_->addTarget(std::static_pointer_cast<TKRecordGuideView>(shared_from_this()),
                            &TKRecordGuideView::soundClick, plat::control::TouchUpInside);

    // Added before the button so the 200-point wave is drawn behind it, around the button's
    // centre.
    waveImageView_ = plat::ImageView::create({0, 0, 200, 200});
    waveImageView_->setCenter(soundButton_->center());
    addSubview(waveImageView_);
    addSubview(soundButton_);

    const plat::Rect b = soundButton_->frame();
    auto label = plat::Label::create({0, b.maxY() + 10, width, 14});
    label->setText(std::string("听听示例"));
    label->setTextAlignment(plat::TextAlignment::Center);
    label->setTextColor(plat::Color::rgb(102, 102, 102));
    label->setBackgroundColor(plat::Color::clear());
    label->setFont(plat::Font::system(14));
    label->setCenter({width / 2, label->center().y});
    addSubview(label);
}

void TKRecordGuideView::showButtonImages(const char* normal, const char* pressed) {
    soundButton_->setBackgroundImage(TKGlobal::imageNamed(normal), plat::control::Normal);
    soundButton_->setBackgroundImage(TKGlobal::imageNamed(pressed), plat::control::Highlighted);
}

void TKRecordGuideView::soundClick() {
    auto manager = AudioManager::sharedInstance();
    // Any playback by the shared manager counts, so a tap here also stops sound started elsewhere.
    if (manager->isPlaying()) {
        stopPlay();
        return;
    }
    showButtonImages("guide_stop_normal", "guide_stop_pressed");
    manager->setDelegate(std::static_pointer_cast<TKRecordGuideView>(shared_from_this()));
    manager->startPlayWithFile("guide_record");
    // Any earlier timer is cleared before a new one is made, so two never tick at once.
    stopTimer();
    const std::weak_ptr<TKRecordGuideView> weak = std::static_pointer_cast<TKRecordGuideView>(shared_from_this());
    timerPlayer_ =
        plat::RunLoop::main().schedule(0.08, true, plat::weakCall(weak, [](auto& self) { self.updatePlayMeters(); }));
}

void TKRecordGuideView::updatePlayMeters() {
    const float db = AudioManager::sharedInstance()->playMeters();
    int n = 1;
    // Lower levels pick higher numbers: -35 dB gives 5, -20 gives 3, -12 gives 2 and -5 gives 1.
    if (db < -30) {
        n = 5;
    } else if (db < -23) {
        n = 4;
    } else if (db < -16) {
        n = 3;
    } else if (db < -10) {
        n = 2;
    }
    // Exactly 0 is what the manager answers when no player exists.
    const std::string name = "record_guide_wave" + std::to_string(n);  // 1 loudest .. 5
    waveImageView_->setImage(db == 0 ? nullptr : TKGlobal::imageNamed(name));
}

void TKRecordGuideView::stopPlay() {
    waveImageView_->setImage(nullptr);
    showButtonImages("guide_play_normal", "guide_play_pressed");
    AudioManager::sharedInstance()->stopPlay();
    stopTimer();
}

void TKRecordGuideView::stopTimer() {
    // The timer is invalidated only if still valid, but the pointer is reset either way, so
    // timerPlayer_ is always null afterwards.
    if (timerPlayer_ && timerPlayer_->isValid()) timerPlayer_->invalidate();
    timerPlayer_.reset();
}

void TKRecordGuideView::playSucceed(AudioManager&) { stopPlay(); }
void TKRecordGuideView::playFailed(AudioManager&, const plat::AudioError&) { stopPlay(); }

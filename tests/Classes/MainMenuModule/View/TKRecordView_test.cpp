/*
 * Tests the hold-to-talk overlay through a Host that stands in for the home page. The Host builds
 * a window with the map, the overlay over it and a bottom panel whose call button forwards touch
 * down, drag and release events to the overlay. It records each delegate call with its clock time.
 * Every test feeds the microphone a 20-second tone. The tests cover where the targets rest, which
 * release areas select home (0), company (1), cancel (2) or nothing (3), too-short and
 * limit-length recordings, level pictures, interruptions, guide mode, AudioManager errors, and a
 * rendered picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/MainMenuModule/View/TKRecordView.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using tuka::test::UiDriver;

namespace {

// What the overlay told its host, with the clock time of each call.
struct Call {
    std::string name;
    double at = 0;
    // The error code for failed, the chosen index for select, and 0 otherwise.
    int code = 0;
    std::string domain;
    // Size of the delivered data; only succeed sets it.
    std::size_t bytes = 0;
};

// A small home page: the map, the overlay over it below a bottom panel with the call button,
// whose touches go to the overlay as the home page forwards them.
class Host : public TKRecordViewDelegate {
public:
    std::vector<Call> calls;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKRecordView> overlay;
    std::shared_ptr<plat::Button> button;
    plat::MapViewPtr map;

    void build() {
        const float w = static_cast<float>(plat::Device::current().screenWidth());
        const float h = static_cast<float>(plat::Device::current().screenHeight());
        window = plat::Window::create();
        window->makeKeyAndVisible();
        map = TKMapViewManager::sharedInstance()->mapView();
        map->setFrame({0, 44, w, h - 44});
        window->addSubview(map);
        // The overlay covers exactly the map's frame below the 44-point top bar, so both share
        // coordinates.
        overlay = TKRecordView::create({0, 44, w, map->frame().height()});
        // self must already hold the Host (start sets it before build); otherwise lock() yields an
        // empty pointer and the overlay gets no delegate.
        overlay->setDelegate(std::static_pointer_cast<TKRecordViewDelegate>(self.lock()));
        window->addSubview(overlay);
        auto panel = plat::View::create({0, h - 90, w, 90});
        panel->setBackgroundColor(plat::Color::white());
        button = plat::Button::create(plat::ButtonType::Custom, {w / 2 - 40, 15, 80, 60});
        button->setBackgroundColor(plat::Color::rgb(255, 122, 0));
        button->setTitle(std::string("按住说话"));
        panel->addSubview(button);
        window->addSubview(panel);
        auto o = overlay;
        auto m = map;
        // On touch down the overlay is reset, its backdrop made opaque and blurred from a map
        // snapshot with radius 4, and only then told of the touch, as the home page does.
        button->addAction([o, m](plat::Control&, const plat::Event* e) {
            o->reset();
            o->backgorundView()->setAlpha(1);
            o->backgorundView()->setImageToBlur(m->snapshot(), 4.0f, {});
            o->touchDown(e);
        }, plat::control::TouchDown);
        button->addAction([o](plat::Control&, const plat::Event* e) { o->touchDragInside(e); },
                          plat::control::TouchDragInside);
        button->addAction([o](plat::Control&, const plat::Event* e) { o->touchDragOutside(e); },
                          plat::control::TouchDragOutside);
        button->addAction([o](plat::Control&, const plat::Event* e) { o->touchFinished(e); },
                          plat::control::TouchUpInside | plat::control::TouchUpOutside);
    }

    void recordSucceedWithData(const plat::Data& data) override {
        calls.push_back({"succeed", now(), 0, {}, data.size()});
    }
    void recordFailedWithError(const plat::AudioError& error) override {
        calls.push_back({"failed", now(), error.code, error.domain, 0});
    }
    void recordBeginInterruption() override { calls.push_back({"interrupted", now(), 0, {}, 0}); }
    void resetRecordButton() override { calls.push_back({"resetRecordButton", now(), 0, {}, 0}); }
    void recordView(TKRecordView&, int index) override { calls.push_back({"select", now(), index, {}, 0}); }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.name);
        return out;
    }
    // Clock seconds from plat::Date, which the driver's advance moves, so call times can be
    // compared with press times.
    static double now() { return plat::Date::now().seconds; }
    // Weak, so the Host does not own itself through this pointer.
    std::weak_ptr<Host> self;
};

std::vector<std::int16_t> tone(double seconds) {
    // 8000 samples per second: tone(20) gives 160000 samples of a sine that steps 0.2 radians per
    // sample with amplitude 8000, so the microphone is never silent.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 8000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * 0.2));
    return samples;
}

class RecordViewTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        UiDriver::scriptMicrophone(tone(20));
    }
    void TearDown() override {
        TKMapViewManager::sharedInstance()->removeMapview();
        UiTest::TearDown();
    }
    void start(double width = 320, double height = 480) {
        // Scale 2: the default 320 x 480 points is the 640 x 960 screen the area cases refer to.
        plat::Device::current().setScreen(width, height, 2);
        host->self = host;
        host->build();
        UiDriver::runUntilIdle();
    }
    // The limit reaches the overlay only through the config model's audio_time string, which lets
    // non-numeric and extreme values be tried.
    static void setLimit(const std::string& seconds) {
        auto model = TKConfigModel::parseDataFromJson(plat::Value{{"errno", 0}, {"audio_time", seconds}});
        ASSERT_TRUE(model);
        TKGlobalSetting::sharedInstance()->setConfigModel(model);
    }
    // The finger goes down on the call button; the recording starts on its queue.
    void press() {
        UiDriver::layout();
        UiDriver::touchDown(UiDriver::screenCenter(*host->button));
        // settleBackground lets the queued start complete; pressedAt then takes the overlay's own
        // start time, not the moment the finger went down.
        UiDriver::settleBackground();
        // The first tick ran with the start; waiting for the start may have moved the clock on.
        ASSERT_TRUE(host->overlay->touchDownDate().has_value());
        pressedAt = host->overlay->touchDownDate()->seconds;
    }
    // Moves the clock to the given time after the recording's start.
    void advanceToSinceStart(double seconds) { advance(seconds - (Host::now() - pressedAt)); }
    plat::Point onScreen(plat::Point inOverlay) const { return UiDriver::screenPoint(*host->overlay, inOverlay); }
    void releaseAt(plat::Point inOverlay) {
        // The move comes first so the overlay has seen the finger's position before the release.
        UiDriver::touchMove(onScreen(inOverlay));
        UiDriver::touchUp(onScreen(inOverlay));
    }
    // The button's centre lies in the panel, outside every target area, so this release selects
    // nothing (tag 3).
    void releaseOnButton() { UiDriver::touchUp(UiDriver::screenCenter(*host->button)); }

    std::shared_ptr<Host> host = std::make_shared<Host>();
    double pressedAt = 0;
};

}  // namespace

TEST_F(RecordViewTest, TargetsRestWhereBothScreenModesPutThem) {
    struct Case {
        double height;
        float panelY, rowY, cancelY;
    };
    // The 88-point taller screen moves the panel down by 30 and the target row and cancel target
    // by 70 each.
    for (const Case c : {Case{480, 50, 258.5f, 205}, Case{568, 80, 328.5f, 275}}) {
        SCOPED_TRACE(c.height);
        // Each case needs a fresh Host and window; removing the map view at the end of the loop
        // lets the next build take the map again.
        host = std::make_shared<Host>();
        start(320, c.height);
        press();
        advance(0.5);
        EXPECT_FALSE(host->overlay->isHidden());
        EXPECT_EQ(host->overlay->voiceImageView()->frame().y(), c.panelY);
        const plat::Rect home = host->overlay->imgHome()->frame();
        const plat::Rect company = host->overlay->imgCompany()->frame();
        const plat::Rect cancel = host->overlay->imgGarbge()->frame();
        // Both targets are 55 wide and mirror each other around x 160: 38.97 + 55 = 93.97 = 320 −
        // 226.03. Cancel's 132.5 + 27.5 also centres it at 160.
        EXPECT_NEAR(home.x(), 38.97, 0.01);
        EXPECT_NEAR(company.x(), 226.03, 0.01);
        EXPECT_FLOAT_EQ(home.y(), c.rowY);
        EXPECT_FLOAT_EQ(company.y(), c.rowY);
        EXPECT_EQ(cancel, (plat::Rect{132.5f, c.cancelY, 55, 55}));
        releaseOnButton();
        advance(2);
        TKMapViewManager::sharedInstance()->removeMapview();
    }
}

TEST_F(RecordViewTest, DragToCompanyAndReleaseThereOrdersToCompany) {
    start();
    press();
    advance(2.0);
    auto company = host->overlay->imgCompany();
    // Clears the animation records so transforms() counts only what the moves below start.
    plat::ViewAnimation::clearRecords();
    auto transforms = [&] {
        int n = 0;
        for (const auto& r : plat::ViewAnimation::recordsFor(company.get())) n += r.property == "transform" ? 1 : 0;
        return n;
    };
    // Hovering twice over the target enlarges it once; leaving shrinks it back once.
    UiDriver::touchMove(onScreen(company->center()));
    UiDriver::touchMove(onScreen(company->center() + plat::Point{3, 3}));
    EXPECT_EQ(host->overlay->imageNameData().at("company"), "img_go_company_big");
    EXPECT_EQ(UiDriver::imageName(company->image()), "img_go_company_big");
    // The second move stays inside the target and starts no new transform animation.
    EXPECT_EQ(transforms(), 1);
    advance(0.3);
    EXPECT_FLOAT_EQ(company->transform().a, 1.5f);
    EXPECT_EQ(transforms(), 2);  // then down to 1.5
    // Two moves outside the target start just one shrink back, giving a total of 3 transform
    // animations.
    UiDriver::touchMove(onScreen({160, 100}));
    UiDriver::touchMove(onScreen({150, 100}));
    EXPECT_EQ(host->overlay->imageNameData().at("company"), "img_go_company");
    EXPECT_FLOAT_EQ(company->transform().a, 1.0f);
    EXPECT_EQ(transforms(), 3);
    advance(0.3);

    // At (300, 150) the finger is far above the target, yet inside its area.
    releaseAt({300, 150});
    // The release picks company (1) at once; its blowup and home's shrink animations play before
    // the host is told.
    EXPECT_EQ(host->overlay->selectedTag(), 1);
    EXPECT_TRUE(company->layer().animationForKey("blowup"));
    EXPECT_TRUE(host->overlay->imgHome()->layer().animationForKey("shrink"));
    // Nothing reaches the host at 0.29 s, and select arrives by 0.31 s: the choice is reported
    // after the 0.3 s animations.
    advance(0.29);
    EXPECT_TRUE(host->calls.empty());
    advance(0.02);
    ASSERT_EQ(host->names(), std::vector<std::string>{"select"});
    EXPECT_EQ(host->calls[0].code, 1);
    EXPECT_TRUE(host->overlay->isHidden());
    // The recording was stopped and is dropped when it arrives.
    advance(15);
    EXPECT_EQ(host->names(), std::vector<std::string>{"select"});
}

TEST_F(RecordViewTest, ReleaseAreasDecideTheTarget) {
    struct Case {
        plat::Point at;  // overlay coordinates, 640 x 960 screen
        int selected;    // 3: none
    };
    const Case cases[] = {
        {{300, 150}, 1},  // far above company
        {{0, 300}, 0},    // left edge, home's area
        {{230, 200}, 1},  // where company and cancel overlap: company wins
        {{150, 250}, 2},  // cancel
        {{160, 2}, 3},    // above every area
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        // The same Host and overlay are reused; each round clears the calls and press() starts a
        // new recording.
        host->calls.clear();
        press();
        advance(2.0);
        releaseAt(c.at);
        advance(1.5);
        EXPECT_EQ(host->overlay->selectedTag(), c.selected);
        if (c.selected == 3) {
            // With no target chosen, the host first gets its button back and then the recording's
            // data.
            EXPECT_EQ(host->names(), (std::vector<std::string>{"resetRecordButton", "succeed"}));
        } else {
            ASSERT_EQ(host->names(), std::vector<std::string>{"select"});
            EXPECT_EQ(host->calls[0].code, c.selected);
        }
    }
}

TEST_F(RecordViewTest, EarlyReleasesAreTooShortAndALateOneIsDelivered) {
    struct Case {
        const char* name;
        double heldFor;           // seconds after the first tick
        bool forgetPressTime;     // the recording's start time is not known yet
        const char* outcome;
        int code;
    };
    const Case cases[] = {
        {"at once", 0.0, false, "failed", 1},  // a second after the start when reported
        {"one tick", 0.5, false, "failed", 1},
        {"press time unknown", 0.5, true, "failed", 3},
        {"two ticks", 1.2, false, "succeed", 0},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->calls.clear();
        press();
        advanceToSinceStart(c.heldFor);
        // Without a start time the overlay cannot measure the hold, which yields code 3 instead of
        // the too-short code 1.
        if (c.forgetPressTime) host->overlay->setTouchDownDate(std::nullopt);
        releaseOnButton();
        const double releasedAt = Host::now();
        // The outcome comes 1 s after the release: nothing except resetRecordButton at 0.99 s, the
        // result by 1.01 s.
        advance(0.99);
        ASSERT_EQ(host->names(), std::vector<std::string>{"resetRecordButton"});
        advance(0.02);
        runUntilIdle();
        ASSERT_EQ(host->names(), (std::vector<std::string>{"resetRecordButton", c.outcome}));
        const Call& end = host->calls[1];
        EXPECT_NEAR(end.at - releasedAt, 1.0, 0.02);
        if (end.name == "failed") {
            EXPECT_EQ(end.domain, "TKRecordView");
            EXPECT_EQ(end.code, c.code);
        } else {
            EXPECT_GT(end.bytes, 6u);  // AMR frames after the header
        }
        // Nothing follows: the dropped recording does not surface later.
        advance(15);
        EXPECT_EQ(host->calls.size(), 2u);
    }
}

TEST_F(RecordViewTest, HeldToTheLimitItIsDeliveredAndCountsDownOnTheWay) {
    start();
    press();
    const auto tip = host->overlay->lbTip();
    EXPECT_EQ(tip->text(), "例:我在万达,要去机场");
    // The countdown begins after 8 s. Sampling at 8.1, 9.1 … 12.1 s shows 5 down to 1, and the
    // recording is delivered on its own about 13 s after the start.
    advanceToSinceStart(7.9);
    EXPECT_EQ(tip->text(), "例:我在万达,要去机场");
    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i) {
        advance(0.2);
        shown.push_back(tip->text().value_or(""));
        advance(0.8);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"还剩 5 秒", "还剩 4 秒", "还剩 3 秒", "还剩 2 秒", "还剩 1 秒"}));
    EXPECT_TRUE(host->calls.empty());
    advance(0.2);  // 13 s after the first tick
    runUntilIdle();
    ASSERT_EQ(host->names(), std::vector<std::string>{"succeed"});
    EXPECT_NEAR(host->calls[0].at - pressedAt, 13.0, 0.05);
    EXPECT_EQ(tip->text(), "例:我在万达,要去机场");
    // The late release only gives the button back.
    releaseOnButton();
    advance(3);
    EXPECT_EQ(host->names(), (std::vector<std::string>{"succeed", "resetRecordButton"}));
}

TEST_F(RecordViewTest, LimitsOfOneOrLessOrHostileNeverMakeAValidRecording) {
    struct Case {
        const char* limit;
        bool holdToTheEnd;
    };
    // One second, zero, negatives down to the int minimum and beyond it, and a non-number; none
    // yields a valid recording.
    const Case cases[] = {{"1", true}, {"1", false}, {"0", false}, {"-5", true}, {"-2147483648", false},
                          {"-99999999999", false}, {"abc", false}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + (c.holdToTheEnd ? " held" : " released"));
        setLimit(c.limit);
        host->calls.clear();
        press();
        if (c.holdToTheEnd) {
            // Held 5 s, the recording reaches its limit and ends silently; only the later release
            // reports the failure.
            advance(5);
            EXPECT_TRUE(host->calls.empty());  // reached the limit, dropped without a word
            releaseOnButton();
            advance(2);
            EXPECT_EQ(host->names(), (std::vector<std::string>{"resetRecordButton", "failed"}));
        } else {
            advance(2.5);
            releaseOnButton();
            advance(2);
            ASSERT_EQ(host->names(), (std::vector<std::string>{"resetRecordButton", "failed"}));
            // Even after 2.5 s, a release under these limits is reported as too short, code 1.
            EXPECT_EQ(host->calls[1].code, 1);
        }
        advance(15);
        EXPECT_EQ(host->calls.size(), 2u);
        host->calls.clear();
    }
}

TEST_F(RecordViewTest, LevelPicturesFollowTheMicrophone) {
    struct Level {
        double at;
        float db;
        const char* picture;
    };
    // Each pair, −40.5/−40, −30.5/−30 and −20.5/−20, straddles a picture change: below −40 is
    // speaker_1, and −20 or more is speaker_4.
    const Level levels[] = {{0.0, -160, "speaker_1"}, {1.0, -40.5f, "speaker_1"}, {2.0, -40, "speaker_2"},
                            {3.0, -30.5f, "speaker_2"}, {4.0, -30, "speaker_3"}, {5.0, -20.5f, "speaker_3"},
                            {6.0, -20, "speaker_4"}, {7.0, 0, "speaker_4"}};
    std::vector<plat::LevelPoint> curve;
    for (const Level& l : levels) curve.push_back({l.at, l.db});
    UiDriver::scriptMicrophone(tone(20), curve);
    start();
    press();
    for (const Level& l : levels) {
        SCOPED_TRACE(l.db);
        advance(0.5);
        // Called directly so the picture is checked right after the level is read, without waiting
        // for the overlay's own tick.
        host->overlay->updateLevel();
        EXPECT_EQ(UiDriver::imageName(host->overlay->imgVoice()->image()), l.picture);
        advance(0.5);
    }
}

TEST_F(RecordViewTest, AnInterruptionEndsTheRecordingWithoutDeliveringIt) {
    start();
    press();
    advance(3);
    UiDriver::beginAudioInterruption();
    // The interruption is reported at once and hides the overlay; the later release only gives the
    // button back, and no data ever arrives.
    EXPECT_EQ(host->names(), std::vector<std::string>{"interrupted"});
    EXPECT_TRUE(host->overlay->isHidden());
    releaseOnButton();
    advance(15);
    EXPECT_EQ(host->names(), (std::vector<std::string>{"interrupted", "resetRecordButton"}));
}

// A target chosen just before an interruption is still reported when its moment comes.
TEST_F(RecordViewTest, AnInterruptionRightAfterAChoiceKeepsTheChoice) {
    start();
    press();
    advance(2.0);
    releaseAt({300, 150});  // the company target's area
    ASSERT_EQ(host->overlay->selectedTag(), 1);
    UiDriver::beginAudioInterruption();  // before the stopped recording has come back
    // 0.31 s passes the 0.3 s moment at which a chosen target is reported.
    advance(0.31);
    ASSERT_EQ(host->names(), (std::vector<std::string>{"interrupted", "select"}));
    EXPECT_EQ(host->calls[1].code, 1);
    advance(15);
    EXPECT_EQ(host->names(), (std::vector<std::string>{"interrupted", "select"}));
}

TEST_F(RecordViewTest, WhileTheGuideShowsAReleaseDoesNothing) {
    start();
    host->overlay->setIsShowGuide(true);
    press();
    advance(2);
    releaseOnButton();
    advance(2);
    EXPECT_TRUE(host->calls.empty());
    // In guide mode the release selects nothing and leaves the tag at 3.
    EXPECT_EQ(host->overlay->selectedTag(), 3);
}

TEST_F(RecordViewTest, AudioManagerFailuresArePassedOnWhileRecording) {
    start();
    // The microphone refused: the manager's own error reaches the host.
    UiDriver::setRecordPermission(plat::RecordPermission::Denied);
    press();
    // The refusal comes on a thread of the platform's, then goes to the main thread.
    UiDriver::settleBackground();
    // The refusal raises an alert, and answering it with button 0 lets the error through.
    UiDriver::answerAlert(0);
    ASSERT_EQ(host->names(), std::vector<std::string>{"failed"});
    EXPECT_EQ(host->calls[0].domain, "AudioManager");
    EXPECT_EQ(host->calls[0].code, 2);

    // A recording without sound: reported only where its data would have been passed on.
    struct Case {
        double heldFor;
        int selectedTag;
        bool reported;
    };
    auto manager = AudioManager::sharedInstance();
    // Held 2 s with no target, the error is reported; held 0.2 s, or with cancel (2) selected, it
    // is not.
    for (const Case c : {Case{2.0, 3, true}, Case{0.2, 3, false}, Case{2.0, 2, false}}) {
        SCOPED_TRACE(std::to_string(c.heldFor) + " tag " + std::to_string(c.selectedTag));
        host->overlay->reset();
        // Starts a recording directly, with no event, bypassing the call button.
        host->overlay->touchDown(nullptr);
        UiDriver::settleBackground();
        advance(c.heldFor);
        host->overlay->setSelectedTag(c.selectedTag);
        host->calls.clear();
        // Feeds the manager's error straight to the overlay, as if AudioManager had reported it.
        host->overlay->recordFailed(*manager, plat::AudioError{"AudioManager", 4, "no sound recorded"});
        EXPECT_EQ(host->calls.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(host->calls[0].code, 4);
        }
        // Stops and drains the queues so the next case starts with no recording running.
        host->overlay->stop();
        runUntilIdle();
    }
}

// docs/example-recording.png: the overlay over the blurred map, counting down, the finger on
// its way to the company target.
TEST_F(RecordViewTest, PictureOfTheRecording) {
    start(320, 568);
    press();
    // At 9.5 s plus the 0.3 s move the countdown shows 4, as it does from 9.1 s on.
    advanceToSinceStart(9.5);  // the start's wait may have moved the clock
    UiDriver::touchMove(onScreen(host->overlay->imgCompany()->center()));
    advance(0.3);
    host->overlay->updateLevel();
    ASSERT_EQ(host->overlay->lbTip()->text(), "还剩 4 秒");
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // Falls back to the sandbox's temporary directory when TUKA_DOCS_DIR is unset or empty.
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-recording.png"));
}

// The feedback form: its limits, the logs sent with every press, the reply and the screen
// leaving by itself after the thanks.
#include "Classes/MoreModules/SettingModule/TKAdviceViewController.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "SettingScreenFixture.h"
#include "Classes/Model/RequestModel/TKCityListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "Classes/TuKaKit/Api/TKApiLogUploader.h"
#include "Classes/TuKaKit/CoreKit/TKLogUploader.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Clock.h"
#include "support/PumpUntil.h"

namespace tuka::test {
namespace {

// Each test starts signed in with a token, with today's log file on disk, the log uploader
// provided, and the feedback screen already pushed.
class AdviceTest : public SettingScreenFixture {
protected:
    void SetUp() override {
        SettingScreenFixture::SetUp();
        auto user = std::make_shared<TKPassengerUserModel>();
        user->setToken("token-feedback-1");
        TKGlobalSetting::sharedInstance()->setPassengerUserModel(user);
        // Today's log, so that every press has something to send.
        const plat::LocalTime t = plat::Clock::local(plat::Date::now());
        char name[32];
        // Builds the day's file name in local time from the Log_ prefix with a zero-padded
        // four-digit year and two-digit month and day; 32 bytes hold it.
        std::snprintf(name, sizeof name, "Log_%04d%02d%02d.txt", t.year, t.month, t.day);
        const std::string logs = OVLoger::GetInstance()->getOVLoggerPath();
        plat::file::makeDirectories(logs);
        ASSERT_TRUE(plat::file::writeAtomic(logs + "/" + name, "records of today\n"));
        // As the program provides it at start: the logs go up through the server client.
        TKLogUploader::provide([](TKLogUploader::Finished finished) -> std::shared_ptr<TKLogUploader> {
            return TKApiLogUploader::create(std::move(finished));
        });
        screen = open(TKAdviceViewController::create());
    }
    void TearDown() override {
        screen.reset();
        // Queued upload work drains before the factory is removed.
        TKGlobalSetting::sharedInstance()->operationQueue().waitUntilIdle();
        TKLogUploader::provide({});
        SettingScreenFixture::TearDown();
    }
    // Types the text into the box and presses the bar's submit button.
    void submit(const std::string& text) {
        // The box is emptied after it takes focus; pasting inserts the whole text at once, and
        // empty text is skipped so the empty case presses with nothing in the box.
        screen->textView()->becomeFirstResponder();
        screen->textView()->setText("");
        if (!text.empty()) UiDriver::pasteText(text);
        auto button = barButton(TKBarButtonFader::kRightTag);
        ASSERT_TRUE(button);
        UiDriver::tap(*button);
        UiDriver::runUntilIdle();
    }
    // The upload is counted only after the setting's operation queue drains and the replies
    // settle, then read from the server's record of p_gettracelog requests.
    std::size_t logUploads() {
        TKGlobalSetting::sharedInstance()->operationQueue().waitUntilIdle();
        settle();
        return server.requests("p_gettracelog").size();
    }

    std::shared_ptr<TKAdviceViewController> screen;
};

TEST_F(AdviceTest, TextsAtAndOverTheLimit) {
    struct Case {
        std::string name, text;
        std::optional<std::string> alert;  // none: sent
        std::string sent;
    };
    const std::string hint = "给途卡一些建议，让我们更加努力";
    // The surrogate-pair case is 124 + 62 + 61 ASCII letters plus 车, the emoji and 地. That is 250
    // if the emoji counts once and 251 if it counts as two UTF-16 units, so a refusal means units
    // are counted. The 250 Chinese characters take 750 bytes in UTF-8 yet pass.
    const Case cases[] = {
        {"empty", "", hint, ""},
        {"spaces and tabs only", "  \t  ", hint, ""},
        {"251 characters", std::string(251, 'a'), std::string("反馈内容不能超过250个字"), ""},
        {"251 characters with a surrogate pair", std::string(124, 'a') + std::string(62, 'b') + "车😀" +
                                                     std::string(61, 'c') + "地",
         std::string("反馈内容不能超过250个字"), ""},
        {"250 Chinese characters", [] { std::string s; for (int i = 0; i < 250; ++i) s += "好"; return s; }(),
         std::nullopt, ""},
        {"trimmed of blanks, line breaks kept", "  司机很好\n谢谢\t ", std::nullopt, "司机很好\n谢谢"},
    };
    // uploads counts presses and sent counts accepted feedbacks; both keep rising across cases
    // because the server keeps every request.
    std::size_t uploads = 0, sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        submit(c.text);
        // The logs go with every press, refused or not.
        EXPECT_EQ(logUploads(), ++uploads);
        // nullopt here means no alert, matching a case that is sent.
        EXPECT_EQ(alertMessage(), c.alert);
        auto requests = server.requests("p_feedback");
        if (c.alert) {
            EXPECT_EQ(requests.size(), sent);
            closeAlert();
            continue;
        }
        ASSERT_EQ(requests.size(), ++sent);
        // The sent text must equal the case's trimmed text where one is given, otherwise the typed
        // text unchanged.
        EXPECT_EQ(requests.back().param("feedback"), c.sent.empty() ? c.text : c.sent);
        EXPECT_EQ(requests.back().param("token"), std::optional<std::string>("token-feedback-1"));
        // Sent: the screen thanks and leaves; come back for the next case.
        UiDriver::advance(3);
        ASSERT_EQ(nav->topViewController(), root);
        screen = open(TKAdviceViewController::create());
    }
    EXPECT_EQ(server.requests("p_gettracelog").back().param("usertype"), std::optional<std::string>("3"));
}

// The area is the id of the city of the last reverse geocoding; a city the configuration does
// not serve sends none.
TEST_F(AdviceTest, SendsTheCurrentCitysIdAsTheArea) {
    auto saved = TKGlobalSetting::sharedInstance()->configModel();
    auto config = std::make_shared<TKConfigModel>();
    config->setCityListModel(TKCityListModel::parseDataFromJson(
        {{"errno", 0}, {"city", {{{"c_id", "2"}, {"c_name", "北京"}}, {{"c_id", "7"}, {"c_name", "深圳"}}}}}));
    TKGlobalSetting::sharedInstance()->setConfigModel(config);
    struct Case {
        const char* city;
        std::optional<std::string> area;
    };
    // 深圳市 matches 深圳 despite the 市 suffix and sends 7; 拉萨 is not in the list, so no area parameter
    // is sent.
    for (const Case& c : {Case{"深圳市", "7"}, Case{"拉萨", std::nullopt}}) {
        SCOPED_TRACE(c.city);
        plat::UserDefaults::standard().setString(TKCurrentAddressService::kCurrentCityKey, c.city);
        submit("路线很好");
        settle();
        const auto requests = server.requests("p_feedback");
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().param("area"), c.area);
        UiDriver::advance(3);
        screen = open(TKAdviceViewController::create());
    }
    plat::UserDefaults::standard().remove(TKCurrentAddressService::kCurrentCityKey);
    TKGlobalSetting::sharedInstance()->setConfigModel(saved);
}

TEST_F(AdviceTest, WhileSendingTheButtonIsOffAndTheScreenLeavesTwoSecondsAfterTheThanks) {
    // Delaying the reply 0.2 s keeps the request in flight long enough to see the disabled button
    // and the HUD.
    server.setDelay("p_feedback", 0.2);
    submit("车很干净");
    auto button = barButton(TKBarButtonFader::kRightTag);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(UiDriver::hud());
    settle();
    EXPECT_EQ(UiDriver::hudText(), "感谢您的反馈");
    // The screen is still on top 1.9 s after the thanks and gone after 2.5 s, which brackets the
    // two-second wait.
    UiDriver::advance(1.9);
    EXPECT_EQ(nav->topViewController(), screen);
    UiDriver::advance(0.6);
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(AdviceTest, ServerRefusalAndTransportFailureKeepTheText) {
    struct Case {
        const char* name;
        std::function<void(dev::DevServer&)> script;
        std::string alert;
    };
    // One case scripts an errno reply carrying the server's text and the other stops the server;
    // stopping comes last, so no later case needs the server.
    const Case cases[] = {
        {"errno", [](dev::DevServer& s) { s.setErrno("p_feedback", 5, "系统繁忙"); }, "系统繁忙"},
        {"no reply", [](dev::DevServer& s) { s.stop(); }, "网络连接失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script(server);
        submit("建议增加发票功能");
        settle();
        EXPECT_EQ(alertMessage(), std::optional<std::string>(c.alert));
        // The button is enabled again and the typed text and the screen remain, so the press can
        // be repeated.
        EXPECT_TRUE(barButton(TKBarButtonFader::kRightTag)->isEnabled());
        EXPECT_EQ(screen->textView()->text(), "建议增加发票功能");
        EXPECT_EQ(nav->topViewController(), screen);
        closeAlert();
    }
}

// Back while the feedback is under way: whatever the server answers (a refusal, or no answer at
// all) and whenever it lands, inside the 0.3-s slide or after it, nothing is said over the
// screen below.
TEST_F(AdviceTest, AnAnswerAfterBackSaysNothingAtAnyMoment) {
    struct Case {
        const char* name;
        double landsAfter;
        bool answers;  // else the server goes away
    };
    // Times are measured from the start of the back animation; the last case stops the server, so
    // the loop breaks after it.
    const Case cases[] = {{"refused at once", 0.0, true},
                          {"refused 0.1 s into the slide", 0.1, true},
                          {"refused 0.25 s into the slide", 0.25, true},
                          {"refused after the slide", 0.5, true},
                          {"no answer 0.1 s into the slide", 0.1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setErrno("p_feedback", 5, "系统繁忙");
        // holdAnswers keeps the reply until releaseHeld, which places its arrival at a chosen
        // moment of the slide.
        server.holdAnswers("p_feedback");
        const auto before = server.requests("p_feedback").size();
        submit("建议增加发票功能");
        // Waits until the request has reached the server, so back is pressed while it is in
        // flight.
        ASSERT_TRUE(pumpUntil([&] { return server.requests("p_feedback").size() > before; }));
        nav->popViewController(true);
        UiDriver::advance(c.landsAfter);
        if (c.answers) server.releaseHeld("p_feedback");
        else server.stop();
        settle();
        // One more second lets any alert or HUD from the late reply appear before the checks.
        UiDriver::advance(1);
        EXPECT_EQ(alertMessage(), std::nullopt);
        EXPECT_EQ(UiDriver::hud(), nullptr);
        EXPECT_EQ(nav->topViewController(), root);
        closeAlert();
        if (!c.answers) break;
        // Clears the errno and the hold before a new screen is pushed for the next case.
        server.clearScript("p_feedback");
        screen = open(TKAdviceViewController::create());
    }
}

TEST_F(AdviceTest, ReturnClosesTheKeyboardAndThePictureShowsOnlyWhileEmpty) {
    // The picture shows while the box is empty, hides once a character is typed, and shows again
    // after that character is deleted.
    EXPECT_FALSE(screen->placeImage()->isHidden());
    screen->textView()->becomeFirstResponder();
    UiDriver::typeText("好");
    EXPECT_TRUE(screen->placeImage()->isHidden());
    UiDriver::pressReturn();
    // Return ends editing without adding a line break to the text.
    EXPECT_EQ(screen->textView()->text(), "好");
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    screen->textView()->becomeFirstResponder();
    UiDriver::deleteBackward();
    EXPECT_FALSE(screen->placeImage()->isHidden());
}

// docs/example-feedback.png with TUKA_DOCS_DIR set.
TEST_F(AdviceTest, FormIsDrawn) {
    screen->textView()->becomeFirstResponder();
    UiDriver::typeText("司机师傅很热情");
    // Resigns so the render shows the filled form without the editing focus.
    screen->textView()->resignFirstResponder();
    UiDriver::advance(0.5);
    writeDocs("example-feedback.png");
}

}  // namespace
}  // namespace tuka::test

/*
 * Drives the login screen controller through a fixture that provides a simulated UI, a scripted
 * dev server and a simulated clock. LoginTest adds helpers for requesting a code, counting
 * recorded server requests and reading the flushed persistent log. SmsUpLoginTest builds on it to
 * reach the state where the "没收到?" button shows and the message composer can be scripted. Most
 * tests open the screen, act through taps, typing and pastes, call settle() so replies run, and
 * then advance simulated time to check countdowns, fades and polls. Loops over cases share one
 * fixture, so each case clears recorded requests and resets the global setting before the next.
 */
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/MoreModules/LoginFixture.h"
#include "app/TKSmsGateway.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/render/Renderer.h"

namespace tuka::test {
namespace {

using plat::MessageComposer;
using plat::MessageComposeResult;

// Helpers over LoginFixture, which supplies the server, the field and button accessors, open() and
// settle().
class LoginTest : public LoginFixture {
protected:
    // A phone typed and its code requested and answered.
    void requestCode(const std::string& phone) {
        // A fatal assertion inside a void helper returns only from the helper, not from the
        // calling test, so the caller goes on after a failure here.
        ASSERT_EQ(typeInto(phoneField(), phone), 11);
        tap(verifyButton());
        // Runs the pending p_getsmscode reply so the caller sees the state after the answer, not
        // during the request.
        settle();
    }
    // Counts the requests the scripted server recorded for one method since its last
    // clearRequests(); the size is narrowed to int so it compares directly with int literals.
    int requestsOf(const std::string& method) const { return static_cast<int>(server.requests(method).size()); }
    std::string persistentLog() const {
        // Flushes first so buffered lines are on disk before the files are read.
        OVLoger::GetInstance()->flushLogs();
        std::string all;
        // Joins every file in the logger directory in iteration order; callers only search the
        // result for substrings, so the order does not matter.
        for (const auto& entry : std::filesystem::directory_iterator(OVLoger::GetInstance()->getOVLoggerPath())) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            all += text.str();
        }
        return all;
    }
};

// A code login hands the enter type back unchanged, stores who logged in, tells the rest of the
// program, schedules the common addresses and closes the screen, with or without a delegate.
TEST_F(LoginTest, CodeLoginReportsTheEnterTypeAndCloses) {
    // One enter type per case, with a phone of a different prefix each time; the last case opens
    // without a delegate.
    struct Case {
        int enterType;
        bool withDelegate;
        const char* phone;
    };
    const Case cases[] = {
        {TKLoginViewController::kEnterHomePage, true, "13800138000"},
        {TKLoginViewController::kEnterRealTimeConfirm, true, "17612345678"},  // a 17 number passes
        {TKLoginViewController::kEnterReservation, true, "19912345678"},
        {TKLoginViewController::kEnterActivity, true, "16612345678"},
        {TKLoginViewController::kEnterInvalidToken, false, "14512345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enterType);
        // Keeps the p_getsmscode and p_getaddrlist counts per case.
        server.clearRequests();
        // The log is made even when it is not passed, so the zero-dismissals check on a
        // delegate-less case still has something to read.
        auto delegate = std::make_shared<LoginDelegateLog>();
        open(c.enterType, c.withDelegate ? delegate : nullptr);
        EXPECT_TRUE(TKGlobalSetting::sharedInstance()->showLogining());
        int changes = 0;
        // Counts notifications of this name; the test expects exactly one per successful login.
        auto observer = plat::NotificationCenter::defaultCenter().addObserver(
            "ID_kChangeUserLogin", [&changes](const plat::Notification&) { ++changes; });

        requestCode(c.phone);
        ASSERT_EQ(requestsOf("p_getsmscode"), 1);
        EXPECT_EQ(server.requests("p_getsmscode")[0].param("phone"), std::optional<std::string>(c.phone));
        // The start button stays disabled until the code field holds four characters.
        EXPECT_FALSE(startButton()->isEnabled());
        typeInto(codeField(), "1234");
        EXPECT_TRUE(startButton()->isEnabled());
        // Cleared so that only the sounds from the start tap onward are compared below.
        sounds->clear();
        UiDriver::tap(*startButton());  // the reply has not run yet
        EXPECT_EQ(UiDriver::hudText(), "正在登录");
        settle();

        if (c.withDelegate) {
            ASSERT_EQ(delegate->successes.size(), 1u);
            // The delegate receives the controller itself, paired with the enter type it was
            // opened with.
            EXPECT_EQ(delegate->successes[0].first, login.get());
            EXPECT_EQ(delegate->successes[0].second, c.enterType);
        }
        auto setting = TKGlobalSetting::sharedInstance();
        EXPECT_TRUE(setting->hasLogin());
        EXPECT_EQ(setting->phoneNumber(), std::optional<std::string>(c.phone));
        EXPECT_EQ(plat::UserDefaults::standard().string("phoneNumber"), std::optional<std::string>(c.phone));
        // The token stored in user defaults matches the setting's passenger token; both are
        // optionals.
        EXPECT_EQ(plat::UserDefaults::standard().string("token"), setting->getPassengerToken());
        EXPECT_EQ(changes, 1);
        // The start button's click, then the one of the closing.
        EXPECT_EQ(*sounds, (std::vector<std::string>{"sfx_click", "sfx_click"}));
        EXPECT_EQ(UiDriver::hud(), nullptr);

        // Half a second finishes the closing animation: the screen is no longer presented and the
        // delegate, if any, was told once.
        UiDriver::advance(0.5);
        EXPECT_EQ(base->presentedViewController(), nullptr);
        EXPECT_EQ(delegate->dismissals, c.withDelegate ? 1 : 0);
        // showLogining is checked only after the test has dropped its own references to the
        // controller and its navigation controller.
        login.reset();
        nav.reset();
        EXPECT_FALSE(setting->showLogining());

        // The common-address request goes out later: after 10 simulated seconds and a settle,
        // exactly one p_getaddrlist was sent.
        UiDriver::advance(10.0);
        settle();
        EXPECT_EQ(requestsOf("p_getaddrlist"), 1);
        // Logs out again so the next case starts from a fresh setting.
        resetSetting();
    }
}

// With kEnterPushed the screen is pushed onto an existing navigation stack instead of being
// presented on its own.
TEST_F(LoginTest, PushedScreenPopsAndItsBackButtonFadesWithIt) {
    login = TKLoginViewController::create();
    login->setLoginEnterType(TKLoginViewController::kEnterPushed);
    // A plain root controller, so popping the login screen leaves exactly one controller on the
    // stack.
    nav = TKNavViewController::create(std::make_shared<plat::ViewController>());
    base->presentViewController(nav, false);
    UiDriver::runUntilIdle();
    nav->pushViewController(login, true);
    // At 0.1 s the back button already exists in the bar under kLeftTag; by 0.6 s its fade-in has
    // reached full alpha.
    UiDriver::advance(0.1);
    auto back = nav->navigationBar()->viewWithTag(TKBarButtonFader::kLeftTag);
    ASSERT_NE(back, nullptr);
    UiDriver::advance(0.5);
    EXPECT_FLOAT_EQ(back->alpha(), 1.0f);
    EXPECT_EQ(login->title(), "验证手机");

    UiDriver::tap(*back);
    UiDriver::advance(0.1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(base->presentedViewController(), nav);  // popped, not dismissed
    UiDriver::advance(0.5);
    // Half a second after the pop, the faded back button has been removed from the bar.
    EXPECT_EQ(back->superview(), nullptr);
}

TEST_F(LoginTest, BackButtonDismissesAndTellsTheDelegateAfterwards) {
    auto delegate = std::make_shared<LoginDelegateLog>();
    open(TKLoginViewController::kEnterHomePage, delegate);
    auto back = nav->navigationBar()->viewWithTag(TKBarButtonFader::kLeftTag);
    ASSERT_NE(back, nullptr);
    UiDriver::tap(*back);
    UiDriver::advance(0.1);
    // The delegate is told only once the dismissal animation completes: not at 0.1 s, but by 0.6
    // s.
    EXPECT_EQ(delegate->dismissals, 0);
    UiDriver::advance(0.5);
    EXPECT_EQ(delegate->dismissals, 1);
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_TRUE(delegate->successes.empty());
}

// Eleven digits, the first 1 and the second 3 to 9; anything else is refused on each of the
// three buttons and nothing is sent.
TEST_F(LoginTest, PhoneNumbersTheTestRefuses) {
    struct Case {
        const char* phone;
        bool valid;
    };
    // The refused cases break one rule each: a second digit of 2, a second digit of 0, a first
    // digit of 2, and only ten digits.
    const Case cases[] = {
        {"13012345678", true},  {"14012345678", true},  {"15012345678", true},  {"16012345678", true},
        {"17012345678", true},  {"18012345678", true},  {"19012345678", true},  {"12912345678", false},
        {"10912345678", false}, {"23812345678", false}, {"1381234567", false},
    };
    open(TKLoginViewController::kEnterHomePage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone);
        server.clearRequests();
        // setText bypasses the editing rules that enable the button, so the button is enabled by
        // hand to reach the check on tap.
        phoneField()->setText(c.phone);
        codeField()->setText("1234");
        verifyButton()->setEnabled(true);
        tap(verifyButton());
        settle();
        EXPECT_EQ(requestsOf("p_getsmscode"), c.valid ? 1 : 0);
        // The verify and start buttons refuse a bad phone with two different alert texts.
        EXPECT_EQ(alertMessage(), c.valid ? std::nullopt : std::optional<std::string>("请正确输入手机号"));
        closeAlert();
        // Valid numbers stop here; only refused numbers go on to test the start button's own
        // check.
        if (c.valid) continue;
        startButton()->setEnabled(true);
        tap(startButton());
        EXPECT_EQ(alertMessage(), std::optional<std::string>("请输入正确的手机号"));
        closeAlert();
        // A refused phone never reaches p_login, even with a four-character code present.
        EXPECT_EQ(requestsOf("p_login"), 0);
    }
}

TEST_F(LoginTest, OlderInstallationsTenDigitPhoneFillsTheFieldButFailsTheTest) {
    // A phone stored under the user-defaults key "phone" fills the field when the screen opens.
    plat::UserDefaults::standard().setString("phone", "1381234567");
    open(TKLoginViewController::kEnterHomePage);
    EXPECT_EQ(phoneField()->text(), "1381234567");
    // The button is enabled with only ten digits, but the check on tap still refuses them and
    // sends nothing.
    EXPECT_TRUE(verifyButton()->isEnabled());
    EXPECT_EQ(UiDriver::firstResponder(), phoneField());
    tap(verifyButton());
    settle();
    EXPECT_EQ(alertMessage(), std::optional<std::string>("请正确输入手机号"));
    EXPECT_EQ(requestsOf("p_getsmscode"), 0);
}

TEST_F(LoginTest, EditingRulesOfBothFields) {
    open(TKLoginViewController::kEnterHomePage);
    EXPECT_FALSE(verifyButton()->isEnabled());
    EXPECT_FALSE(startButton()->isEnabled());
    // Twelve digits are typed and eleven are reported accepted; the twelfth is dropped.
    EXPECT_EQ(typeInto(phoneField(), "138001380001"), 11);  // no twelfth digit
    EXPECT_EQ(phoneField()->text(), "13800138000");
    EXPECT_TRUE(verifyButton()->isEnabled());
    phoneField()->setText("1380013");
    // A paste is judged as a whole: 7 digits plus 5 would make 12, so nothing is inserted; 7 plus
    // 4 makes 11 and is accepted below.
    EXPECT_FALSE(UiDriver::pasteText("80000"));  // would make twelve: refused whole
    EXPECT_EQ(phoneField()->text(), "1380013");
    EXPECT_TRUE(UiDriver::pasteText("8000"));

    codeField()->becomeFirstResponder();
    // The code field differs from the phone field: a six-character paste is cut to four instead of
    // being refused.
    EXPECT_TRUE(UiDriver::pasteText("123456"));
    EXPECT_EQ(codeField()->text(), "1234");
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_TRUE(UiDriver::deleteBackward());
    EXPECT_FALSE(startButton()->isEnabled());
    // Both keystrokes are reported, yet the field keeps four characters: "123" plus one "9".
    EXPECT_EQ(typeInto(codeField(), "99"), 2);
    EXPECT_EQ(codeField()->text(), "1239");
    phoneField()->becomeFirstResponder();
    // One phone digit deleted disables the start button too, even though the code field still
    // holds four characters.
    EXPECT_TRUE(UiDriver::deleteBackward());
    EXPECT_FALSE(verifyButton()->isEnabled());
    EXPECT_FALSE(startButton()->isEnabled());
    codeField()->becomeFirstResponder();
    // Return in the code field gives up the keyboard.
    EXPECT_TRUE(UiDriver::pressReturn());
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
}

// Typed or pasted, only digits reach the phone field, a leading country code dropped, before
// the eleven-digit limit: a number copied from an address book logs in.
TEST_F(LoginTest, APastedPhoneNumberKeepsItsDigits) {
    open(TKLoginViewController::kEnterHomePage);
    // A leading "+86" or "0086" is dropped, and a bare "86" only when thirteen digits follow it
    // ("86123" stays). A paste that would pass eleven digits leaves the field unchanged: "138"
    // plus "0013 80001" stays "138".
    struct Case {
        const char* start;
        const char* pasted;
        const char* text;
    } cases[] = {
        {"", "+86 138-0013-8000", "13800138000"}, {"", "0086 13800138000", "13800138000"},
        {"", "8613800138000", "13800138000"},     {"", "(138) 0013-8000", "13800138000"},
        {"", " 138 0013 8000 ", "13800138000"},   {"", "+86 138", "138"},
        {"", "86123", "86123"},                   {"", "abc", ""},
        {"138", "-", "138"},                      {"138", "0013 8000", "13800138000"},
        {"138", "0013 80001", "138"},             {"", "+86 138-0013-80001", ""},
    };
    for (const Case& c : cases) {
        phoneField()->setText(c.start);
        UiDriver::pasteText(c.pasted);
        // The failure message names both the starting text and the pasted text.
        EXPECT_EQ(phoneField()->text(), c.text) << c.start << " + " << c.pasted;
    }
    phoneField()->setText("");
    // Of "1a3-8" only the three digits are accepted.
    EXPECT_EQ(typeInto(phoneField(), "1a3-8"), 3);
    EXPECT_EQ(phoneField()->text(), "138");
    phoneField()->setText("");
    UiDriver::pasteText("+86 138-0013-8000");
    // The cleaned paste counts as a full number, so verify becomes enabled exactly as it would
    // after typing.
    EXPECT_TRUE(verifyButton()->isEnabled());
    tap(verifyButton());
    settle();
    EXPECT_EQ(alertMessage(), std::nullopt);
    ASSERT_EQ(requestsOf("p_getsmscode"), 1);
    EXPECT_EQ(server.requests("p_getsmscode")[0].param("phone"), std::optional<std::string>("13800138000"));
}

TEST_F(LoginTest, CodeCountdownAndItsTexts) {
    open(TKLoginViewController::kEnterHomePage);
    ASSERT_EQ(typeInto(phoneField(), "13800138000"), 11);
    UiDriver::tap(*verifyButton());  // the reply has not run yet
    EXPECT_EQ(UiDriver::hudText(), "正在发送验证码");
    settle();
    EXPECT_EQ(UiDriver::hud(), nullptr);
    // Once the reply has run, the HUD is gone, the code field takes the keyboard and a sent-code
    // prompt shows.
    EXPECT_EQ(UiDriver::firstResponder(), codeField());
    EXPECT_NE(UiDriver::findByText("验证码已发送\n请耐心等待"), nullptr);
    // Each advance adds to the ones before it: at 0 s "30秒", at 30 s "0秒" and still disabled, at
    // 31 s back to "验证" and enabled, and still so at 36 s.
    struct Step {
        double advance;
        const char* title;
        bool enabled;
    };
    const Step steps[] = {{0, "30秒", false}, {1, "29秒", false}, {28, "1秒", false},
                          {1, "0秒", false},  {1, "验证", true}, {5, "验证", true}};
    for (const Step& s : steps) {
        UiDriver::advance(s.advance);
        SCOPED_TRACE(s.title);
        EXPECT_EQ(verifyButton()->currentTitle(), std::optional<std::string>(s.title));
        EXPECT_EQ(verifyButton()->isEnabled(), s.enabled);
    }

    // Editing the phone stops a running countdown at once.
    tap(verifyButton());
    // A new countdown starts; 3 s later the title reads "27秒".
    settle();
    UiDriver::advance(3);
    EXPECT_EQ(verifyButton()->currentTitle(), std::optional<std::string>("27秒"));
    phoneField()->becomeFirstResponder();
    UiDriver::deleteBackward();
    // One deleted digit resets the title at once and, with ten digits left, disables the button.
    EXPECT_EQ(verifyButton()->currentTitle(), std::optional<std::string>("验证"));
    EXPECT_FALSE(verifyButton()->isEnabled());
    UiDriver::typeText("0");
    EXPECT_TRUE(verifyButton()->isEnabled());
    UiDriver::advance(5);
    // Five seconds later the title is unchanged, so the stopped countdown does not resume.
    EXPECT_EQ(verifyButton()->currentTitle(), std::optional<std::string>("验证"));
}

// Every edit of the phone field stops a running countdown, the refused ones too (a letter, a
// dash, a paste past eleven digits); the verify button then follows the length the edit asks
// for, and the field keeps only what it accepts.
TEST_F(LoginTest, EveryPhoneEditStopsTheCountdown) {
    open(TKLoginViewController::kEnterHomePage);
    // Each edit carries the field text it should leave and whether verify should then be enabled.
    const struct {
        const char* what;
        std::function<void()> edit;
        const char* text;
        bool verify;
    } edits[] = {
        {"a digit deleted", [] { UiDriver::deleteBackward(); }, "1380013800", false},
        {"a twelfth digit", [] { UiDriver::typeText("1"); }, "13800138000", true},
        {"a letter", [] { UiDriver::typeText("a"); }, "13800138000", true},
        {"a dash", [] { UiDriver::typeText("-"); }, "13800138000", true},
        {"a paste without a digit", [] { UiDriver::pasteText("abc-"); }, "13800138000", true},
        {"a paste of sixteen digits", [] { UiDriver::pasteText("1380013800012345"); }, "13800138000", true},
        {"the whole number pasted over itself", [] {
             // Select-all followed by a paste replaces the whole number; the dashed eleven-digit
             // number is accepted.
             UiDriver::selectAll();
             UiDriver::pasteText("139-0013-9000");
         }, "13900139000", true},
    };
    // Each case starts from a full number and a countdown 2 s in ("28秒") before the edit.
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        phoneField()->setText("13800138000");
        // setText does not enable the button, so it is enabled by hand.
        verifyButton()->setEnabled(true);
        tap(verifyButton());
        settle();
        UiDriver::advance(2);
        ASSERT_EQ(verifyButton()->currentTitle(), std::optional<std::string>("28秒"));
        phoneField()->becomeFirstResponder();
        e.edit();
        EXPECT_EQ(verifyButton()->currentTitle(), std::optional<std::string>("验证"));
        EXPECT_EQ(verifyButton()->isEnabled(), e.verify);
        EXPECT_EQ(phoneField()->text(), e.text);
        // Three more seconds leave the title at "验证", so the countdown is stopped, not merely
        // paused.
        UiDriver::advance(3);
        EXPECT_EQ(verifyButton()->currentTitle(), std::optional<std::string>("验证"));
        // The keyboard goes back to the code field before the next case.
        codeField()->becomeFirstResponder();
    }
}

TEST_F(LoginTest, ServerRefusalsAndTransportFailuresShowAlerts) {
    open(TKLoginViewController::kEnterHomePage);
    // The server's message is shown as the alert, and the title staying "验证" shows no countdown
    // was started.
    server.setErrno("p_getsmscode", 5, "发送太频繁");
    requestCode("13800138000");
    EXPECT_EQ(alertMessage(), std::optional<std::string>("发送太频繁"));
    closeAlert();
    EXPECT_EQ(verifyButton()->currentTitle(), std::optional<std::string>("验证"));

    // A reply that is not JSON gives a general alert instead of the server's text.
    server.setRawBody("p_getsmscode", "not json");
    tap(verifyButton());
    settle();
    EXPECT_EQ(alertMessage(), std::optional<std::string>("系统忙碌中"));
    closeAlert();

    // A wrong code: the code field takes the keyboard again (errno 113).
    server.setErrno("p_login", 113, "验证码错误");
    // The code is set and the start button enabled by hand, bypassing the editing rules.
    codeField()->setText("1111");
    startButton()->setEnabled(true);
    tap(startButton());
    settle();
    EXPECT_EQ(alertMessage(), std::optional<std::string>("验证码错误"));
    EXPECT_EQ(UiDriver::firstResponder(), codeField());
    EXPECT_EQ(UiDriver::hud(), nullptr);
    closeAlert();
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->hasLogin());

    // With the server stopped the request fails at the transport, and the HUD is still removed.
    server.stop();
    tap(startButton());
    settle();
    EXPECT_EQ(alertMessage(), std::optional<std::string>("网络连接失败"));
    EXPECT_EQ(UiDriver::hud(), nullptr);
}

TEST_F(LoginTest, TheNotReceivedButtonComesTenSecondsAfterTheFirstRequest) {
    open(TKLoginViewController::kEnterHomePage);
    requestCode("13800138000");
    UiDriver::advance(9.9);
    // At 9.9 s the button is not there yet.
    EXPECT_EQ(login->getNewCodeButton(), nullptr);
    // Called directly because the verify button is disabled while the countdown runs.
    login->sendVerifyCode(*verifyButton());  // a second request within the ten seconds adds no second button
    settle();
    UiDriver::advance(0.2);
    auto button = login->getNewCodeButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->superview(), codeField());
    // Placed 70 points left of the code field's right edge with a width of 60, which leaves a
    // 10-point margin on the right.
    EXPECT_FLOAT_EQ(button->frame().x(), codeField()->bounds().width() - 70);
    EXPECT_FLOAT_EQ(button->frame().y(), 7);
    EXPECT_FLOAT_EQ(button->frame().width(), 60);
    EXPECT_FLOAT_EQ(button->frame().height(), 26);
    UiDriver::advance(0.3);
    // By 10.6 s its fade-in is complete.
    EXPECT_FLOAT_EQ(button->alpha(), 1.0f);
    EXPECT_EQ(button->currentTitle(), std::optional<std::string>("没收到?"));
    EXPECT_NE(UiDriver::findByText("没收到?"), nullptr);
    UiDriver::advance(20);
    int buttons = 0;
    // Counted by drawn text among the code field's subviews, so a second button would show up even
    // without being returned by getNewCodeButton.
    for (const auto& v : codeField()->subviews()) buttons += v->displayedText() == "没收到?" ? 1 : 0;
    EXPECT_EQ(buttons, 1);
}

class SmsUpLoginTest : public LoginTest {
protected:
    // The "没收到?" button shows; the composer answers as scripted and a sent message reaches the
    // dev server from the typed phone.
    void prepare(const std::string& phone) {
        TKSmsGateway::install(server.smsUrl(), "sent", &TKSmsGateway::typedPhone);
        open(TKLoginViewController::kEnterHomePage, delegate);
        requestCode(phone);
        // At 10.5 s the ten-second mark has passed, so the button must be there.
        UiDriver::advance(10.5);
        ASSERT_NE(login->getNewCodeButton(), nullptr);
        // Later counts exclude the code request made during setup.
        server.clearRequests();
    }
    // A member so prepare() can pass it to open(); loops replace it between cases.
    std::shared_ptr<LoginDelegateLog> delegate = std::make_shared<LoginDelegateLog>();
};

TEST_F(SmsUpLoginTest, SentCancelledOrFailed) {
    struct Case {
        MessageComposeResult result;
        bool loggedIn;
    };
    const Case cases[] = {
        {MessageComposeResult::Sent, true},
        {MessageComposeResult::Cancelled, false},
        {MessageComposeResult::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        prepare("17712345678");
        // Decides how the composer reports its result when it closes.
        MessageComposer::setScriptedResult(c.result);
        tap(login->getNewCodeButton());
        settle();
        // The new-code request is sent before the composer is shown.
        ASSERT_EQ(requestsOf("p_getnewcode"), 1);
        const auto calls = MessageComposer::calls();
        auto present = std::find_if(calls.begin(), calls.end(),
                                    [](const auto& call) { return call.kind == MessageComposer::Call::Kind::Present; });
        ASSERT_NE(present, calls.end());
        EXPECT_EQ(present->message.recipients, std::vector<std::string>{dev::World::kSmsUpNumber});
        // The body is the fixed text followed by "5678", the same string that fills the code field
        // once the message is sent.
        EXPECT_EQ(present->message.body, std::string(dev::World::kSmsUpText) + "5678");
        UiDriver::advance(0.3);  // the composer closes
        settle();
        // The keyboard is dismissed whichever way the composer closed.
        EXPECT_EQ(UiDriver::firstResponder(), nullptr);
        if (c.loggedIn) {
            EXPECT_EQ(codeField()->text(), "5678");
            EXPECT_TRUE(startButton()->isEnabled());
            ASSERT_EQ(requestsOf("sms"), 1);
            EXPECT_EQ(server.requests("sms")[0].param("from"), std::optional<std::string>("17712345678"));
            // The first poll may have beaten the message to the server; the next one logs in.
            for (int tick = 0; tick < 3 && delegate->successes.empty(); ++tick) {
                UiDriver::advance(3.0);
                settle();
            }
            ASSERT_EQ(delegate->successes.size(), 1u);
            EXPECT_EQ(delegate->successes[0].second, TKLoginViewController::kEnterHomePage);
            EXPECT_EQ(TKGlobalSetting::sharedInstance()->phoneNumber(), std::optional<std::string>("17712345678"));
            // Taken after the success; nine more seconds must add no p_login.
            const int polls = requestsOf("p_login");
            UiDriver::advance(9.0);
            settle();
            EXPECT_EQ(requestsOf("p_login"), polls);  // the poll stopped
            EXPECT_EQ(base->presentedViewController(), nullptr);
        } else {
            // When not sent, nothing is filled in or polled, and the screen stays presented.
            EXPECT_EQ(codeField()->text(), "");
            EXPECT_EQ(UiDriver::hud(), nullptr);
            UiDriver::advance(9.0);
            settle();
            EXPECT_EQ(requestsOf("p_login"), 0);
            EXPECT_EQ(requestsOf("sms"), 0);
            EXPECT_TRUE(delegate->successes.empty());
            EXPECT_EQ(base->presentedViewController(), nav);
        }
        // Teardown between cases: close any alert, drop the references, dismiss whatever is still
        // presented, and run until idle.
        closeAlert();
        login.reset();
        nav.reset();
        if (base->presentedViewController()) base->dismissViewController(false);
        UiDriver::runUntilIdle();
        // A fresh delegate, composer and setting so the next case's counts start from zero.
        delegate = std::make_shared<LoginDelegateLog>();
        MessageComposer::reset();
        resetSetting();
    }
}

// The code works once: a poll while the last request is under way would fail after the login
// and cover the screen the passenger returns to with its alert.
TEST_F(SmsUpLoginTest, OneLoginRequestAtATimeAndNoAlertAfterTheLogin) {
    prepare("17712345678");
    MessageComposer::setScriptedResult(MessageComposeResult::Sent);
    tap(login->getNewCodeButton());
    settle();
    // p_login replies are held back, so the first poll's request stays under way.
    server.holdAnswers("p_login");
    auto& loop = plat::RunLoop::main();
    // Runs due tasks and waits 0.005 each round until done() holds or the rounds run out.
    const auto pump = [&](const std::function<bool()>& done, int rounds) {
        for (int i = 0; i < rounds && !done(); ++i) {
            loop.runDue();
            loop.waitAfterRunDue({}, 0.005);
        }
    };
    UiDriver::advance(0.3);  // the composer closes and the first poll goes
    // Up to 4000 rounds of 0.005 each, for the first poll and the forwarded message both to reach
    // the server.
    pump([&] { return requestsOf("p_login") >= 1 && requestsOf("sms") >= 1; }, 4000);
    ASSERT_EQ(requestsOf("p_login"), 1);
    // Two 3-second poll ticks pass while the first request is still held, and no second p_login
    // goes out.
    for (int tick = 0; tick < 2; ++tick) {
        UiDriver::advance(3.0);
        pump([&] { return requestsOf("p_login") > 1; }, 100);
    }
    EXPECT_EQ(requestsOf("p_login"), 1);
    server.releaseHeld("p_login");
    settle();
    // One more tick after the release must bring neither a second success nor an alert.
    UiDriver::advance(3.0);
    settle();
    EXPECT_EQ(delegate->successes.size(), 1u);
    EXPECT_EQ(alertMessage(), std::nullopt);
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->hasLogin());
    server.clearScript("p_login");
}

// The server never sees the message: eleven silent attempts over 30 s, then the last reply,
// arriving after the poll has stopped, shows the server's message.
TEST_F(SmsUpLoginTest, PollGivesUpAfterElevenAttempts) {
    prepare("13800138000");
    // Without a delivery hook the sent message never reaches the server.
    MessageComposer::setDeliveryHook(nullptr);
    MessageComposer::setScriptedResult(MessageComposeResult::Sent);
    tap(login->getNewCodeButton());
    settle();
    UiDriver::advance(0.3);
    settle();
    EXPECT_EQ(UiDriver::hudText(), "正在登录");
    for (int second = 0; second < 33; ++second) {
        UiDriver::advance(1.0);
        settle();
        // Silent while fewer than eleven polls have gone out; the alert may appear only after the
        // last one.
        if (requestsOf("p_login") < 11) {
            EXPECT_EQ(alertMessage(), std::nullopt) << second;
        }
    }
    EXPECT_EQ(requestsOf("p_login"), 11);
    // The counter reads zero once the poll has given up.
    EXPECT_EQ(login->loginTimes(), 0);
    EXPECT_EQ(alertMessage(), std::optional<std::string>("验证码错误"));
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->hasLogin());
}

TEST_F(SmsUpLoginTest, DeviceWithoutTextsAndRefusedHandOut) {
    prepare("13800138000");
    MessageComposer::setCanSendText(false);
    tap(login->getNewCodeButton());
    settle();
    // This alert comes from the composer's capability check on the device.
    EXPECT_EQ(alertMessage(), std::optional<std::string>("此设备没有短信功能"));
    closeAlert();
    MessageComposer::setCanSendText(true);
    server.setErrno("p_getnewcode", 5, "请稍后再试");
    tap(login->getNewCodeButton());
    settle();
    EXPECT_EQ(alertMessage(), std::optional<std::string>("请稍后再试"));
    closeAlert();
    phoneField()->setText("12345");
    tap(login->getNewCodeButton());
    // Checked without settle(): a bad phone is refused before any request is made.
    EXPECT_EQ(alertMessage(), std::optional<std::string>("请输入正确的手机号"));
    // The composer was never presented in any of the three refusals.
    for (const auto& call : MessageComposer::calls()) EXPECT_NE(call.kind, MessageComposer::Call::Kind::Present);
}

// Neither the code nor the token reaches the persistent log in the clear.
TEST_F(SmsUpLoginTest, SecretsStayOutOfThePersistentLog) {
    prepare("13800138000");
    // A wrong code typed and refused (errno 113) puts the code-login path, with its tfCode line,
    // into the log.
    typeInto(codeField(), "1234");
    server.setErrno("p_login", 113, "验证码错误");
    tap(startButton());
    settle();
    closeAlert();
    server.clearScript("p_login");
    MessageComposer::setScriptedResult(MessageComposeResult::Sent);
    MessageComposer::setDeliveryHook(nullptr);
    tap(login->getNewCodeButton());
    settle();
    UiDriver::advance(0.3);
    settle();
    // The server receives the up message directly, from the typed phone to the up number.
    server.withWorld([](dev::World& world) { world.receiveSms("13800138000", dev::World::kSmsUpNumber,
                                                              std::string(dev::World::kSmsUpText) + "5678"); });
    // The next poll tick finds the message and logs in.
    UiDriver::advance(3.0);
    settle();
    ASSERT_TRUE(TKGlobalSetting::sharedInstance()->hasLogin());
    const std::string token = TKGlobalSetting::sharedInstance()->getPassengerToken().value_or("");
    ASSERT_FALSE(token.empty());
    const std::string log = persistentLog();
    // The log keeps the labelled lines but not their values; the "5678" search relies on the phone
    // 13800138000 not containing that string.
    EXPECT_NE(log.find("tfPhone=13800138000,tfCode="), std::string::npos);
    EXPECT_NE(log.find("newCodeModel.code="), std::string::npos);
    EXPECT_NE(log.find("get passenger token ok, token is "), std::string::npos);
    EXPECT_EQ(log.find("tfCode=1234"), std::string::npos);
    EXPECT_EQ(log.find("5678"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
}

}  // namespace
}  // namespace tuka::test

namespace tuka::test {
namespace {

// The login screen after a code was asked for: the countdown runs and "没收到?" shows. Written
// to docs/example-login.png (with TUKA_DOCS_DIR set) for a person to look at.
TEST_F(LoginTest, ExampleLogin) {
    open(TKLoginViewController::kEnterHomePage);
    requestCode("13800138000");
    typeInto(codeField(), "12");
    // 10.5 s plus the 1.0 s below gives 11.5 s into the countdown, and 30 minus 11 whole seconds
    // gives "19秒".
    UiDriver::advance(10.5);
    // Clears the prompts so they do not cover the screenshot.
    PromptCenter::sharedInstance()->removeAllPrompt();
    UiDriver::advance(1.0);
    ASSERT_NE(login->getNewCodeButton(), nullptr);
    EXPECT_EQ(verifyButton()->currentTitle(), std::optional<std::string>("19秒"));
    // The code field is the one being typed into: its caret shows (in its blink's shown half),
    // the phone field has none.
    if (!codeField()->caretVisible()) UiDriver::advance(0.5);
    EXPECT_TRUE(codeField()->caretVisible());
    EXPECT_FALSE(phoneField()->caretRect());

    plat::PixelBuffer px = plat::render::renderScreen(2);
    // Rendered at scale 2, so the 640-pixel width means a 320-point screen.
    ASSERT_EQ(px.width, 640);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // Falls back to PlatformTest::root() when the variable is unset or empty.
    std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-login.png"));
}

// The buttons as the window draws them at scale 1, the number typed on the drawn number pad:
// docs/example-login-1x.png.
TEST_F(LoginTest, ExampleLoginButtonsAtScaleOne) {
    open(TKLoginViewController::kEnterHomePage);
    ASSERT_EQ(typeInto(phoneField(), "13800138000"), 11);
    // Half a second lets the button's enabled look settle before the screen is drawn.
    UiDriver::advance(0.5);
    EXPECT_TRUE(verifyButton()->isEnabled());
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    // Written at scale 1, the window's own drawing size.
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-login-1x.png", 1));
}

}  // namespace
}  // namespace tuka::test

/*
 * Provides a test fixture that starts a dev server, points the API base at it, clears the global
 * login state and the stored phone number and token, and records interface sounds into a shared
 * list before each test. A test calls open to present a login screen in a navigation container
 * over the window's base screen. It then finds the fields and buttons by tag, types and taps, and
 * calls settle to let HTTP replies arrive. TearDown undoes SetUp in reverse: it closes any alert,
 * drops the screens and dismisses what the base presented, then stops the server and clears the
 * same settings again.
 */
#pragma once
// The login screen presented in its navigation container over a plain screen in a key window,
// with a dev server on 127.0.0.1, the composer of a device that can send texts, and a delegate
// that records what it hears.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "DevServer.h"
#include "platform/foundation/Settings.h"
#include "platform/device/MessageComposer.h"
#include "platform/foundation/UserDefaults.h"
#include "support/UiDriver.h"

namespace tuka::test {

// Records each delegate callback for assertions: a success keeps the screen's address and the
// enter type it reported, and a dismissal only increments the counter.
struct LoginDelegateLog : TKLoginViewControllerDelegate {
    std::vector<std::pair<const TKLoginViewController*, int>> successes;
    int dismissals = 0;
    void loginViewControllerSuccessed(TKLoginViewController& login, int enterType) override {
        successes.emplace_back(&login, enterType);
    }
    void loginViewControllerDismiss() override { ++dismissals; }
};

class LoginFixture : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The server must report a value above zero; ASSERT_GT ends SetUp at once on failure, so
        // the rest of the setup is skipped.
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        // Rereads the stored defaults before resetSetting removes the phone number and token from
        // them.
        plat::UserDefaults::standard().reload();
        plat::MessageComposer::reset();
        resetSetting();
        sounds = std::make_shared<std::vector<std::string>>();
        // The player captures its own copy of the shared pointer, so the list it appends to stays
        // alive while the hook holds it; TearDown passes nullptr to unhook it.
        TKSoundHook::setPlayer([s = sounds](const std::string& name) { s->push_back(name); });
        base = std::make_shared<plat::ViewController>();
        window = plat::Window::create();
        window->setRootViewController(base);
        window->makeKeyAndVisible();
        // Runs queued UI work so the window has finished appearing before any test presents over
        // the base screen.
        UiDriver::runUntilIdle();
    }
    void TearDown() override {
        closeAlert();
        login.reset();
        nav.reset();
        // Dismissing without animation and then running to idle lets the presented container go
        // before the base screen and window are released.
        if (base && base->presentedViewController()) base->dismissViewController(false);
        UiDriver::runUntilIdle();
        base.reset();
        window.reset();
        PromptCenter::sharedInstance()->removeAllPrompt();
        TKSoundHook::setPlayer(nullptr);
        plat::MessageComposer::reset();
        server.stop();
        // Clearing the API base keeps a later test from sending requests to the stopped server.
        plat::Settings::update([](plat::Settings& s) { s.apiBase.clear(); });
        resetSetting();
        UiTest::TearDown();
    }
    // Clears the signed-in user, the phone number and the logging-in flag in the global setting,
    // plus the phoneNumber and token keys in the defaults; it runs in both SetUp and TearDown so
    // no session crosses tests.
    static void resetSetting() {
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setPassengerUserModel(nullptr);
        setting->setPhoneNumber(std::nullopt);
        setting->setShowLogining(false);
        plat::UserDefaults::standard().remove("phoneNumber");
        plat::UserDefaults::standard().remove("token");
    }

    // Presents the login as the callers do: in a navigation container, modally, animated.
    void open(int enterType, std::shared_ptr<TKLoginViewControllerDelegate> delegate = nullptr) {
        // A fresh screen is created on each call; the delegate is set only when one is given, so
        // open(type) leaves it unset.
        login = TKLoginViewController::create();
        if (delegate) login->setDelegate(delegate);
        login->setLoginEnterType(enterType);
        nav = TKNavViewController::create(login);
        base->presentViewController(nav, true);
        // Advancing 0.5 s of UI time lets the animated presentation finish before the test
        // inspects the screen.
        UiDriver::advance(0.5);
    }

    // Lets the requests under way finish and their replies run.
    static void settle() {
        // Each round waits for the HTTP client and then runs UI work so reply handlers execute;
        // three rounds cover a reply whose handler starts another request, up to two follow-ups
        // deep.
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            UiDriver::runUntilIdle();
        }
    }

    // Looks the tag up inside the login's view and casts it; the result is null if the tag is
    // absent or the view is not a text field.
    std::shared_ptr<plat::TextField> field(int tag) const {
        return std::dynamic_pointer_cast<plat::TextField>(login->view()->viewWithTag(tag));
    }
    std::shared_ptr<plat::TextField> phoneField() const { return field(TKLoginViewController::kPhoneFieldTag); }
    std::shared_ptr<plat::TextField> codeField() const { return field(TKLoginViewController::kCodeFieldTag); }
    std::shared_ptr<plat::Button> startButton() const {
        return std::dynamic_pointer_cast<plat::Button>(login->view()->viewWithTag(TKLoginViewController::kStartButtonTag));
    }
    // The button right of the phone field.
    std::shared_ptr<plat::Button> verifyButton() const {
        // Scans only direct subviews and returns the first button whose tag differs from the start
        // button's, or null if there is none.
        for (const auto& v : login->view()->subviews())
            if (auto b = std::dynamic_pointer_cast<plat::Button>(v); b && b->tag() != TKLoginViewController::kStartButtonTag)
                return b;
        return nullptr;
    }
    // Types into the field as a person does: a tap gives it the keyboard.
    static int typeInto(const std::shared_ptr<plat::TextField>& f, const std::string& text) {
        // The field must take first responder first, because typed text goes to whichever view
        // holds the keyboard; the count from typeText is passed through.
        f->becomeFirstResponder();
        return UiDriver::typeText(text);
    }
    static void tap(const std::shared_ptr<plat::Button>& b) {
        // Layout first gives the button its final frame so the tap lands on it; running to idle
        // afterwards lets the tap's work run.
        UiDriver::layout();
        UiDriver::tap(*b);
        UiDriver::runUntilIdle();
    }

    // The message of the alert box that shows, if any.
    static std::optional<std::string> alertMessage() {
        // Null unless an alert exists and reports itself shown.
        auto box = TKAlertView::current();
        if (!box || !TKAlertView::isShow()) return std::nullopt;
        std::vector<std::string> texts;
        // A recursive lambda that receives itself as self; button subtrees are skipped so button
        // titles are never taken for the message.
        auto walk = [&](auto&& self, const plat::ViewPtr& v) -> void {
            if (std::dynamic_pointer_cast<plat::Button>(v)) return;
            if (UiDriver::isShown(*v) && !v->displayedText().empty()) texts.push_back(v->displayedText());
            for (auto& s : v->subviews()) self(self, s);
        };
        walk(walk, box);
        // Takes the last shown text in depth-first order as the message; an alert with no text
        // yields an empty string rather than nullopt.
        return texts.empty() ? std::string() : texts.back();
    }
    static void closeAlert() {
        // Cancels through the alert's own handler with a throwaway button; the 0.5 s advance runs
        // even when no alert is open.
        if (auto box = TKAlertView::current(); box && TKAlertView::isShow()) box->cancelClicked(*plat::Button::create());
        UiDriver::advance(0.5);
    }

    dev::DevServer server;
    std::shared_ptr<std::vector<std::string>> sounds;
    std::shared_ptr<plat::ViewController> base;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKLoginViewController> login;
    std::shared_ptr<TKNavViewController> nav;
};

}  // namespace tuka::test

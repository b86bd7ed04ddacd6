/*
 * Provides a test fixture for settings screens. SetUp starts a dev server and points the API base
 * at it, resets the social-share kit, records interface sounds, and builds a window whose root is
 * a navigation container over a plain root screen. Tests push a screen with open, wait for replies
 * with settle, read alerts with alertMessage, find bar buttons with barButton, and render the
 * screen to a PNG with writeDocs. TearDown pops to the root and waits for HTTP work and the global
 * setting's operation queue. It then undoes SetUp's changes and clears the signed-in user.
 */
#pragma once
// A screen of the settings pushed onto a navigation container in a key window, a dev server on
// 127.0.0.1, the interface sounds recorded, and a fresh social-share kit.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "DevServer.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/SocialShare.h"
#include "support/UiDriver.h"

namespace tuka::test {

class SettingScreenFixture : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        plat::UserDefaults::standard().reload();
        // Reset here and again in TearDown so no test sees the kit as another test left it.
        plat::SocialShare::shared().reset();
        sounds = std::make_shared<std::vector<std::string>>();
        TKSoundHook::setPlayer([s = sounds](const std::string& name) { s->push_back(name); });
        root = std::make_shared<plat::ViewController>();
        nav = TKNavViewController::create(root);
        window = plat::Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Runs queued UI work so the container is on screen before a test pushes onto it.
        UiDriver::runUntilIdle();
    }
    void TearDown() override {
        closeAlert();
        // Popping without animation and running to idle removes pushed screens before the
        // container is released.
        if (nav) nav->popToRootViewController(false);
        UiDriver::runUntilIdle();
        nav.reset();
        root.reset();
        window.reset();
        // Settling, draining the global setting's operation queue and settling again lets queued
        // operations send requests and lets those replies run before the server stops.
        settle();
        TKGlobalSetting::sharedInstance()->operationQueue().waitUntilIdle();
        settle();
        PromptCenter::sharedInstance()->removeAllPrompt();
        TKSoundHook::setPlayer(nullptr);
        plat::SocialShare::shared().reset();
        server.stop();
        plat::Settings::update([](plat::Settings& s) { s.apiBase.clear(); });
        // Clears any user a test signed in, so the next test starts signed out.
        TKGlobalSetting::sharedInstance()->setPassengerUserModel(nullptr);
        UiTest::TearDown();
    }

    // Pushes the screen as the settings do (animated) and lets the push end.
    template <typename T>
    std::shared_ptr<T> open(std::shared_ptr<T> screen) {
        // Returns the same screen so callers can write screen = open(X::create()); the 0.5 s
        // advance ends the push animation and layout gives the views their frames.
        nav->pushViewController(screen, true);
        UiDriver::advance(0.5);
        UiDriver::layout();
        return screen;
    }

    // Lets the requests under way finish and their replies run.
    static void settle() {
        // Each round waits for the HTTP client, then runs UI work so reply handlers execute; three
        // rounds cover replies that start up to two further requests.
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            UiDriver::runUntilIdle();
        }
    }

    // The message of the alert box that shows, if any.
    static std::optional<std::string> alertMessage() {
        auto box = TKAlertView::current();
        if (!box || !TKAlertView::isShow()) return std::nullopt;
        std::vector<std::string> texts;
        auto walk = [&](auto&& self, const plat::ViewPtr& v) -> void {
            if (std::dynamic_pointer_cast<plat::Button>(v)) return;
            if (UiDriver::isShown(*v) && !v->displayedText().empty()) texts.push_back(v->displayedText());
            for (auto& s : v->subviews()) self(self, s);
        };
        walk(walk, box);
        // The last shown non-button text in depth-first order counts as the message; an alert with
        // no text gives an empty string, not nullopt.
        return texts.empty() ? std::string() : texts.back();
    }
    static void closeAlert() {
        // Cancels through the alert's handler with a throwaway button, then advances 0.5 s whether
        // or not an alert was open.
        if (auto box = TKAlertView::current(); box && TKAlertView::isShow()) box->cancelClicked(*plat::Button::create());
        UiDriver::advance(0.5);
    }
    // The bar's button of the tag that shows.
    std::shared_ptr<plat::Button> barButton(int tag) const {
        // Only direct subviews of the bar are searched, and a view counts as showing when its
        // alpha is above 0.5, so a faded button with the same tag is passed over; null if none
        // matches or the match is not a button.
        for (const auto& v : nav->navigationBar()->subviews())
            if (v->tag() == tag && v->alpha() > 0.5f) return std::dynamic_pointer_cast<plat::Button>(v);
        return nullptr;
    }

    // The screen as a PNG under TUKA_DOCS_DIR (else the temporary folder).
    static void writeDocs(const std::string& name) {
        UiDriver::layout();
        const plat::PixelBuffer px = plat::render::renderScreen(2);
        const char* docs = std::getenv("TUKA_DOCS_DIR");
        // An unset or empty TUKA_DOCS_DIR falls back to the sandbox's temporary folder; the folder
        // is created if needed, and a failed write fails the test.
        const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
        plat::file::makeDirectories(dir);
        ASSERT_TRUE(plat::render::writePng(px, dir + "/" + name));
    }

    dev::DevServer server;
    std::shared_ptr<std::vector<std::string>> sounds;
    std::shared_ptr<plat::ViewController> root;
    std::shared_ptr<TKNavViewController> nav;
    std::shared_ptr<plat::Window> window;
};

}  // namespace tuka::test

#pragma once
// The side-menu container with the side menu and its four content screens, as the launch
// builds them, in a key window, with a dev server on 127.0.0.1 for the menu's requests.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/MoreModules/SettingModule/TKSettingViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareToFriendViewController.h"
#include "Classes/MoreModules/TKMyOrderViewController.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "DevServer.h"
#include "app/GHRevealViewController.h"
#include "app/TKAddressBubblePresenter.h"
#include "app/TKMenuViewController.h"
#include "app/TKRootViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "support/UiDriver.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/ui/WebView.h"

namespace tuka::test {

class MenuFixture : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        plat::ImageDownloader::shared().clearCache();
        // The activity pages these screens open name outside hosts: their loads end at once,
        // unfetched, so no test reaches past 127.0.0.1.
        plat::WebView::setLoadResponder([](const plat::UrlRequest&) { return plat::WebLoadOutcome{}; });
    }
    void TearDown() override {
        menu.reset();
        server.stop();
        plat::Settings::update([](plat::Settings& s) { s.apiBase = ""; });
        UiTest::TearDown();
    }

    // A token the dev server issued: a made-up one would get errno 101 from the home's own
    // requests and bring up the login page whenever their replies happen to arrive.
    void logIn(const std::string& phone) {
        server.withWorld([&](dev::World& w) { token = w.issueToken(phone); });
        auto user = std::make_shared<TKPassengerUserModel>();
        user->setToken(token);
        TKGlobalSetting::sharedInstance()->setPassengerUserModel(user);
        TKGlobalSetting::sharedInstance()->setPhoneNumber(phone);
    }

    void build() {
        // The launch makes the map's bubble the current address's presenter: an address that
        // comes back on the home page pops its bubble.
        TKAddressBubblePresenter::install();
        // An installation that has seen the what's-new page: nothing covers the menu.
        plat::UserDefaults::standard().setBool(TKRootViewController::kShowUpdateKey, true);
        reveal = GHRevealViewController::create();
        std::weak_ptr<GHRevealViewController> weak = reveal;
        auto block = [weak] {
            if (auto r = weak.lock()) r->toggleSidebar(!r->isSidebarShowing(), 0.25);
        };
        root = TKRootViewController::create("", block, reveal);
        orders = TKMyOrderViewController::create("", block, reveal);
        share = TKShareToFriendViewController::create("", block, reveal);
        settings = TKSettingViewController::create("", block, reveal);
        for (auto c : std::vector<std::shared_ptr<plat::ViewController>>{root, orders, share, settings})
            navs.push_back(TKNavViewController::create(c));
        std::vector<TKMenuViewController::CellInfo> cells = {
            {plat::Image::named("user.png"), "News Feed"},
            {plat::Image::named("menu_order"), "我的订单"},
            {plat::Image::named("menu_share"), "告诉好友"},
            {plat::Image::named("menu_settings"), "设置"},
        };
        menu = TKMenuViewController::create(reveal, nullptr, {std::string("header test")},
                                            {navs.begin(), navs.end()}, cells);
        root->setDelegate(menu);
        for (auto& more : std::vector<std::shared_ptr<TKMoreBaseViewController>>{orders, share, settings})
            more->setDelegate(menu);
        window = plat::Window::create();
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        UiDriver::runUntilIdle();
        UiDriver::layout();
    }

    // Lets the requests under way finish and their replies run. The home container's repeating
    // timers would let a wait on the virtual clock run out before a reply arrives.
    static void settleRequests() {
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::waitForBackgroundIdle();
            UiDriver::runUntilIdle();
        }
    }

    std::shared_ptr<plat::ViewController> contentRoot() const {
        auto nav = std::dynamic_pointer_cast<plat::NavigationController>(reveal->contentViewController());
        return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
    }

    dev::DevServer server;
    std::string token;  // the passenger token logIn() got
    std::shared_ptr<GHRevealViewController> reveal;
    std::shared_ptr<TKRootViewController> root;
    std::shared_ptr<TKMyOrderViewController> orders;
    std::shared_ptr<TKShareToFriendViewController> share;
    std::shared_ptr<TKSettingViewController> settings;
    std::vector<std::shared_ptr<TKNavViewController>> navs;
    std::shared_ptr<TKMenuViewController> menu;
    std::shared_ptr<plat::Window> window;
};

}  // namespace tuka::test

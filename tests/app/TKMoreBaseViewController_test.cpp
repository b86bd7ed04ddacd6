#include "Classes/MoreModules/TKMoreBaseViewController.h"

#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/MoreModules/TKPushedMoreBaseViewController.h"
#include "MenuFixture.h"

namespace tuka::test {
namespace {

class SideScreenTest : public MenuFixture {
protected:
    void TearDown() override {
        MenuFixture::TearDown();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setShowLogining(false);
        setting->setPassengerUserModel(nullptr);
        setting->setPhoneNumber(std::nullopt);
    }
    // The bar's buttons of the tag.
    static std::vector<plat::ViewPtr> barButtons(const std::shared_ptr<TKNavViewController>& nav, int tag) {
        std::vector<plat::ViewPtr> out;
        for (const auto& v : nav->navigationBar()->subviews())
            if (v->tag() == tag) out.push_back(v);
        return out;
    }
    // A reply of errno 101, as any screen's request may get.
    void invalidTokenReply() {
        server.setErrno("p_history", 101, "token invalid");
        auto api = std::make_shared<TKApiAccess>();
        api->getHistoryByToken(token, 0);
        settleRequests();
        UiDriver::advance(1.0);
    }
    std::vector<std::shared_ptr<TKLoginViewController>> presentedLogins() const {
        std::vector<std::shared_ptr<TKLoginViewController>> out;
        for (auto c = reveal->presentedViewController(); c; c = c->presentedViewController()) {
            auto nav = std::dynamic_pointer_cast<plat::NavigationController>(c);
            if (!nav) continue;
            for (const auto& screen : nav->viewControllers())
                if (auto login = std::dynamic_pointer_cast<TKLoginViewController>(screen)) out.push_back(login);
        }
        return out;
    }
};

// Settings with a pushed screen on top: the bar shows one back button at a time, the pushed
// screen's pops it, the content screen's goes home.
TEST_F(SideScreenTest, BackButtonsOfAContentScreenAndAPushedOne) {
    logIn("13800138000");
    build();
    menu->selectIndexRow(3);
    UiDriver::advance(0.5);
    auto settingsNav = navs[3];
    ASSERT_EQ(barButtons(settingsNav, TKBarButtonFader::kLeftTag).size(), 1u);
    EXPECT_NE(settings->tableView(), nullptr);
    EXPECT_EQ(settings->tableView()->superview(), settings->view());

    auto pushed = TKPushedMoreBaseViewController::create();
    settingsNav->pushViewController(pushed, true);
    UiDriver::runUntilIdle();
    auto buttons = barButtons(settingsNav, TKBarButtonFader::kLeftTag);
    ASSERT_EQ(buttons.size(), 1u);
    const auto pushedBack = buttons[0];
    UiDriver::advance(0.5);
    EXPECT_FLOAT_EQ(pushedBack->alpha(), 1.0f);
    EXPECT_TRUE(pushed->navigationItem().hidesBackButton());
    EXPECT_EQ(pushed->tableView()->superview(), pushed->view());

    UiDriver::tap(*pushedBack);
    UiDriver::advance(0.5);
    EXPECT_EQ(settingsNav->viewControllers().size(), 1u);
    EXPECT_EQ(pushedBack->superview(), nullptr);
    buttons = barButtons(settingsNav, TKBarButtonFader::kLeftTag);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_NE(buttons[0], pushedBack);

    UiDriver::tap(*buttons[0]);
    UiDriver::advance(1.0);
    EXPECT_EQ(reveal->contentViewController(), navs[0]);
}

// An invalid token while settings shows with a pushed screen: back to settings without
// animation, home, and one login screen however many replies say so.
TEST_F(SideScreenTest, InvalidTokenOnASideScreenPresentsTheLoginOnce) {
    logIn("13800138000");
    build();
    menu->selectIndexRow(3);
    UiDriver::advance(0.5);
    navs[3]->pushViewController(TKPushedMoreBaseViewController::create(), false);
    UiDriver::runUntilIdle();
    ASSERT_EQ(navs[3]->viewControllers().size(), 2u);

    invalidTokenReply();
    EXPECT_EQ(navs[3]->viewControllers().size(), 1u);
    EXPECT_EQ(reveal->contentViewController(), navs[0]);
    auto logins = presentedLogins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]->loginEnterType(), TKLoginViewController::kEnterInvalidToken);
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->showLogining());

    invalidTokenReply();
    invalidTokenReply();
    EXPECT_EQ(presentedLogins(), logins);
}

// A login screen already exists: the order history, though current, does nothing.
TEST_F(SideScreenTest, InvalidTokenWhileALoginScreenExistsChangesNothingHere) {
    // A token the dev server knows: the history asks for the orders as it opens.
    std::string issued;
    server.withWorld([&](tuka::dev::World& world) { issued = world.issueToken("13800138000"); });
    logIn("13800138000");
    TKGlobalSetting::sharedInstance()->passengerUserModel()->setToken(issued);
    build();
    menu->selectIndexRow(1);
    UiDriver::advance(0.5);
    ASSERT_TRUE(orders->shouldProcessOffline());
    TKGlobalSetting::sharedInstance()->setShowLogining(true);
    invalidTokenReply();
    EXPECT_EQ(reveal->contentViewController(), navs[1]);
    EXPECT_TRUE(presentedLogins().empty());
}

}  // namespace
}  // namespace tuka::test

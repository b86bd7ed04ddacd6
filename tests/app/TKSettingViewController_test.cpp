// The settings screen in the side menu: each row reaches its screen, the sound switch mutes the
// interface sounds, and logging out clears the login and goes home.
#include "Classes/MoreModules/SettingModule/TKSettingViewController.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "MenuFixture.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/render/Renderer.h"

namespace tuka::test {
namespace {

class SettingsTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        plat::UserDefaults::standard().remove(TKSettingViewController::kIsSoundOn);
        TKSoundHook::setPlayer([](const std::string& name) { AudioManager::sharedInstance()->startPlayAudioFile(name); });
        // A token the dev server knows: the screens behind the rows ask it for the passenger's data.
        std::string issued;
        server.withWorld([&](tuka::dev::World& world) { issued = world.issueToken("13800138000"); });
        logIn("13800138000");
        TKGlobalSetting::sharedInstance()->passengerUserModel()->setToken(issued);
        build();
        menu->selectIndexRow(3);
        UiDriver::advance(0.5);
        UiDriver::layout();
    }
    void TearDown() override {
        if (auto box = TKAlertView::current(); box && TKAlertView::isShow()) box->cancelClicked(*plat::Button::create());
        UiDriver::advance(0.5);
        TKSoundHook::setPlayer(nullptr);
        plat::UserDefaults::standard().remove(TKSettingViewController::kIsSoundOn);
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setPassengerUserModel(nullptr);
        setting->setPhoneNumber(std::nullopt);
        MenuFixture::TearDown();
    }
    std::shared_ptr<TKNavViewController> settingsNav() const { return navs[3]; }
    void selectRow(int section, int row) {
        ASSERT_TRUE(UiDriver::tapRow(*settings->tableView(), {section, row}));
        UiDriver::advance(0.6);
    }
    // Answers the alert box as its buttons do: 0 "取消", 1 "确定".
    static void answerAlert(int index) {
        auto box = TKAlertView::current();
        ASSERT_TRUE(box && TKAlertView::isShow());
        auto button = plat::Button::create();
        button->setTag(index);
        if (index == 0) box->cancelClicked(*button);
        else box->otherBtnClicked(*button);
        UiDriver::advance(0.5);
    }
    long clicks() const {
        const auto names = UiDriver::playedSoundNames();
        return std::count(names.begin(), names.end(), "sfx_click");
    }
};

TEST_F(SettingsTest, EachRowReachesItsScreen) {
    struct Case {
        int section, row;
        const char* screen;  // pushed; null: stays on settings
    };
    const Case cases[] = {
        {0, 0, "TKCommonAddressViewController"}, {0, 1, "TKBindAccountViewController"},
        {0, 2, nullptr},                          {1, 0, "TKUserRaidersViewController"},
        {1, 1, nullptr},                          {1, 2, "TKAdviceViewController"},
        {1, 3, "TKAboutViewController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "." + std::to_string(c.row));
        selectRow(c.section, c.row);
        auto top = settingsNav()->topViewController();
        if (!c.screen) {
            EXPECT_EQ(top, settings);
            continue;
        }
        EXPECT_STREQ(top->className(), c.screen);
        settingsNav()->popViewController(false);
        UiDriver::runUntilIdle();
        settleRequests();
    }
    // The rating row leaves for the store (or the configured rating page) and changes nothing here.
    EXPECT_EQ(plat::Application::shared().openedURLs().size(), 1u);
}

TEST_F(SettingsTest, SoundSwitchMutesTheInterfaceSounds) {
    auto sw = settings->soundSwitch();
    ASSERT_TRUE(sw);
    // A fresh installation: on, and showing it wrote and played nothing.
    EXPECT_TRUE(sw->isOn());
    EXPECT_FALSE(plat::UserDefaults::standard().object(TKSettingViewController::kIsSoundOn));
    EXPECT_EQ(clicks(), 0);

    sw->switchTouch();
    EXPECT_EQ(plat::UserDefaults::standard().object(TKSettingViewController::kIsSoundOn), plat::Value(false));
    EXPECT_EQ(clicks(), 0);
    // Muted: the log-out button's click is silent too.
    UiDriver::tap(*settings->logOutButton());
    EXPECT_EQ(clicks(), 0);
    answerAlert(0);

    sw->switchTouch();
    EXPECT_EQ(plat::UserDefaults::standard().object(TKSettingViewController::kIsSoundOn), plat::Value(true));
    EXPECT_EQ(clicks(), 1);

    // Coming back shows the stored state.
    plat::UserDefaults::standard().setBool(TKSettingViewController::kIsSoundOn, false);
    settings->tableView()->reloadData();
    UiDriver::layout();
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(clicks(), 1);
}

TEST_F(SettingsTest, LogOutClearsTheLoginAndGoesHome) {
    std::vector<plat::Value> unfinished;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "TK_kUnfinishTip", [&](const plat::Notification& n) { unfinished.push_back(n.object); });

    // "取消" changes nothing.
    UiDriver::tap(*settings->logOutButton());
    ASSERT_TRUE(TKAlertView::isShow());
    answerAlert(0);
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->getPassengerUserToken());
    EXPECT_EQ(reveal->contentViewController(), navs[3]);
    // So does Escape.
    UiDriver::tap(*settings->logOutButton());
    UiDriver::advance(0.3);
    EXPECT_TRUE(UiDriver::pressEscape());
    UiDriver::advance(1.0);
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->getPassengerUserToken());
    EXPECT_EQ(reveal->contentViewController(), navs[3]);

    UiDriver::tap(*settings->logOutButton());
    ASSERT_TRUE(UiDriver::findByText("确定退出登录?"));
    answerAlert(1);
    UiDriver::advance(1.0);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->getPassengerUserToken());
    EXPECT_EQ(unfinished, std::vector<plat::Value>{plat::Value(false)});
    EXPECT_EQ(reveal->contentViewController(), navs[0]);

    // Logged out already: the same again, and home again. (The menu's picture of the last
    // screen still covers the content, so the button is pressed from code.)
    menu->selectIndexRow(3);
    UiDriver::advance(0.5);
    settings->logOutButton()->sendActionsForControlEvents(plat::control::TouchUpInside);
    answerAlert(1);
    UiDriver::advance(1.0);
    EXPECT_EQ(unfinished.size(), 2u);
    EXPECT_EQ(reveal->contentViewController(), navs[0]);
}

// docs/example-settings.png with TUKA_DOCS_DIR set.
TEST_F(SettingsTest, SettingsAreDrawn) {
    UiDriver::layout();
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-settings.png"));
}

}  // namespace
}  // namespace tuka::test

// Binding and unbinding the two microblog accounts through the social-share kit, with the
// notifications the tell-friends screen waits for.
#include "Classes/MoreModules/SettingModule/TKAccountBindCell.h"
#include "Classes/MoreModules/SettingModule/TKBindAccountViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "SettingScreenFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SdkAnswers.h"

namespace tuka::test {
namespace {

class BindAccountTest : public SettingScreenFixture {
protected:
    void SetUp() override {
        SettingScreenFixture::SetUp();
        auto& center = plat::NotificationCenter::defaultCenter();
        for (const char* name : {TKBindAccountViewController::kBindSuccessNotification,
                                 TKBindAccountViewController::kUnBindSuccessNotification})
            observers.push_back(center.addObserver(name, [this, name](const plat::Notification& n) {
                posted.push_back(std::string(name) + " " + n.object.dump());
            }));
        screen = open(TKBindAccountViewController::create());
    }
    void TearDown() override {
        observers.clear();
        screen.reset();
        SettingScreenFixture::TearDown();
    }
    std::shared_ptr<TKAccountBindCell> cell(int row) const {
        return std::dynamic_pointer_cast<TKAccountBindCell>(screen->bindTable()->cellForRow({0, row}));
    }
    std::string buttonTitle(int row) const { return cell(row)->bindButton()->title(plat::control::Normal).value_or(""); }
    void press(int row) {
        UiDriver::tap(*cell(row)->bindButton());
        UiDriver::runUntilIdle();
    }

    std::vector<plat::ObserverToken> observers;
    std::vector<std::string> posted;
    std::shared_ptr<TKBindAccountViewController> screen;
};

TEST_F(BindAccountTest, BindsAndUnbindsEachAccount) {
    struct Case {
        int row;
        const char* platform;
        const char* number;
    };
    for (const Case c : {Case{0, "sina", "11"}, Case{1, "tencent", "12"}}) {
        SCOPED_TRACE(c.platform);
        posted.clear();
        ASSERT_EQ(buttonTitle(c.row), "绑定");
        plat::SdkAnswers::shared().set("microblog.login", {"allow"});
        press(c.row);
        EXPECT_EQ(posted, std::vector<std::string>{std::string("BindSuccessNotification ") + c.number});
        EXPECT_TRUE(plat::SocialShare::shared().isAuthorized(c.platform));
        EXPECT_EQ(buttonTitle(c.row), "已绑定");
        EXPECT_EQ(cell(c.row)->bindButton()->titleColor(plat::control::Normal), plat::Color::rgb(0xFF, 0x7F, 0x01));
        EXPECT_EQ(UiDriver::imageName(cell(c.row)->bindButton()->backgroundImage(plat::control::Normal)),
                  "gray_button_normal");
        EXPECT_EQ(UiDriver::hud(), nullptr);
        EXPECT_EQ(plat::SocialShare::shared().loginPresenter(), nav);

        // A bound row unbinds at once, without asking.
        posted.clear();
        press(c.row);
        EXPECT_EQ(alertMessage(), std::nullopt);
        EXPECT_EQ(posted, std::vector<std::string>{std::string("UnBindSuccessNotification ") + c.number});
        EXPECT_FALSE(plat::SocialShare::shared().isAuthorized(c.platform));
        EXPECT_EQ(buttonTitle(c.row), "绑定");
    }
    // Sina Weibo asks for the accounts between sign-in and friends; Tencent Weibo does not.
    // (The kit's set-up happens once per run, so it is left out.)
    std::vector<std::string> calls;
    for (const auto& call : plat::SocialShare::shared().calls())
        if (call != "setAppKey" && call != "sso sina") calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"login sina", "account", "friends sina", "unbind sina",
                                               "login tencent", "friends tencent", "unbind tencent"}));
}

// Binding is announced only once the friends came; any other answer shows the kit's text and
// leaves the row as it was.
TEST_F(BindAccountTest, FailuresShowTheKitsTextAndKeepTheRow) {
    struct Case {
        const char* name;
        const char* login;
        const char* friends;
        const char* unbind;
        int code;
    };
    const Case cases[] = {
        {"sign-in cancelled", "cancel", nullptr, nullptr, plat::SocialShare::kNotAuthorized},
        {"friends refused", "allow", "5027", nullptr, 5027},
        {"unbinding refused", "allow", nullptr, "5050", 5050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Signed out of both, as the kit keeps its accounts in the sandbox.
        for (const char* platform : {"sina", "tencent"}) plat::SocialShare::shared().unbind(platform, nullptr);
        UiDriver::runUntilIdle();
        // A script's last answer stays: each case starts from none.
        plat::SdkAnswers::shared().reset();
        screen->bindTable()->reloadData();
        UiDriver::layout();
        posted.clear();
        plat::SdkAnswers::shared().set("microblog.login", {c.login});
        if (c.friends) plat::SdkAnswers::shared().set("microblog.friends", {c.friends});
        press(0);
        if (c.unbind) {
            ASSERT_EQ(buttonTitle(0), "已绑定");
            posted.clear();
            plat::SdkAnswers::shared().set("microblog.unbind", {c.unbind});
            press(0);
        }
        EXPECT_TRUE(posted.empty());
        EXPECT_EQ(alertMessage(), TKSNSHelper::shareErrorMsgForErrorCode(c.code));
        EXPECT_EQ(buttonTitle(0), c.unbind ? "已绑定" : "绑定");
        EXPECT_EQ(UiDriver::hud(), nullptr);
        closeAlert();
    }
}

// The state is the kit's, read afresh: a binding made elsewhere shows when the screen comes back.
TEST_F(BindAccountTest, ShowsTheKitsStateOnEveryVisit) {
    EXPECT_EQ(screen->titleArray(), (std::vector<std::string>{"  新浪微博", "  腾讯微博"}));
    EXPECT_EQ(buttonTitle(1), "绑定");
    nav->popViewController(false);
    screen.reset();
    plat::SdkAnswers::shared().set("microblog.login", {"allow"});
    plat::SocialShare::shared().login("tencent", nullptr);
    UiDriver::runUntilIdle();
    screen = open(TKBindAccountViewController::create());
    EXPECT_EQ(buttonTitle(0), "绑定");
    EXPECT_EQ(buttonTitle(1), "已绑定");
}

// The screen may be closed while the kit works: the binding is still announced, and nothing
// reaches the screen that has gone.
TEST_F(BindAccountTest, ABindingThatEndsAfterTheScreenClosedIsStillAnnounced) {
    press(1);  // the sign-in waits for an answer
    auto prompt = plat::OutsidePrompt::frontmost();
    ASSERT_TRUE(prompt);
    nav->popViewController(false);
    UiDriver::runUntilIdle();
    std::weak_ptr<TKBindAccountViewController> gone = screen;
    screen.reset();
    EXPECT_TRUE(gone.expired());
    prompt->answer("allow");
    UiDriver::runUntilIdle();
    EXPECT_EQ(posted, std::vector<std::string>{"BindSuccessNotification 12"});
    EXPECT_EQ(alertMessage(), std::nullopt);
}

}  // namespace
}  // namespace tuka::test

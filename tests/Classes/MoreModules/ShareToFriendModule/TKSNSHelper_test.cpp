/*
 * Checks the social-share helpers: the fixed texts for share response codes, the alert that shows
 * one of them, the one-time setup of the share kit, and the two chat-app share calls with what
 * they leave in the share data and the global setting. Every test starts with the share kit and
 * chat app reset and the chat app registered. Tear-down dismisses any outside prompt and clears
 * the configured share key, so no state carries from one test to the next. The share kit records
 * its calls, key and share data, and the tests read those back.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"

#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/Settings.h"
#include "platform/sdk/ChatApp.h"
#include "platform/sdk/SocialShare.h"
#include "support/UiDriver.h"

using tuka::test::UiDriver;

namespace {

class SnsHelperTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        plat::SocialShare::shared().reset();
        plat::ChatApp::shared().reset();
        plat::ChatApp::shared().registerApp("wxtest");
    }
    void TearDown() override {
        plat::OutsidePrompt::dismissAll();
        plat::SocialShare::shared().reset();
        plat::ChatApp::shared().reset();
        // Clearing the key keeps the one set in the setup test from reaching a later test.
        plat::Settings::update([](plat::Settings& s) { s.socialShareKey = ""; });
        UiTest::TearDown();
    }
};

// Some codes share a text, such as 5024 with 5025 and 5027 with 5028, and every unlisted code
// tried here, negatives and 200 included, gets the same fallback text.
TEST_F(SnsHelperTest, ResponseCodeTexts) {
    const struct {
        int code;
        const char* text;
    } rows[] = {
        {5003, "请求的参数中没有uid"},
        {5016, "分享信息重复"},
        {5024, "获取access token失败，具体看log输出"},
        {5025, "获取access token失败，具体看log输出"},
        {5027, "授权已经过期"},
        {5028, "授权已经过期"},
        {500, "给定uid的用户并不存在"},
        {517, "版本号错误"},
        // Codes without a text of their own.
        {509, "分享失败"},
        {510, "分享失败"},
        {5011, "分享失败"},
        {5026, "分享失败"},
        {-1, "分享失败"},
        {-2, "分享失败"},
        {200, "分享失败"},
    };
    for (const auto& r : rows) EXPECT_EQ(TKSNSHelper::shareErrorMsgForErrorCode(r.code), r.text) << r.code;
    // The three told in words each have their own text that names the application key.
    for (int code : {5001, 5002, 5009}) {
        const std::string text = TKSNSHelper::shareErrorMsgForErrorCode(code);
        EXPECT_NE(text, "分享失败") << code;
        EXPECT_NE(text.find("appkey"), std::string::npos) << code;
    }
}

TEST_F(SnsHelperTest, ShowErrorCodeAlertsWithTheTextAndOneButton) {
    TKSNSHelper::showErrorCode(5014);
    UiDriver::runUntilIdle();
    EXPECT_TRUE(UiDriver::findByText("没有对此用户进行授权"));
    UiDriver::advance(0.2);  // the dimming transition takes no touches
    ASSERT_TRUE(UiDriver::tapText("确定"));
    UiDriver::advance(1);
    EXPECT_FALSE(UiDriver::findByText("没有对此用户进行授权"));
}

// The global flag, not the kit's own state, decides whether setup runs; the flag starts cleared in
// each test.
TEST_F(SnsHelperTest, ShareKitIsSetUpOncePerRun) {
    auto setting = TKGlobalSetting::sharedInstance();
    ASSERT_FALSE(setting->hasSetUmengAppKey());
    auto& kit = plat::SocialShare::shared();
    TKShareHelper::initUmengAppKey();
    ASSERT_TRUE(kit.appKey());
    const std::string key = *kit.appKey();
    // The default key is checked only by its shape, 24 lowercase hex digits, never by its value.
    EXPECT_EQ(key.size(), 24u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(kit.isSsoEnabled("sina"));
    EXPECT_FALSE(kit.isSsoEnabled("tencent"));
    EXPECT_TRUE(setting->hasSetUmengAppKey());

    // A second call, even with another key in force, leaves the kit as it is.
    plat::Settings::update([](plat::Settings& s) { s.socialShareKey = "00112233445566778899aabb"; });
    // The kit is reset before the second call so that any new setup would show; the key staying
    // empty proves the call did nothing while the flag was set.
    kit.reset();
    TKShareHelper::initUmengAppKey();
    EXPECT_FALSE(kit.appKey());

    // A fresh run takes the key from the setting.
    setting->setHasSetUmengAppKey(false);
    // With the flag cleared the call configures the kit again, now taking the key just put in the
    // settings.
    TKShareHelper::initUmengAppKey();
    EXPECT_EQ(kit.appKey(), std::optional<std::string>("00112233445566778899aabb"));
}

// A missing platform name is handled as the session share; timeline stores type 1; any other name
// stores -1 and returns false, though the share call is still recorded.
TEST_F(SnsHelperTest, ShareTypeFollowsThePlatformName) {
    auto setting = TKGlobalSetting::sharedInstance();
    const struct {
        std::optional<std::string> platform;
        int type;
        bool taken;
        const char* call;
    } rows[] = {
        {std::nullopt, 2, true, "share wxsession"},
        {"wxsession", 2, true, "share wxsession"},
        {"wxtimeline", 1, true, "share wxtimeline"},
        {"sina", -1, false, "share sina"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.call);
        plat::SocialShare::shared().reset();
        // Seeding type 7 and activity "old" shows that every call overwrites both, even a call
        // that rejects its platform; the null activity passed in clears the old one.
        setting->setShareWechatType(7);
        setting->setActivityId(std::string("old"));
        EXPECT_EQ(TKSNSHelper::wxShareTitle(std::string("标题"), std::string("描述"), std::string("http://t.example/a"),
                                            plat::Image::named("weixin_share_pic"), nullptr, r.platform, std::nullopt),
                  r.taken);
        EXPECT_EQ(setting->shareWechatType(), r.type);
        EXPECT_EQ(setting->activityId(), std::nullopt);
        EXPECT_EQ(plat::SocialShare::shared().calls(), std::vector<std::string>{r.call});
        // Any outside prompt left open by the share is dismissed before the next row.
        plat::OutsidePrompt::dismissAll();
        UiDriver::runUntilIdle();
    }
}

// The web-page share sets kind 3 and copies the title, description, address and thumbnail into the
// share data.
TEST_F(SnsHelperTest, WebPageAndPictureFillTheShareData) {
    auto& data = plat::SocialShare::shared().shareData();
    auto thumb = plat::Image::named("weixin_share_pic");
    ASSERT_TRUE(TKSNSHelper::wxShareTitle(std::string("途卡"), std::string("打车就用途卡"),
                                          std::string("http://share.example.com/p"), thumb, nullptr,
                                          std::string("wxsession"), std::string("A1")));
    EXPECT_EQ(data.shareImage, thumb);
    EXPECT_EQ(data.title, "途卡");
    EXPECT_EQ(data.description, "打车就用途卡");
    EXPECT_EQ(data.webpageUrl, "http://share.example.com/p");
    EXPECT_EQ(data.messageKind, 3);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->activityId(), std::optional<std::string>("A1"));
    plat::OutsidePrompt::dismissAll();
    UiDriver::runUntilIdle();

    // The picture keeps the description and page of the share data as they were.
    auto picture = plat::Image::named("weixin_share_big_pic");
    // The picture share sets its own fixed title and kind 1, stores type 1 for the timeline and
    // activity A2, and leaves the description and address from the previous share.
    ASSERT_TRUE(TKSNSHelper::wxShareImage(picture, nullptr, std::string("wxtimeline"), std::string("A2")));
    EXPECT_EQ(data.shareImage, picture);
    EXPECT_EQ(data.title, "途卡打车");
    EXPECT_EQ(data.messageKind, 1);
    EXPECT_EQ(data.description, "打车就用途卡");
    EXPECT_EQ(data.webpageUrl, "http://share.example.com/p");
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->shareWechatType(), 1);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->activityId(), std::optional<std::string>("A2"));
}

}  // namespace

// A chat-app share made through the share helpers, answered by the chat app, and reported to the
// server by the application delegate; and the share bar over the home page, drawn.
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareMenuView.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "DevServer.h"
#include "app/TKAppDelegate.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

class ChatAppShareReportTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) {
            s.apiBase = server.apiBase();
            s.payBase = server.payBase();
        });
        launch();
        TKShareHelper::initUmengAppKey();
    }
    void launch() {
        app.reset();
        plat::Application::shared().reset();
        plat::UserDefaults::standard().reload();
        app = TKAppDelegate::launch({});
        settle();
    }
    void TearDown() override {
        app.reset();
        settle();
        server.stop();
        plat::Settings::update([](plat::Settings& s) {
            s.apiBase = "";
            s.payBase = "";
        });
        UiTest::TearDown();
    }
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            plat::RunLoop::main().runUntil(plat::allQueuesIdle, 10);
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }

    tuka::dev::DevServer server;
    std::shared_ptr<TKAppDelegate> app;
};

// Each chat-app target, answered sent, cancelled or failed, is reported with its code and
// activity; coming back without an answer reports nothing and keeps the activity.
TEST_F(ChatAppShareReportTest, EveryAnsweredShareIsReportedWithItsType) {
    const struct {
        std::optional<std::string> platform;
        bool picture;
        const char* answer;
        const char* sharetype;  // nullptr: no report
    } rows[] = {
        {std::nullopt, false, "send", "2"},  {"wxsession", false, "cancel", "2"}, {"wxsession", true, "fail", "2"},
        {"wxtimeline", true, "send", "1"},   {"wxtimeline", false, "cancel", "1"}, {"wxtimeline", false, "fail", "1"},
        {"wxtimeline", false, "back", nullptr},
    };
    auto setting = TKGlobalSetting::sharedInstance();
    std::size_t reports = 0;
    int n = 0;
    for (const auto& r : rows) {
        const std::string activity = "ACT" + std::to_string(++n);
        SCOPED_TRACE(activity + " " + r.answer);
        plat::SdkAnswers::shared().set("chatapp.share", {r.answer});
        const bool taken =
            r.picture ? TKSNSHelper::wxShareImage(plat::Image::named("weixin_share_big_pic"), nullptr, r.platform,
                                                  activity)
                      : TKSNSHelper::wxShareTitle(std::string("途卡打车"), std::string("打车就用途卡"),
                                                  std::string("http://share.example.com/a"),
                                                  plat::Image::named("weixin_share_pic"), nullptr, r.platform,
                                                  activity);
        ASSERT_TRUE(taken);
        UiDriver::runUntilIdle();
        settle();
        auto shares = server.requests("p_sharesucc");
        if (!r.sharetype) {
            EXPECT_EQ(shares.size(), reports);
            EXPECT_EQ(setting->activityId(), std::optional<std::string>(activity));
            continue;
        }
        ASSERT_EQ(shares.size(), ++reports);
        EXPECT_EQ(shares.back().param("sharetype"), std::optional<std::string>(r.sharetype));
        EXPECT_EQ(shares.back().param("activityid"), std::optional<std::string>(activity));
        // The activity is forgotten, the type kept until the next share.
        EXPECT_EQ(setting->activityId(), std::nullopt);
        EXPECT_EQ(std::to_string(setting->shareWechatType()), r.sharetype);
    }
}

// The share bar slid up over the home page: docs/example-share.png with TUKA_DOCS_DIR set.
TEST_F(ChatAppShareReportTest, ShareBarOverTheHomePageIsDrawn) {
    // A second launch goes straight to the home page, without the guide.
    launch();
    UiDriver::advance(1);
    auto window = plat::Application::shared().keyWindow();
    ASSERT_TRUE(window);
    auto bar = TKShareMenuView::create({0, window->bounds().height() - 105, 320, 105});
    window->addSubview(bar);
    UiDriver::runUntilIdle();
    ASSERT_TRUE(UiDriver::tap(*bar->tecentBtn()));
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-share.png"));
}

}  // namespace

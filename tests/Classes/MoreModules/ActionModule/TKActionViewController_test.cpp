// The activity page against the dev server: its share links with and without a grade, the
// addresses it loads and refuses, the share bar's targets and the way back.
#include "Classes/MoreModules/ActionModule/TKActionViewController.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "Classes/Model/RequestModel/TKLotteryShareModel.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "DevServer.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/ChatApp.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using tuka::test::UiDriver;
using Lines = std::vector<std::string>;

// The fixture runs a DevServer and points Settings' apiBase at it. It clears the share and chat
// kits and the image cache, and shows a plain root controller in a key window so the activity page
// can be presented over it.
class ActionPageTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Port 0 lets the server choose a free port, and web is built from the port it reports.
        ASSERT_GT(server.start(0), 0);
        web = "http://127.0.0.1:" + std::to_string(server.port()) + "/web/";
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        plat::SocialShare::shared().reset();
        plat::ChatApp::shared().reset();
        plat::ImageDownloader::shared().clearCache();
        base = std::make_shared<plat::ViewController>();
        window = plat::Window::create();
        window->setRootViewController(base);
        window->makeKeyAndVisible();
        UiDriver::runUntilIdle();
    }
    void TearDown() override {
        // The page is released and any presented controller dismissed before base and window go,
        // so nothing presented outlives its presenter. The kits are reset, the server is stopped
        // and apiBase is cleared so later tests do not talk to this server.
        page.reset();
        if (base && base->presentedViewController()) base->dismissViewController(false);
        UiDriver::runUntilIdle();
        base.reset();
        window.reset();
        plat::SocialShare::shared().reset();
        plat::ChatApp::shared().reset();
        server.stop();
        plat::Settings::update([](plat::Settings& s) { s.apiBase.clear(); });
        UiTest::TearDown();
    }

    // Presents the page as a remote notification opens it, and lets it load.
    void open(const std::string& url, const std::string& title = "途卡活动") {
        page = TKActionViewController::create();
        page->setContentUrlString(url);
        // The presented mode set here is what the back-button tests below rely on.
        page->setIsPrensent(true);
        page->setNavTitle(title);
        base->presentViewController(TKNavViewController::create(page), true);
        settle();
    }
    // Each of the eight rounds drains the four HttpClient queues and the background work, then
    // advances the clock by 0.5 s. Work that starts more work, such as a reply that starts a
    // picture download, therefore finishes within 4 simulated seconds.
    static void settle() {
        for (int round = 0; round < 8; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::HttpClient::downloads().waitUntilIdle();
            plat::HttpClient::pages().waitUntilIdle();
            plat::HttpClient::pagePictures().waitUntilIdle();
            plat::waitForBackgroundIdle();
            UiDriver::advance(0.5);
        }
    }
    // The bar counts as up only if it exists, the dimming background is shown, and the bar's
    // bottom edge sits on the view's bottom, so a bar placed anywhere else reads as down.
    bool barIsUp() const {
        auto bar = page->shareMenuView();
        return bar && page->background() && !page->background()->isHidden() &&
               bar->frame().maxY() == page->view()->bounds().height();
    }
    // "(none)" means no p_lotteryshare request was made, and "(absent)" means the last one had no
    // grade. Both differ from an empty grade.
    std::string lastGrade() const {
        auto asked = server.requests("p_lotteryshare");
        return asked.empty() ? "(none)" : asked.back().param("grade").value_or("(absent)");
    }
    // This follows the page to its navigation controller, then to the navigation controller it
    // presented, then to that controller's top view. A missing step at any point gives null.
    std::shared_ptr<TKSendWbViewController> compose() const {
        auto nav = page->navigationController();
        auto shown = nav ? std::dynamic_pointer_cast<plat::NavigationController>(nav->presentedViewController()) : nullptr;
        return shown ? std::dynamic_pointer_cast<TKSendWbViewController>(shown->topViewController()) : nullptr;
    }

    tuka::dev::DevServer server;
    std::string web;
    std::shared_ptr<plat::ViewController> base;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKActionViewController> page;
};

// Share links open the bar with the grade after the first colon ("0" without one) and keep the
// page; ordinary http addresses load; any other scheme is refused.
TEST_F(ActionPageTest, ShareLinksGiveTheirGradeAndOnlyWebAddressesLoad) {
    open(web + "activity/1001");
    auto webView = page->webView();
    ASSERT_NE(webView, nullptr);
    EXPECT_EQ(webView->title(), "途卡活动");
    EXPECT_NE(webView->pageText().find("打车抽奖，天天有礼"), std::string::npos);
    // The web view reaches the bottom of the page's view, so the bar has nothing under it until it
    // opens.
    EXPECT_EQ(webView->frame().maxY(), page->view()->bounds().height());
    EXPECT_FALSE(barIsUp());

    // The page's own buttons, tapped.
    auto tapLink = [&](const std::string& text) {
        // The link's centre is converted to screen coordinates before tapping. The comma
        // expression taps first, then returns true.
        for (const auto& link : webView->links())
            if (link.text == text) return UiDriver::tap(UiDriver::screenPoint(*webView, link.frame.center())), true;
        return false;
    };
    ASSERT_TRUE(tapLink("我中了三等奖，分享给朋友"));
    UiDriver::advance(0.5);
    // The third-prize link sets grade "3" and opens the bar, but the web view stays on the
    // activity page and nothing loads. The only analytics event is the share-button click.
    EXPECT_EQ(page->grade(), "3");
    EXPECT_TRUE(barIsUp());
    EXPECT_EQ(webView->request().url, web + "activity/1001");
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(plat::Analytics::shared().events(), Lines{"activity_share_btn_click"});
    // A tap on the dimming layer closes the bar.
    UiDriver::tap(UiDriver::screenPoint(*page->view(), {160, 100}));
    UiDriver::advance(0.5);
    EXPECT_FALSE(barIsUp());

    struct Case {
        const char* what;
        std::string address;  // loaded as a request
        std::string grade;
    };
    // The grade is the text after the first colon: "shareclick:5" gives "5", "shareclick:" gives
    // "", and no colon gives "0". The last case shows that the word is matched anywhere in the
    // address and split at its first colon, so the http address yields
    // "//act.example.com/shareclick" and is not loaded.
    const Case shares[] = {
        {"a grade", "shareclick:5", "5"},
        {"an empty grade", "shareclick:", ""},
        {"no second piece", "shareclick", "0"},
        {"a web address with the word", "http://act.example.com/shareclick:7/x", "//act.example.com/shareclick"},
    };
    for (const Case& c : shares) {
        webView->loadRequest({c.address});
        UiDriver::advance(0.5);
        EXPECT_EQ(page->grade(), c.grade) << c.what;
        EXPECT_TRUE(barIsUp()) << c.what;
        EXPECT_EQ(webView->request().url, web + "activity/1001") << c.what;
        // The bar is closed between cases so the next case's barIsUp check starts from a closed
        // bar.
        page->hideShareMenu();
        UiDriver::advance(0.5);
    }

    // ftp, file, javascript, a custom scheme, about:blank and the empty address are each refused.
    // The web view does not start loading and keeps the activity page.
    const char* refused[] = {"ftp://127.0.0.1/a.html", "file:///etc/passwd", "javascript:CloseDiv()", "tuka://open",
                             "about:blank", ""};
    for (const char* address : refused) {
        webView->loadRequest({address});
        EXPECT_FALSE(webView->isLoading()) << address;
        EXPECT_EQ(webView->request().url, web + "activity/1001") << address;
    }
    EXPECT_FALSE(barIsUp());
    // One log line each.
    OVLoger::GetInstance()->flushLogs();
    // Adding 0 days names today's log file.
    const auto logPath = OVLoger::GetInstance()->getFileNameByAddingDays(0);
    ASSERT_TRUE(logPath);
    const std::string log = plat::file::readText(*logPath).value_or("");
    std::size_t lines = 0;
    // Every occurrence of the refusal message is counted, and the count must equal the six refused
    // addresses.
    for (auto at = log.find("not http or https"); at != std::string::npos; at = log.find("not http or https", at + 1))
        ++lines;
    EXPECT_EQ(lines, std::size(refused));

    // An ordinary address loads.
    webView->loadRequest({web + "rate"});
    settle();
    EXPECT_EQ(webView->request().url, web + "rate");
    EXPECT_EQ(webView->title(), "给途卡打分");
}

// WeChat: the share texts for the grade, the picture, then the sheet; a friend gets the page,
// and cancelling shares nothing.
TEST_F(ActionPageTest, WechatSharesTheTextsOfTheGrade) {
    open(web + "activity/1001");
    // The chat app's share answer is set to "send". Pass 0 then picks the share-to-friend sheet
    // entry, and pass 2 picks the cancel entry.
    plat::SdkAnswers::shared().set("chatapp.share", {"send"});
    for (int answer : {0, 2}) {
        SCOPED_TRACE(answer);
        plat::SocialShare::shared().reset();
        page->webView()->clickLink("shareclick:1");
        UiDriver::advance(0.5);
        ASSERT_TRUE(barIsUp());
        UiDriver::tap(*page->shareMenuView()->wechatBtn());
        settle();
        // Style 3 is WeChat; the microblog test uses 1 for Sina and 2 for Tencent.
        EXPECT_EQ(page->shareToStyle(), 3);
        EXPECT_EQ(lastGrade(), "1");
        ASSERT_NE(page->lotteryShareModel(), nullptr);
        EXPECT_NE(page->lotteryShareModel()->weixin_img(), nullptr);  // the picture arrived
        EXPECT_FALSE(barIsUp());
        // Closing the bar also runs CloseDiv() in the web page.
        EXPECT_EQ(page->webView()->evaluatedScripts().back(), "CloseDiv();");
        ASSERT_TRUE(UiDriver::actionSheet());
        ASSERT_TRUE(UiDriver::answerActionSheet(answer == 0 ? "分享给好友" : "取消"));
        settle();
        const Lines& calls = plat::SocialShare::shared().calls();
        // The session share call must appear only when the friend entry was chosen.
        bool shared = std::find(calls.begin(), calls.end(), "share wxsession") != calls.end();
        EXPECT_EQ(shared, answer == 0);
        if (answer == 0) {
            const auto& data = plat::SocialShare::shared().shareData();
            EXPECT_EQ(data.title, "途卡抽奖");
            EXPECT_EQ(data.description, "我在途卡打车抽奖中了一等奖，快来一起抽！");
            // The title and description come from the grade-1 share reply, and the downloaded
            // picture travels with them.
            EXPECT_NE(data.shareImage, nullptr);
        }
    }
    Lines events = plat::Analytics::shared().events();
    // The WeChat click is logged once in each pass, so it appears twice.
    EXPECT_EQ(std::count(events.begin(), events.end(), "activity_click_weixin"), 2);
}

// Microblogs: already signed in, the compose screen opens with the reply's texts; after a
// sign-in only friends that arrive open it.
TEST_F(ActionPageTest, MicroblogSharesOpenTheComposeScreen) {
    open(web + "activity/1001");
    struct Case {
        const char* what;
        bool sina;
        const char* login;  // the sign-in's answer; null: signed in before
        bool opens;
    };
    const Case cases[] = {
        // Accounts stay signed in (the kit keeps them), so the sign-ins come first.
        {"a sign-in left", false, "cancel", false},
        {"Tencent Weibo after a sign-in", false, "allow", true},
        {"Sina Weibo after a sign-in", true, "allow", true},
        {"Sina Weibo signed in before", true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::SocialShare::shared().reset();
        const std::string name = c.sina ? "sina" : "tencent";
        // With no login answer, the account is signed in through the kit beforehand with "allow"
        // and must then be authorized. Otherwise it must not be signed in yet, and the sign-in
        // prompt the share opens will receive c.login.
        if (!c.login) {
            plat::SdkAnswers::shared().set("microblog.login", {"allow"});
            plat::SocialShare::shared().login(name, {});
            settle();
            ASSERT_TRUE(plat::SocialShare::shared().isAuthorized(name));
        } else {
            ASSERT_FALSE(plat::SocialShare::shared().isAuthorized(name));
            plat::SdkAnswers::shared().set("microblog.login", {c.login});
        }
        page->webView()->clickLink("shareclick:2");
        UiDriver::advance(0.5);
        UiDriver::tap(c.sina ? *page->shareMenuView()->weiboBtn() : *page->shareMenuView()->tecentBtn());
        settle();
        EXPECT_EQ(lastGrade(), "2");
        // Style 1 is Sina and style 2 is Tencent.
        EXPECT_EQ(page->shareToStyle(), c.sina ? 1 : 2);
        EXPECT_FALSE(barIsUp());
        auto screen = compose();
        // The compose screen appears only after an allowed sign-in or with one already held, not
        // after a cancelled one.
        ASSERT_EQ(screen != nullptr, c.opens);
        // No progress indicator may be left over the page after the share flow.
        EXPECT_EQ(plat::ProgressHUD::forView(page->view()), nullptr);
        if (c.login) {
            // Sina Weibo signs in from the page, Tencent Weibo from its navigation controller.
            const std::shared_ptr<plat::ViewController> presenter =
                c.sina ? std::static_pointer_cast<plat::ViewController>(page) : page->navigationController();
            EXPECT_EQ(plat::SocialShare::shared().loginPresenter(), presenter);
        }
        if (!screen) continue;
        EXPECT_EQ(screen->content(), "我在途卡打车抽奖中了二等奖，快来一起抽！");
        EXPECT_EQ(screen->typeOfSNS(), name);
        // The compose screen takes its activity id and picture URL from the grade-2 lottery share
        // reply, with "" when the reply has no picture.
        EXPECT_EQ(screen->activityId(), page->lotteryShareModel()->activityid());
        EXPECT_EQ(screen->contentPicUrl(), page->lotteryShareModel()->pic().value_or(""));
        // Dismissing the compose screen keeps the next case's compose() from finding this one.
        page->navigationController()->dismissViewController(false);
        UiDriver::runUntilIdle();
    }
}

// Presented, the bar's back button closes the page (docs/example-activity.png shows the page
// with its share bar up, with TUKA_DOCS_DIR set).
TEST_F(ActionPageTest, ThePresentedPageClosesWithItsBackButton) {
    open(web + "activity/1001", "");
    // With an empty title passed in, the default activity title text is still on screen.
    EXPECT_TRUE(UiDriver::findByText("途卡活动"));
    page->webView()->clickLink("shareclick:3");
    UiDriver::advance(0.5);
    plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // The screenshot is taken at scale 2 with the bar up. It goes to TUKA_DOCS_DIR if that
    // variable is set and non-empty, otherwise to the test's root().
    std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-activity.png"));
    page->hideShareMenu();
    UiDriver::advance(0.5);

    auto nav = page->navigationController();
    ASSERT_NE(nav, nullptr);
    // Tag 4096 identifies the dismiss button in the navigation bar, as it does in the inset test
    // below.
    auto back = nav->navigationBar()->viewWithTag(4096);
    ASSERT_NE(back, nullptr);
    UiDriver::tap(*back);
    UiDriver::advance(1);
    // Tapping it dismisses the whole presented navigation stack, leaving base with nothing
    // presented.
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

// The title keeps the bar's bold 20, except a title of 8 or more characters below 6.0.
TEST_F(ActionPageTest, LongTitlesBelowSixTakeThePlainSixteen) {
    struct Case {
        const char* version;
        const char* title;
        bool plain16;
    };
    // Titles are counted in characters, not bytes. The 7-character title would be over 8 in UTF-8
    // bytes yet stays bold 20, while the 8-character one drops to plain 16 below 6.0. "5.1.1"
    // shows that a three-part version is still read as below 6.0. From 6.0 on, any length stays
    // bold 20.
    const Case cases[] = {
        {"5.1", "途卡周年庆抽奖活动", true},  // 9
        {"5.1", "途卡周年庆抽奖活", true},    // 8
        {"5.1", "途卡周年庆抽奖", false},     // 7
        {"5.1.1", "abcdefgh", true},
        {"6.0", "途卡周年庆抽奖活", false},
        {"6.0", "途卡周年庆抽奖活动", false},
        {"7.1", "途卡周年庆抽奖活动", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.title);
        // The system version is set before open, because the title view is built when the page is
        // presented.
        plat::Device::current().setSystemVersion(c.version);
        open(web + "activity/1001", c.title);
        auto label = std::dynamic_pointer_cast<plat::Label>(page->navigationItem().titleView());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().value_or(""), c.title);
        EXPECT_EQ(label->font().size, c.plain16 ? 16 : 20);
        EXPECT_EQ(label->font().bold, !c.plain16);
        // Each case dismisses the page so the next open presents over an empty base.
        base->dismissViewController(false);
        UiDriver::runUntilIdle();
    }
}

// The presented page's dismiss button has the bar's left look: backgrounds and picture insets.
TEST_F(ActionPageTest, TheDismissButtonHasTheBarsLeftBackgroundsAndInsets) {
    open(web + "activity/1001");
    auto back = std::dynamic_pointer_cast<plat::Button>(page->navigationController()->navigationBar()->viewWithTag(4096));
    ASSERT_NE(back, nullptr);
    // With a 60×44 frame, the 11.5 and 23.5 insets leave a 13-point by 21-point area for the icon.
    EXPECT_EQ(back->frame(), plat::Rect(0, 0, 60, 44));
    auto name = [](const plat::ImagePtr& image) { return image ? image->name() : std::string(); };
    EXPECT_EQ(name(back->image(plat::control::Normal)), "icon_back");
    EXPECT_EQ(name(back->image(plat::control::Highlighted)), "icon_back_pressed");
    EXPECT_EQ(name(back->backgroundImage(plat::control::Normal)), "tab_button_left_normal");
    EXPECT_EQ(name(back->backgroundImage(plat::control::Highlighted)), "tab_button_left_press");
    const plat::EdgeInsets insets = back->imageEdgeInsets();
    EXPECT_EQ(insets.top, 11.5f);
    EXPECT_EQ(insets.bottom, 11.5f);
    EXPECT_EQ(insets.left, 23.5f);
    EXPECT_EQ(insets.right, 23.5f);
}

// The microblog compose screen: its counter and limits, the invitation text with the friends'
// mentions, posting through the social-share kit, and the report and delegate call that only
// a post that went out gets.
#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "Classes/Model/NodeModel/TKShareModel.h"
#include "Classes/Model/NodeModel/TKWbShareModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/MoreModules/SettingModule/SettingScreenFixture.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/ui/TextMeasure.h"

namespace tuka::test {
namespace {

// Records the type of each success callback in call order, so a test can check both that the
// delegate was told and with which number; an empty vector means no post reached it.
struct ComposeDelegate : TKSendWbViewControllerDelegate {
    std::vector<int> successes;
    void sendWbViewControllerSendWbSuccess(TKSendWbViewController&, int type) override { successes.push_back(type); }
};

// Joins n copies of unit, so a count of zero gives an empty string; repeated("好", 3) is three
// characters but nine UTF-8 bytes, which is why the counter cases below count characters, not
// bytes.
std::string repeated(const std::string& unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

class ComposeTest : public SettingScreenFixture {
protected:
    void SetUp() override {
        SettingScreenFixture::SetUp();
        // The global configuration is saved before any test replaces it through setInvitation, so
        // TearDown can put it back for the next test.
        savedConfig = TKGlobalSetting::sharedInstance()->configModel();
        delegate = std::make_shared<ComposeDelegate>();
    }
    void TearDown() override {
        // Any presented container is dismissed and the loop run before the screen is released and
        // the configuration restored, so no animation still refers to them.
        if (nav && nav->presentedViewController()) nav->dismissViewController(false);
        UiDriver::runUntilIdle();
        compose.reset();
        TKGlobalSetting::sharedInstance()->setConfigModel(savedConfig);
        SettingScreenFixture::TearDown();
    }
    static void signIn(const std::string& platform) {
        // The "allow" answer must be queued before login is called, and runUntilIdle lets the
        // asynchronous sign-in finish before the test goes on.
        plat::SdkAnswers::shared().set("microblog.login", {"allow"});
        plat::SocialShare::shared().login(platform, nullptr);
        UiDriver::runUntilIdle();
    }
    // The configuration's microblog text (empty: none).
    static void setInvitation(const std::string& detail) {
        // Only the microblog share model is filled in; the configuration's other share models stay
        // unset.
        auto config = std::make_shared<TKConfigModel>();
        auto share = std::make_shared<TKShareModel>();
        auto wb = std::make_shared<TKWbShareModel>();
        wb->setDetail(detail);
        share->setWbShareModel(wb);
        config->setShareModel(share);
        TKGlobalSetting::sharedInstance()->setConfigModel(config);
    }
    // The tell-friends screen's way: pushed with the invitation request.
    void push(int type, const std::string& linkName) {
        // This is the pushed path: the delegate is set before the data, whose type picks the
        // platform (0 gives "sina" and 1 gives "tencent" in the tests) and whose link_name carries
        // the mentions.
        compose = TKSendWbViewController::create();
        compose->setDelegate(delegate);
        compose->setData({{"type", type}, {"data", {{"link_name", linkName}}}});
        open(compose);
    }
    // A trip page's way: presented in its own container.
    void present(const std::string& text, int type, std::optional<std::string> activityId) {
        compose = TKSendWbViewController::create();
        // This is the presented path. Advancing 0.6 seconds lets the presenting animation end
        // before layout, so frames and the bar's buttons are in place.
        compose->initFromWaitWithSendMsg(text, std::nullopt, type, activityId);
        compose->setDelegate(delegate);
        presented = TKNavViewController::create(compose);
        nav->presentViewController(presented, true);
        UiDriver::advance(0.6);
        UiDriver::layout();
    }
    // A label with no text reads as an empty string.
    std::string counter() const { return compose->remainCountLabel()->text().value_or(""); }
    void send(const std::string& answer) {
        // An empty answer queues nothing, for cases where no post prompt is expected.
        if (!answer.empty()) plat::SdkAnswers::shared().set("microblog.post", {answer});
        auto bar = compose->navigationController()->navigationBar();
        // The send button is found by the fader's right tag. A failed ASSERT_TRUE here only leaves
        // send, not the test.
        auto button = std::dynamic_pointer_cast<plat::Button>(bar->viewWithTag(TKBarButtonFader::kRightTag));
        ASSERT_TRUE(button);
        UiDriver::tap(*button);
        UiDriver::runUntilIdle();
        settle();
    }

    std::shared_ptr<TKConfigModel> savedConfig;
    std::shared_ptr<ComposeDelegate> delegate;
    std::shared_ptr<TKSendWbViewController> compose;
    std::shared_ptr<TKNavViewController> presented;
};

TEST_F(ComposeTest, CounterAndLimits) {
    signIn("sina");
    // The counter is grey while more than 10 characters remain and orange at 10 or fewer, as the
    // cases show.
    const plat::Color orange = plat::Color::rgb(0xFF, 0x7F, 0x01), grey = plat::Color::rgb(0xD3, 0xD3, 0xD3);
    struct Case {
        const char* name;
        std::string pasted;
        std::string counter;
        plat::Color colour;
        bool refused;
    };
    // The limit is 140 and each Latin letter or Chinese character counts one. An emoji counts two,
    // so 139 + 2 = 141 gives -1. A paste of 700 is cut to 600, giving 140 - 600 = -460.
    const Case cases[] = {
        {"empty", "", "140字", grey, false},
        {"129 left", repeated("a", 11), "129字", grey, false},
        {"11 left", repeated("好", 129), "11字", grey, false},
        {"10 left", repeated("好", 130), "10字", orange, false},
        {"exactly 140", repeated("好", 140), "0字", orange, false},
        {"an emoji counts two", repeated("好", 139) + "😀", "-1字", orange, true},
        {"150", repeated("a", 150), "-10字", orange, true},
        {"700 pasted, cut to 600", repeated("b", 700), "-460字", orange, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a freshly presented screen of type 11 with no activity.
        present("", 11, std::nullopt);
        compose->textview()->becomeFirstResponder();
        if (!c.pasted.empty()) UiDriver::pasteText(c.pasted);
        EXPECT_EQ(counter(), c.counter);
        EXPECT_EQ(compose->remainCountLabel()->textColor(), c.colour);
        // The whole count shows, its right end in place.
        const auto label = compose->remainCountLabel();
        EXPECT_GE(label->frame().width(), plat::text::measure(counter(), label->font()).width);
        EXPECT_EQ(label->frame().maxX(), 303);
        // The empty case has nothing to send, so it only closes the screen.
        if (c.pasted.empty()) {
            nav->dismissViewController(false);
            UiDriver::runUntilIdle();
            continue;
        }
        // The kit's call count is taken before sending, so a refused send can be shown to add no
        // post.
        const auto postsBefore = plat::SocialShare::shared().calls().size();
        send("send");
        if (c.refused) {
            EXPECT_EQ(alertMessage(), std::optional<std::string>("邀请的朋友有点多，分多条微博邀请吧~"));
            EXPECT_EQ(plat::SocialShare::shared().calls().size(), postsBefore);
            closeAlert();
            nav->dismissViewController(false);
            UiDriver::runUntilIdle();
        } else {
            EXPECT_EQ(alertMessage(), std::nullopt);
            EXPECT_EQ(plat::SocialShare::shared().calls().back(), "post sina");
            // After a successful post the container is dismissed once a second has passed.
            UiDriver::advance(1);
            EXPECT_EQ(nav->presentedViewController(), nullptr);
        }
    }
    // compose is the last case's screen, whose 700 pasted characters were cut to 600.
    EXPECT_EQ(compose->textview()->text().size(), 600u);
}

// Pushed by the tell-friends screen for Sina Weibo with two friends: the mentions, a comma and
// the default invitation text; the post is reported with type 4 and the delegate hears 11.
TEST_F(ComposeTest, InvitationWithMentionsIsPostedReportedAndTold) {
    signIn("sina");
    setInvitation("");
    push(0, "@李雷 @韩梅梅 ");
    EXPECT_EQ(compose->typeOfSNS(), "sina");
    EXPECT_EQ(compose->textview()->text(), "@李雷 @韩梅梅 , " + TKDefaultWbShareContent());
    send("send");
    // The last outside prompt shows that the post went through the kit's post prompt.
    EXPECT_EQ(plat::OutsidePrompt::shownKinds().back(), "microblog.post");
    EXPECT_EQ(delegate->successes, std::vector<int>{11});
    const auto reports = server.requests("p_sharesucc");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].param("sharetype"), std::optional<std::string>("4"));
    UiDriver::advance(1);
    // After the success the pushed screen pops back to the root with no progress indicator left.
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(UiDriver::hud(), nullptr);
}

TEST_F(ComposeTest, InvitationTextAloneWithoutMentions) {
    // With a non-empty detail and no mentions, the text is the detail alone with no leading comma.
    // Its 8 characters leave 132.
    setInvitation("快来试试途卡打车");
    push(1, "");
    EXPECT_EQ(compose->typeOfSNS(), "tencent");
    EXPECT_EQ(compose->textview()->text(), "快来试试途卡打车");
    EXPECT_EQ(counter(), std::to_string(140 - 8) + "字");
}

// From a trip page for Tencent Weibo with an activity: reported as type 3 with the activity,
// the delegate hears 12, and the container is dismissed.
TEST_F(ComposeTest, PresentedPostReportsItsActivityAndDismisses) {
    signIn("tencent");
    present("我在用途卡打车", 12, std::string("act-7"));
    EXPECT_EQ(compose->textview()->text(), "我在用途卡打车");
    send("send");
    // A post is reported exactly once.
    const auto reports = server.requests("p_sharesucc");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].param("sharetype"), std::optional<std::string>("3"));
    EXPECT_EQ(reports[0].param("activityid"), std::optional<std::string>("act-7"));
    EXPECT_EQ(delegate->successes, std::vector<int>{12});
    UiDriver::advance(1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

// A post that did not go out: the kit's text, nothing reported or told, the text kept.
TEST_F(ComposeTest, FailedPostsKeepTheScreenAndReportNothing) {
    struct Case {
        const char* name;
        bool signedIn;
        const char* answer;
        int code;
    };
    // Without a sign-in the kit is expected to fail with kNotAuthorized before any prompt, so no
    // post answer is queued for that case.
    const Case cases[] = {
        {"not signed in", false, "", plat::SocialShare::kNotAuthorized},
        {"cancelled", true, "cancel", plat::SocialShare::kCancelled},
        {"refused", true, "5016", 5016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kit is reset between cases, so the signed-out case does not inherit an earlier
        // sign-in or earlier calls.
        plat::SocialShare::shared().reset();
        if (c.signedIn) signIn("sina");
        present("我在用途卡打车", 11, std::string("act-1"));
        send(c.answer);
        EXPECT_EQ(alertMessage(), std::optional<std::string>(TKSNSHelper::shareErrorMsgForErrorCode(c.code)));
        EXPECT_TRUE(server.requests("p_sharesucc").empty());
        EXPECT_TRUE(delegate->successes.empty());
        // On failure the container stays presented and the typed text is kept.
        EXPECT_EQ(nav->presentedViewController(), presented);
        EXPECT_EQ(compose->textview()->text(), "我在用途卡打车");
        EXPECT_EQ(UiDriver::hud(), nullptr);
        closeAlert();
        nav->dismissViewController(false);
        UiDriver::runUntilIdle();
    }
}

TEST_F(ComposeTest, ReturnNeverInsertsALineBreakAndBackCloses) {
    present("", 11, std::nullopt);
    compose->textview()->becomeFirstResponder();
    UiDriver::typeText("你好");
    // Return ends editing (no first responder) without adding a line break, and content() agrees
    // with the text view.
    UiDriver::pressReturn();
    EXPECT_EQ(compose->textview()->text(), "你好");
    EXPECT_EQ(compose->content(), "你好");
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    // The back button is found by the fader's left tag. Tapping it dismisses the presented
    // container and plays a click.
    auto back = compose->navigationController()->navigationBar()->viewWithTag(TKBarButtonFader::kLeftTag);
    ASSERT_TRUE(back);
    UiDriver::tap(*back);
    UiDriver::advance(1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(sounds->back(), "sfx_click");
}

// docs/example-compose.png with TUKA_DOCS_DIR set.
TEST_F(ComposeTest, ComposeIsDrawn) {
    setInvitation("");
    push(0, "@李雷 @韩梅梅 ");
    // Pending downloads are finished and the clock advanced so the picture is drawn with its
    // images in place.
    UiDriver::finishDownloads();
    UiDriver::advance(0.5);
    writeDocs("example-compose.png");
}

// Over the limit after a long paste: the whole count in orange, the text box scrolled to its
// end with the caret there (docs/example-compose-over-limit.png with TUKA_DOCS_DIR set).
TEST_F(ComposeTest, OverTheLimitTheCountAndTheCaretShow) {
    signIn("sina");
    present("", 11, std::nullopt);
    compose->textview()->becomeFirstResponder();
    // 9 characters times 60 is 540, and 140 - 540 gives -400.
    UiDriver::pasteText(repeated("邀请好友一起打车，", 60));
    EXPECT_EQ(counter(), "-400字");
    const auto caret = compose->textview()->caretRect();
    ASSERT_TRUE(caret);
    // A positive vertical offset means the box has scrolled, and the caret must lie inside the
    // visible bounds.
    EXPECT_GT(compose->textview()->contentOffset().y, 0);
    EXPECT_GE(caret->minY(), compose->textview()->bounds().minY());
    EXPECT_LE(caret->maxY(), compose->textview()->bounds().maxY());
    writeDocs("example-compose-over-limit.png");
}

}  // namespace
}  // namespace tuka::test

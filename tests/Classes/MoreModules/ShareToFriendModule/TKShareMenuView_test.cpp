/*
 * Checks the three-button share bar: each button's frame and image over a background stretched to
 * the bar's size, and that every tap plays a click before calling the matching delegate method.
 * Delegates that are absent, released, answer only some methods, or remove the bar during their
 * own call must all leave a tap with just the click.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKShareMenuView.h"

#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using tuka::test::UiDriver;

namespace {

// Records each callback's name in the order it arrives.
class Clicks : public ShareClickedDelegate {
public:
    void weiboClicked() override { heard.push_back("weibo"); }
    void tencentClicked() override { heard.push_back("tencent"); }
    void wechatClicked() override { heard.push_back("wechat"); }
    std::vector<std::string> heard;
};

// Answers only the chat-app button.
class WechatOnly : public ShareClickedDelegate {
public:
    // Only the chat-app method is overridden; the other two keep the base class's behaviour.
    void wechatClicked() override { ++count; }
    int count = 0;
};

class ShareMenuTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        // The bar is 320 by 105 points, and the button frames checked below are relative to it.
        bar = TKShareMenuView::create({0, 463, 320, 105});
        window->addSubview(bar);
    }
    void TearDown() override {
        bar.reset();
        window.reset();
        UiTest::TearDown();
    }
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKShareMenuView> bar;
};

TEST_F(ShareMenuTest, ThreeButtonsOverTheStretchedBackground) {
    struct Row {
        std::shared_ptr<plat::Button> button;
        float x;
        const char* image;
    };
    // The buttons sit 95 points apart (x of 35, 130 and 225), 25 points down, each 60 by 60.
    const Row rows[] = {{bar->wechatBtn(), 35, "weixin_normal"},
                        {bar->weiboBtn(), 130, "sina_weibo_normal"},
                        {bar->tecentBtn(), 225, "qq_weibo_normal"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.image);
        ASSERT_TRUE(r.button);
        EXPECT_EQ(r.button->frame(), (plat::Rect{r.x, 25, 60, 60}));
        EXPECT_EQ(UiDriver::imageName(UiDriver::buttonImage(*r.button, plat::control::Normal)), r.image);
        EXPECT_EQ(r.button->superview().get(), bar.get());
    }
    ASSERT_TRUE(bar->backgroundView());
    EXPECT_EQ(bar->backgroundView()->frame(), (plat::Rect{0, 0, 320, 105}));
    EXPECT_EQ(UiDriver::imageName(bar->backgroundView()->image()), "mainmenu_bottom_tab");
}

TEST_F(ShareMenuTest, EachButtonClicksThenTellsTheDelegate) {
    auto delegate = std::make_shared<Clicks>();
    bar->setDelegate(delegate);
    UiDriver::tap(*bar->wechatBtn());
    UiDriver::tap(*bar->weiboBtn());
    UiDriver::tap(*bar->tecentBtn());
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"wechat", "weibo", "tencent"}));
    EXPECT_EQ(UiDriver::playedSoundNames(), (std::vector<std::string>{"sfx_click", "sfx_click", "sfx_click"}));
}

// Without a delegate, with one that went away, or one that answers only some buttons, a press
// only clicks.
TEST_F(ShareMenuTest, MissingOrPartialDelegateOnlyClicks) {
    UiDriver::tap(*bar->weiboBtn());
    {
        // The bar is expected not to keep this delegate alive, so once the scope ends the next tap
        // only clicks.
        auto gone = std::make_shared<Clicks>();
        bar->setDelegate(gone);
    }
    UiDriver::tap(*bar->tecentBtn());
    auto partial = std::make_shared<WechatOnly>();
    bar->setDelegate(partial);
    UiDriver::tap(*bar->weiboBtn());
    UiDriver::tap(*bar->tecentBtn());
    UiDriver::tap(*bar->wechatBtn());
    EXPECT_EQ(partial->count, 1);
    // Five taps give five clicks, whichever delegate answered them.
    EXPECT_EQ(UiDriver::playedSoundNames().size(), 5u);
}

// The page may drop the bar from inside the delegate call.
class Dropper : public ShareClickedDelegate {
public:
    void wechatClicked() override {
        if (bar) bar->removeFromSuperview();
        // Dropping its own reference here releases the bar during the tap, since the test has
        // already let go of its own.
        bar.reset();
        ++count;
    }
    std::shared_ptr<TKShareMenuView> bar;
    int count = 0;
};

TEST_F(ShareMenuTest, DelegateMayRemoveTheBarWhileItIsPressed) {
    auto dropper = std::make_shared<Dropper>();
    dropper->bar = bar;
    bar->setDelegate(dropper);
    // The button is kept so it outlives the bar. Resetting bar leaves the Dropper holding the only
    // reference.
    auto button = bar->wechatBtn();
    bar.reset();
    UiDriver::tap(*button);
    EXPECT_EQ(dropper->count, 1);
    // Once the bar is released inside the call, the button no longer has a superview.
    EXPECT_EQ(button->superview(), nullptr);
}

}  // namespace

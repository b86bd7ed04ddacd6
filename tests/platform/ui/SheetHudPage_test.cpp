/*
 * Checks three controls shown in a key window. For action sheets it covers button numbering, where
 * each button is drawn and answering one; for the progress HUD, blocking touches to its host,
 * hiding with a fade or after a delay, and telling its delegate; and for the page control,
 * stepping on taps. Listener acts as both action sheet and HUD delegate and logs each callback as
 * text, so a test can compare whole event lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

class Listener : public ActionSheetDelegate, public ProgressHUDDelegate {
public:
    std::vector<std::string> events;
    void actionSheetClickedButton(ActionSheet&, int i) override { events.push_back("clicked " + std::to_string(i)); }
    void actionSheetDidDismiss(ActionSheet&, int i) override { events.push_back("dismissed " + std::to_string(i)); }
    // Includes the HUD's label text so each hidden event names which HUD ended.
    void hudWasHidden(ProgressHUD& h) override { events.push_back("hidden " + h.labelText()); }
};

using Events = std::vector<std::string>;

}  // namespace

class SheetHudPageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(SheetHudPageTest, ActionSheetNumbersDestructiveFirstAndCancelLast) {
    // The arguments are title, delegate, cancel title, optional destructive title and other
    // titles. The cancel button is numbered after all the others.
    auto sheet = ActionSheet::create("分享到微信", listener, "取消", std::nullopt, {"分享给好友", "分享到朋友圈"});
    EXPECT_EQ(sheet->buttonTitles(), (Events{"分享给好友", "分享到朋友圈", "取消"}));
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(sheet->destructiveButtonIndex(), -1);
    // A destructive title takes index 0, and the other buttons shift up by one.
    auto withDelete = ActionSheet::create("", listener, "取消", "删除", {"编辑"});
    EXPECT_EQ(withDelete->buttonTitles(), (Events{"删除", "编辑", "取消"}));
    EXPECT_EQ(withDelete->destructiveButtonIndex(), 0);
    EXPECT_EQ(withDelete->firstOtherButtonIndex(), 1);

    sheet->showInView(window);
    EXPECT_EQ(UiDriver::actionSheet(), sheet);
    // Answering with the cancel title sends clicked, then dismissed, both with index 2, and the
    // sheet leaves the screen.
    EXPECT_TRUE(UiDriver::answerActionSheet("取消"));
    EXPECT_EQ(listener->events, (Events{"clicked 2", "dismissed 2"}));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(UiDriver::actionSheet(), nullptr);
}

// Where a click lands on a sheet's button is where the button is drawn: the cancel button
// alone at the bottom, the others under the title in their order.
TEST_F(SheetHudPageTest, ActionSheetButtonFramesFollowTheDrawnLayout) {
    auto titled = ActionSheet::create("分享到微信", listener, "取消", std::nullopt, {"分享给好友", "分享到朋友圈"});
    auto untitled = ActionSheet::create("", listener, std::nullopt, "删除", {"编辑"});
    struct Case {
        std::shared_ptr<ActionSheet> sheet;
        std::vector<float> tops;  // by button index
    };
    // Expected tops are listed by button index. In the titled sheet the others sit at 420 and 464,
    // and cancel at 516 leaves an 8-point gap below 464 + 44. The untitled sheet stacks its
    // destructive and other button at 472 and 516. Every button is 44 high and 304 wide, inset 8
    // in a 320-wide window.
    for (const auto& c : {Case{titled, {420, 464, 516}}, Case{untitled, {472, 516}}}) {
        const auto frames = render::actionSheetButtonFrames(*c.sheet);
        ASSERT_EQ(frames.size(), c.tops.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].y(), c.tops[i]) << c.sheet->buttonTitle(static_cast<int>(i));
            EXPECT_EQ(frames[i].height(), 44);
            EXPECT_EQ(frames[i].x(), 8);
            EXPECT_EQ(frames[i].width(), 304);
        }
    }
}

TEST_F(SheetHudPageTest, HudCoversItsHostUntilHiddenThenTellsTheDelegate) {
    int taps = 0;
    auto button = Button::create(ButtonType::Custom, {100, 200, 120, 44});
    button->setTitle("开始");
    button->addAction([&](Control&, const Event*) { ++taps; }, control::TouchUpInside);
    window->addSubview(button);

    auto hud = ProgressHUD::showOn(window, true);
    hud->setDelegate(listener);
    hud->setLabelText("正在登录");
    EXPECT_EQ(UiDriver::hudText(), "正在登录");
    // The HUD covers the whole window, so the tap below lands on it instead of the button.
    EXPECT_EQ(hud->frame(), window->bounds());
    UiDriver::tap(*button);
    EXPECT_EQ(taps, 0);  // the screen waits

    // The HUD leaves the driver's lookup at once, but the delegate hears only after
    // kAnimationDuration. Then the HUD is out of the view tree and taps reach the button again.
    EXPECT_TRUE(ProgressHUD::hideFor(window, true));
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_TRUE(listener->events.empty());  // still fading out
    UiDriver::advance(ProgressHUD::kAnimationDuration);
    EXPECT_EQ(listener->events, (Events{"hidden 正在登录"}));
    EXPECT_EQ(hud->superview(), nullptr);
    UiDriver::tap(*button);
    EXPECT_EQ(taps, 1);

    // A text-only HUD hidden after a delay.
    auto note = ProgressHUD::showOn(window, false);
    note->setMode(ProgressHUDMode::Text);
    note->setLabelText("网络连接失败");
    note->setDelegate(listener);
    // With a 2-second delay the text is still shown at 1.9 s, and by 2.1 s it is gone and the
    // delegate has been told. No HUD is left on the window, so hideAllFor finds none and returns
    // 0.
    note->hide(false, 2.0);
    UiDriver::advance(1.9);
    EXPECT_EQ(UiDriver::hudText(), "网络连接失败");
    UiDriver::advance(0.2);
    EXPECT_EQ(listener->events.back(), "hidden 网络连接失败");
    EXPECT_EQ(ProgressHUD::forView(window), nullptr);
    EXPECT_EQ(ProgressHUD::hideAllFor(window, false), 0);
}

TEST_F(SheetHudPageTest, PageControlStepsByTapsAndStaysWithinItsPages) {
    auto pages = PageControl::create({0, 400, 320, 37});
    pages->setNumberOfPages(3);
    window->addSubview(pages);
    int changes = 0;
    pages->addAction([&](Control&, const Event*) { ++changes; }, control::ValueChanged);
    // A tap at x 250 steps forward and a tap at x 50 steps back. Three forward taps from page 0
    // reach page 2, but the third changes nothing, so ValueChanged fires only twice.
    UiDriver::tap(UiDriver::screenPoint(*pages, {250, 18}));
    UiDriver::tap(UiDriver::screenPoint(*pages, {250, 18}));
    UiDriver::tap(UiDriver::screenPoint(*pages, {250, 18}));  // already on the last page
    EXPECT_EQ(pages->currentPage(), 2);
    EXPECT_EQ(changes, 2);
    UiDriver::tap(UiDriver::screenPoint(*pages, {50, 18}));
    EXPECT_EQ(pages->currentPage(), 1);
    // Shrinking to one page pulls the current page down from 1 to 0.
    pages->setNumberOfPages(1);
    EXPECT_EQ(pages->currentPage(), 0);
}

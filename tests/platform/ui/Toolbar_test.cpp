/*
 * Checks how a Toolbar lays out its bar button items across a 320-point bar: flexible spaces split
 * the leftover room, fixed spaces keep their width, and custom views are placed as given. The
 * fixture makes a visible key window holding a 44-high bar at y 400. Each item's action appends
 * its title to `pressed`, so taps made through UiDriver can be checked in order. Item views are
 * looked up with viewForItem after UiDriver::layout().
 */
#include "platform/ui/Toolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

class ToolbarTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        bar = Toolbar::create({0, 400, 320, 44});
        window->addSubview(bar);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Toolbar> bar;
    std::vector<std::string> pressed;
};

TEST_F(ToolbarTest, AFlexibleSpacePushesTheLastItemToTheRightEdge) {
    auto cancel = BarButtonItem::withTitle("取消", BarButtonItemStyle::Bordered, [this] { pressed.push_back("取消"); });
    auto done = BarButtonItem::withTitle("确定", BarButtonItemStyle::Bordered, [this] { pressed.push_back("确定"); });
    bar->setItems({cancel, BarButtonItem::flexibleSpace(), done});
    UiDriver::layout();
    auto left = bar->viewForItem(cancel), right = bar->viewForItem(done);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(done->style(), BarButtonItemStyle::Bordered);
    EXPECT_FLOAT_EQ(left->frame().x(), Toolbar::kMargin);
    EXPECT_FLOAT_EQ(right->frame().maxX(), 320 - Toolbar::kMargin);
    EXPECT_GT(left->frame().width(), 20);
    // The bar is 44 high, so a vertically centred item has midY 44 / 2 = 22.
    EXPECT_FLOAT_EQ(left->frame().midY(), 22);

    ASSERT_TRUE(UiDriver::tapText("确定"));
    ASSERT_TRUE(UiDriver::tapText("取消"));
    // Actions run in the order the taps were made, not in the order of the items.
    EXPECT_EQ(pressed, (std::vector<std::string>{"确定", "取消"}));

    // Two flexible spaces share the room: the middle item is centred. A fixed space keeps its width.
    auto middle = BarButtonItem::withTitle("中间", [this] { pressed.push_back("中间"); });
    bar->setItems({BarButtonItem::flexibleSpace(), middle, BarButtonItem::flexibleSpace()});
    UiDriver::layout();
    // Replacing the items removes the old items' views from the bar entirely.
    EXPECT_EQ(bar->viewForItem(cancel), nullptr);
    EXPECT_EQ(UiDriver::findByText("取消"), nullptr);
    // Two equal flexible spaces leave the item centred on the 320-wide bar: 320 / 2 = 160.
    EXPECT_NEAR(bar->viewForItem(middle)->frame().midX(), 160, 0.5);
    bar->setItems({BarButtonItem::fixedSpace(50), middle});
    UiDriver::layout();
    // The fixed space starts at the margin, and the usual gap follows it: x = kMargin + 50 + kGap.
    EXPECT_FLOAT_EQ(bar->viewForItem(middle)->frame().x(), Toolbar::kMargin + 50 + Toolbar::kGap);
}

TEST_F(ToolbarTest, ADisabledItemDoesNothingAndCustomViewsAreShownAsTheyAre) {
    auto item = BarButtonItem::withTitle("确定", [this] { pressed.push_back("确定"); });
    item->setEnabled(false);
    auto custom = View::create({0, 0, 30, 30});
    auto customItem = BarButtonItem::withCustomView(custom);
    bar->setItems({customItem, BarButtonItem::flexibleSpace(), item});
    UiDriver::layout();
    EXPECT_EQ(bar->viewForItem(customItem), custom);
    EXPECT_EQ(custom->superview(), bar);
    // A 30-high custom view keeps its size and is centred in the 44-high bar: (44 - 30) / 2 = 7.
    EXPECT_EQ(custom->frame(), Rect(Toolbar::kMargin, 7, 30, 30));
    UiDriver::tapText("确定");
    // A disabled item never runs its action, even when its title is tapped.
    EXPECT_TRUE(pressed.empty());
}

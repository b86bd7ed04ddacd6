/*
 * Checks the order panel base and its static title factories. Creating the panel fills it with a
 * background image view; removing the background clears only that view's image. A divider is
 * appended as the panel's last subview. Both factories return views that are not yet attached to
 * anything. The orange factory makes one number window per count, and a negative count makes none.
 * The middle view base is checked only for deriving from TKViewBase.
 */
#include <gtest/gtest.h>

#include "Classes/TuKaKit/TKBase/TKMiddleViewBase.h"
#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"
#include "support/UiDriver.h"

using plat::Rect;
using tuka::test::UiDriver;

namespace {

class OrderBottomPanel : public tuka::test::UiTest {};

TEST_F(OrderBottomPanel, BackgroundDividersAndTitles) {
    // The panel sits at (0, 400), but its background is laid out in the panel's own coordinates,
    // so it comes out at (0, 0) with the same 320 by 49 size.
    auto panel = TKOrderBottomViewBase::create({0, 400, 320, 49});
    auto bg = panel->bottomTabBgImageView();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->superview(), panel);
    EXPECT_EQ(bg->frame(), Rect(0, 0, 320, 49));
    EXPECT_EQ(UiDriver::imageName(bg->image()), "mainmenu_bottom_tab");
    panel->removeBackgroundImage();
    EXPECT_EQ(bg->image(), nullptr);
    EXPECT_EQ(bg->superview(), panel);  // the image view stays

    // The point is the divider's origin and 41 is its height; the width comes out as 1.
    panel->addVerticalDevideLine({106, 4}, 41);
    auto line = std::dynamic_pointer_cast<plat::ImageView>(panel->subviews().back());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frame(), Rect(106, 4, 1, 41));
    EXPECT_EQ(UiDriver::imageName(line->image()), "vertical_devide_line");

    auto grey = TKOrderBottomViewBase::createBottomMiddleGrayTitle("附近有", {10, 10, 60, 20});
    EXPECT_EQ(grey->superview(), nullptr);
    EXPECT_EQ(grey->frame(), Rect(10, 10, 60, 20));
    EXPECT_EQ(grey->font(), plat::Font::system(14));
    EXPECT_EQ(grey->textColor(), plat::Color::rgb(0x61, 0x61, 0x61));
    EXPECT_EQ(grey->textAlignment(), plat::TextAlignment::Left);

    // Three windows in a 62 by 36 frame; the first one lands at (42, 2) and is 18 by 32.
    auto count = TKOrderBottomViewBase::createBottomOringeTitle("辆", {70, 5, 62, 36}, 3, 2);
    EXPECT_EQ(count->superview(), nullptr);
    EXPECT_EQ(count->numberViews().size(), 3u);
    EXPECT_EQ(count->digitFont(), plat::Font::system(24));
    EXPECT_EQ(count->numberViews()[0]->label()->textColor(), plat::Color::rgb(0xFF, 0x7F, 0x01));
    EXPECT_EQ(count->numberViews()[0]->frame(), Rect(42, 2, 18, 32));
    // A negative count makes no windows rather than billions.
    EXPECT_TRUE(TKOrderBottomViewBase::createBottomOringeTitle({}, {0, 0, 62, 36}, -1, 2)->numberViews().empty());

    EXPECT_NE(std::dynamic_pointer_cast<TKViewBase>(TKMiddleViewBase::create({0, 44, 320, 100})), nullptr);
}

}  // namespace

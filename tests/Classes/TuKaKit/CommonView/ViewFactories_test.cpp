/*
 * Covers the overlap hit test, which finds the view under a point even inside subviews that stick
 * out of their parent. It also covers the stretchable-image helpers' cap insets, a button whose
 * custom colour gives way to grey while pressed, and the navigation-bar factories. Each case
 * builds its own views.
 */
#include <gtest/gtest.h>

#include "Classes/TuKaKit/CommonView/HitTest.h"
#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CommonView/TKCustomColorButton.h"
#include "platform/foundation/Device.h"
#include "support/UiDriver.h"

using plat::Rect;
using tuka::test::UiDriver;

namespace {

class ViewFactories : public tuka::test::UiTest {};

TEST_F(ViewFactories, OverlapHitTestReachesSubviewsOutsideTheirParent) {
    // parent (50,50,100,100) in a root; "out" sticks out of it to the left, "front" lies over
    // "back" inside it.
    auto root = plat::View::create({0, 0, 320, 480});
    auto parent = plat::View::create({50, 50, 100, 100});
    // At x = -40, 40 of this view's 60 points lie left of the parent, outside the parent's bounds.
    auto out = plat::View::create({-40, 10, 60, 20});
    auto back = plat::View::create({10, 50, 50, 40});
    // front is added last, so it lies above back where the two overlap (x 30 to 60, y 60 to 80).
    auto front = plat::View::create({30, 60, 50, 20});
    root->addSubview(parent);
    parent->addSubview(out);
    parent->addSubview(back);
    parent->addSubview(front);

    struct Case {
        const char* what;
        std::function<void()> setUp;
        plat::Point p;  // in parent's coordinates
        plat::View* expected;
    };
    const std::vector<Case> cases = {
        {"outside part of a sticking-out subview", [] {}, {-30, 15}, out.get()},
        {"front-most of two overlapping subviews", [] {}, {40, 70}, front.get()},
        {"the parent itself where no subview is", [] {}, {90, 10}, parent.get()},
        {"nothing outside parent and subviews", [] {}, {-30, 90}, nullptr},
        {"a clipping parent answers nil outside", [&] { parent->setClipsToBounds(true); }, {-30, 15}, nullptr},
        {"a clipping parent still reaches inside", [&] { parent->setClipsToBounds(true); }, {5, 15}, out.get()},
        {"a hidden parent answers nil over a subview", [&] { parent->setHidden(true); }, {40, 70}, nullptr},
        {"no interaction answers nil", [&] { parent->setUserInteractionEnabled(false); }, {40, 70}, nullptr},
        {"a hidden subview is passed over", [&] { front->setHidden(true); }, {40, 70}, back.get()},
    };
    // Every case first puts the shared views back to visible, interactive and unclipped, so one
    // case's setUp never carries into the next.
    for (const auto& c : cases) {
        parent->setClipsToBounds(false);
        parent->setHidden(false);
        parent->setUserInteractionEnabled(true);
        front->setHidden(false);
        c.setUp();
        // (-30, 15) is inside out only, (90, 10) is inside parent only, and (-30, 90) is inside
        // neither. (5, 15) is inside both out and parent, so clipping still reaches it.
        EXPECT_EQ(overlapHitTest(*parent, c.p, nullptr).get(), c.expected) << c.what;
    }
}

TEST_F(ViewFactories, StretchHelpersKeepTheCapsUnstretched) {
    auto button = plat::Image::named("gray_button_normal");  // 20 x 41
    ASSERT_NE(button, nullptr);
    // A left cap of 10 on the 20-wide image caps 10 on each side, and a top cap of 0 leaves the
    // whole height stretchable.
    auto safe = safeStretchableImageWithLeftCapWidth(button, 10, 0);
    EXPECT_EQ(safe->capInsets(), (plat::EdgeInsets{0, 10, 0, 10}));  // the full height stretches
    EXPECT_EQ(safe->resizingMode(), plat::ImageResizingMode::Stretch);
    EXPECT_EQ(safe->size(), button->size());

    auto centre = stretchableImageWithCenter(button);
    // The centre caps leave a 2 x 2 stretch area: (20 - 2) / 2 = 9 across and (41 - 2) / 2 = 19.5
    // down.
    EXPECT_EQ(centre->capInsets(), (plat::EdgeInsets{19.5f, 9, 19.5f, 9}));  // a 2 x 2 middle

    // With the device version set to 4.3, the helper's result is read through leftCapWidth and
    // topCapHeight instead of cap insets.
    plat::Device::current().setSystemVersion("4.3");
    auto old = safeStretchableImageWithLeftCapWidth(button, 10, 0);
    EXPECT_EQ(old->leftCapWidth(), 10);
    EXPECT_EQ(old->topCapHeight(), 0);

    // A null image gives a null result from both helpers.
    EXPECT_EQ(safeStretchableImageWithLeftCapWidth(nullptr, 10, 0), nullptr);
    EXPECT_EQ(stretchableImageWithEdgeInsets(nullptr, {}), nullptr);
}

TEST_F(ViewFactories, CustomColorButtonTurnsGreyOnlyWhilePressed) {
    auto window = plat::Window::create();
    window->makeKeyAndVisible();
    auto plain = TKCustomColorButton::create({20, 20, 100, 40});
    auto coloured = TKCustomColorButton::create({20, 100, 100, 40});
    window->addSubview(plain);
    window->addSubview(coloured);
    const plat::Color green = plat::Color::rgb(0, 160, 0);
    // The custom colour becomes the background without any touch.
    coloured->setCustomBackGroundColor(green);
    EXPECT_EQ(coloured->backgroundColor(), green);  // at once
    EXPECT_EQ(plain->titleColor(plat::control::Highlighted), plat::Color::white());

    UiDriver::touchDown(UiDriver::screenCenter(*plain));
    // Pressing a button that has no custom colour highlights it but sets no background colour.
    EXPECT_TRUE(plain->isHighlighted());
    EXPECT_EQ(plain->backgroundColor(), std::nullopt);  // the platform's look
    UiDriver::touchUp(UiDriver::screenCenter(*plain));

    UiDriver::touchDown(UiDriver::screenCenter(*coloured));
    // While pressed the coloured button turns grey; on release it goes back to its custom colour.
    EXPECT_EQ(coloured->backgroundColor(), plat::Color::gray());
    UiDriver::touchUp(UiDriver::screenCenter(*coloured));
    EXPECT_FALSE(coloured->isHighlighted());
    EXPECT_EQ(coloured->backgroundColor(), green);
}

TEST_F(ViewFactories, BarFactories) {
    auto title = TKCommonView::createTitleLabel(std::nullopt);
    // The title label has a fixed 130 x 44 frame, and a nullopt title shows as empty text.
    EXPECT_EQ(title->frame(), Rect(0, 0, 130, 44));
    EXPECT_EQ(title->displayedText(), "");
    EXPECT_EQ(title->font(), plat::Font::boldSystem(20));
    EXPECT_EQ(title->textColor(), plat::Color::rgb(0xFF, 0x7F, 0x01));
    EXPECT_EQ(title->textAlignment(), plat::TextAlignment::Center);
    EXPECT_EQ(title->shadowOffset(), (plat::Size{1, 1}));
    EXPECT_EQ(TKCommonView::createTitleLabel("途卡打车")->displayedText(), "途卡打车");

    auto line = TKCommonView::createDevideLine({60, 2});
    // The divider sits at the given origin with a fixed 1 x 41 size.
    EXPECT_EQ(line->frame(), Rect(60, 2, 1, 41));
    EXPECT_EQ(UiDriver::imageName(line->image()), "mainmenu_navbar_devide_line");

    auto bar = plat::View::create({0, 0, 320, 44});
    TKCommonView::setShadowForNavigaterBarView(*bar);
    // The shadow falls one point down at 79/255 opacity, drawn from a path equal to the bar's
    // bounds, on a layer marked non-opaque.
    EXPECT_FALSE(bar->layer().isOpaque());
    EXPECT_EQ(bar->layer().shadowOffset(), (plat::Size{0, 1}));
    EXPECT_FLOAT_EQ(bar->layer().shadowOpacity(), 79 / 255.0f);
    EXPECT_EQ(bar->layer().shadowPath(), Rect(0, 0, 320, 44));
}

}  // namespace

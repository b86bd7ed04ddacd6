/*
 * Exercises the navigation-bar chrome: TKNavViewController's default bar image, tint and shadow,
 * and the category functions that set a bar's background image and remember it. It checks that a
 * remembered image returns when the bar is drawn or rendered after something clears it. It also
 * checks that a bar never given an image through the category stays as it is. A last test checks
 * that TKTapImageView counts a tap only when a delegate is set and that delegate answers.
 */
#include <gtest/gtest.h>

#include "Classes/TuKaKit/CommonView/SimUINavigationBarCategory.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CommonView/TKTapImageView.h"
#include "platform/render/Renderer.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

class NavChrome : public tuka::test::UiTest {};

TEST_F(NavChrome, EveryBarGetsTheDefaultImageAndKeepsItsOwn) {
    auto screen = std::make_shared<plat::ViewController>();
    auto nav = TKNavViewController::create(screen);
    auto window = plat::Window::create();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // Lets the window finish presenting so the navigation controller has built and styled its bar
    // before it is inspected.
    UiDriver::runUntilIdle();
    auto bar = nav->navigationBar();
    ASSERT_NE(nav->navBarImage(), nullptr);
    EXPECT_EQ(nav->navBarImage()->name(), "mainmenu_navbar_bg");
    EXPECT_EQ(plat::NavigationBar::appearanceTintColor(), plat::Color::black());
    // 79 / 255 is about 0.31.
    EXPECT_EQ(bar->layer().shadowOpacity(), 79 / 255.0f);  // the common bar shadow
    ASSERT_NE(bar->shadowImage(), nullptr);                  // no hairline from 7.0
    EXPECT_EQ(bar->shadowImage()->size().width, 0);

    // A screen's own image stays while the bar has one; a lost one comes back.
    auto own = plat::Image::named("menu_info_bar");
    nav->setNavBarImage(own);
    nav->pushViewController(std::make_shared<plat::ViewController>(), false);
    EXPECT_EQ(nav->navBarImage(), own);
    bar->setBackgroundImage(nullptr);  // cleared behind the category's back
    // Drawing the bar puts the remembered image back, so pushing and clearing do not lose the
    // screen's own image.
    drawRect(*bar);
    EXPECT_EQ(nav->navBarImage(), own);
    bar->setBackgroundImage(nullptr);
    // The image was cleared again before the pop, and popping brings back the default image.
    nav->popViewController(false);
    EXPECT_EQ(nav->navBarImage(), nav->defaultNavBarImage());
}

// The system may clear a bar's image; drawing the bar brings the remembered one back.
TEST_F(NavChrome, DrawingABarThatLostItsImageRestoresIt) {
    auto screen = std::make_shared<plat::ViewController>();
    auto nav = TKNavViewController::create(screen);
    auto window = plat::Window::create();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    UiDriver::runUntilIdle();
    auto bar = nav->navigationBar();
    auto own = plat::Image::named("menu_info_bar");
    nav->setNavBarImage(own);
    bar->setBackgroundImage(nullptr);  // cleared behind the category's back
    // Rendering the whole screen draws the bar, and that is enough to restore the remembered
    // image.
    plat::render::renderScreen(1);
    EXPECT_EQ(nav->navBarImage(), own);

    // A bar that never had an image set through the category draws as it is.
    auto plain = plat::NavigationBar::create();
    plain->setFrame({0, 0, 320, 44});
    plat::render::renderView(*plain, 1);
    EXPECT_EQ(plain->backgroundImage(), nullptr);
}

TEST_F(NavChrome, SameImageTwiceOnlyRepeatsTheShadow) {
    auto bar = plat::NavigationBar::create();
    auto image = plat::Image::named("mainmenu_navbar_bg");
    setBackgroundImage(*bar, image);
    plat::NavigationBar::setAppearanceTintColor(std::nullopt);
    // Both the tint and the shadow are reset by hand, so the second call shows which of the two it
    // reapplies.
    bar->layer().setShadowOpacity(0);
    setBackgroundImage(*bar, image);
    EXPECT_EQ(plat::NavigationBar::appearanceTintColor(), std::nullopt);  // not set again
    EXPECT_GT(bar->layer().shadowOpacity(), 0);
    EXPECT_EQ(backgroundImage(*bar), image);
    EXPECT_EQ(rememberedBackgroundImage(*bar), image);
}

// answers decides whether a tap reaches tkImageViewTapAction, and taps counts the ones that do.
class TapRecorder : public TKTapImageViewDelegate {
public:
    bool answers = true;
    int taps = 0;
    bool answersTkImageViewTapAction() const override { return answers; }
    void tkImageViewTapAction() override { ++taps; }
};

TEST_F(NavChrome, TappableImageReportsOneTapToADelegateThatAnswers) {
    auto window = plat::Window::create();
    window->makeKeyAndVisible();
    auto view = TKTapImageView::create({16, 80, 240, 65});
    window->addSubview(view);
    UiDriver::tap(*view);  // no delegate: nothing
    auto recorder = std::make_shared<TapRecorder>();
    view->setDelegate(recorder);
    UiDriver::tap(*view);
    EXPECT_EQ(recorder->taps, 1);
    // Once the delegate stops answering, taps are ignored, yet the view still accepts touches.
    recorder->answers = false;
    UiDriver::tap(*view);
    EXPECT_EQ(recorder->taps, 1);
    EXPECT_TRUE(view->isUserInteractionEnabled());
}

}  // namespace

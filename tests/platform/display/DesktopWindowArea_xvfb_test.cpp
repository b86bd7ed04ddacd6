// A window opened in this process under Xvfb draws again only what changed: the status bar's
// minute redraws its strip alone, a label's new text its own area, and after each the window
// shows exactly what a whole redraw makes; a view added or a pop-up still draws the screen.
// Skipped where Xvfb is missing (scripts/install-deps installs it).
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/display/DesktopWindow.h"
#include "platform/foundation/Clock.h"
#include "platform/map/MapView.h"
#include "platform/render/Renderer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/PixelComparison.h"
#include "support/PlatformTest.h"
#include "support/XvfbSession.h"

namespace {

using plat::DesktopWindow;
using plat::PixelBuffer;

// Pixels whose colour differs at all, and the lowest row among them (-1: none).
struct Difference {
    long pixels = 0;
    int lastRow = -1;
};
Difference compare(const PixelBuffer& a, const PixelBuffer& b) {
    Difference d;
    if (a.width != b.width || a.height != b.height) return {-1, -1};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(x);
            if ((a.argb[i] & 0xffffff) != (b.argb[i] & 0xffffff)) {
                ++d.pixels;
                d.lastRow = y;
            }
        }
    return d;
}

class DesktopWindowArea : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (!tuka::test::xvfb_detail::onPath("Xvfb") || !tuka::test::xvfb_detail::onPath("xwd"))
            GTEST_SKIP() << "Xvfb or xwd is not installed (scripts/install-deps installs them)";
        ASSERT_TRUE(x_.start()) << "Xvfb did not start";
        x_.useInThisProcess();
        plat::DesktopOptions options;
        options.scale = 2;
        options.title = "Tuka area test";
        window_ = DesktopWindow::create(options);
        ASSERT_TRUE(window_);
        xid_ = x_.findWindow("Tuka area test");
        ASSERT_FALSE(xid_.empty());
    }
    void TearDown() override {
        plat::AlertView::dismissAll();
        window_.reset();
        x_.stop();
        PlatformTest::TearDown();
    }

    // The window shows what a whole redraw makes now, pixel for pixel; answers the shot.
    PixelBuffer expectShowsWholeRedraw(const std::string& name) {
        const PixelBuffer expected = plat::render::renderScreen(2);
        std::optional<PixelBuffer> shot;
        Difference d{-1, -1};
        tuka::test::waitFor([&] {
            shot = x_.screenshot(xid_);
            d = shot ? compare(*shot, expected) : Difference{-1, -1};
            return d.pixels == 0;
        });
        EXPECT_EQ(d.pixels, 0) << name << ": the window differs from a whole redraw; "
                               << tuka::test::saveComparison("area-" + name, shot.value_or(PixelBuffer{}), "shown",
                                                             expected, "whole-redraw", 0);
        return shot.value_or(PixelBuffer{});
    }

    tuka::test::XvfbSession x_;
    std::shared_ptr<DesktopWindow> window_;
    std::string xid_;
};

TEST_F(DesktopWindowArea, TheMinuteRedrawsTheStatusBarAloneAndTheScreenStaysExact) {
    // A map under the status bar, a bar with a title and a line of text lower down.
    auto screen = plat::Window::create();
    screen->setBackgroundColor(plat::Color::white());
    auto map = plat::MapView::create({0, 0, 320, 568});
    auto bar = plat::View::create({0, 20, 320, 44});
    bar->setBackgroundColor(plat::Color::rgb(40, 40, 40));
    auto title = plat::Label::create({60, 10, 200, 24});
    title->setText("叫车");
    title->setTextColor(plat::Color::white());
    title->setTextAlignment(plat::TextAlignment::Center);
    bar->addSubview(title);
    auto line = plat::Label::create({20, 400, 280, 30});
    line->setText("附近有3辆车");
    line->setBackgroundColor(plat::Color::white());
    screen->addSubview(map);
    screen->addSubview(bar);
    screen->addSubview(line);
    screen->makeKeyAndVisible();

    // A time 20 s before a minute turns.
    const double now = plat::Clock::now();
    plat::Clock::advance(40 - (now - 60 * std::floor(now / 60)));
    ASSERT_TRUE(window_->redrawIfChanged());
    EXPECT_EQ(window_->lastDrawnArea(), std::nullopt);
    const PixelBuffer before = expectShowsWholeRedraw("first");
    EXPECT_FALSE(window_->redrawIfChanged()) << "nothing changed";

    plat::Clock::advance(25);
    const auto frames = window_->framesDrawn();
    ASSERT_TRUE(window_->redrawIfChanged());
    EXPECT_EQ(window_->framesDrawn(), frames + 1);
    EXPECT_EQ(window_->lastDrawnArea(), std::optional(plat::Rect{0, 0, 320, 20}));
    const PixelBuffer turned = expectShowsWholeRedraw("minute");
    const Difference clock = compare(before, turned);
    EXPECT_GT(clock.pixels, 0) << "the clock shows the new minute";
    EXPECT_LT(clock.lastRow, 40) << "only the status bar's strip changed";

    // A new text lower down: its own area.
    line->setText("附近有5辆车");
    ASSERT_TRUE(window_->redrawIfChanged());
    ASSERT_TRUE(window_->lastDrawnArea());
    EXPECT_TRUE(window_->lastDrawnArea()->contains(line->frame()));
    EXPECT_LT(window_->lastDrawnArea()->height(), 40);
    expectShowsWholeRedraw("text");

    // A toast added over the map, then an alert: the whole screen, still exact.
    auto toast = plat::Label::create({60, 250, 200, 40});
    toast->setText("网络不给力");
    toast->setBackgroundColor(plat::Color::rgb(0, 0, 0).withAlpha(0.7f));
    toast->setTextColor(plat::Color::white());
    screen->addSubview(toast);
    ASSERT_TRUE(window_->redrawIfChanged());
    EXPECT_EQ(window_->lastDrawnArea(), std::nullopt);
    expectShowsWholeRedraw("toast");
    plat::AlertView::create("提示", "司机已接单", {}, std::string("好"))->show();
    ASSERT_TRUE(window_->redrawIfChanged());
    EXPECT_EQ(window_->lastDrawnArea(), std::nullopt);
    expectShowsWholeRedraw("alert");
}

}  // namespace

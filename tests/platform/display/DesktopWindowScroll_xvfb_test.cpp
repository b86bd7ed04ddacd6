// Drags with the mouse in a window opened in this process under Xvfb, on the virtual clock: a
// long strip that decelerates fast (rate 0.99, no bouncing) glides on after each throw, also
// when the loop handles the release late, then leaves tracking and deceleration, so the timers
// of the default mode run again.
// Skipped where Xvfb is missing (scripts/install-deps installs it).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/DesktopWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "support/PlatformTest.h"
#include "support/XvfbSession.h"
// Last: X's headers define macros (None, Status) the others must not see.
#include "support/XInput.h"

namespace {

using plat::DesktopWindow;

// Starts a 0.1-s default-mode timer when the first drag ends, as a page that waits for the
// strip to rest does.
struct Strip : plat::ScrollViewDelegate {
    void scrollViewDidEndDragging(plat::ScrollView&, bool willDecelerate) override {
        ++drags;
        decelerations += willDecelerate ? 1 : 0;
        if (!timer)
            timer = plat::RunLoop::main().schedule(0.1, true, [this] { ++updates; }, plat::RunLoopMode::Default);
    }
    void scrollViewDidEndDecelerating(plat::ScrollView&) override { ++rests; }
    int drags = 0, decelerations = 0, rests = 0, updates = 0;
    std::shared_ptr<plat::Timer> timer;
};

class DesktopWindowScroll : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (!tuka::test::xvfb_detail::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(x_.start()) << "Xvfb did not start";
        x_.useInThisProcess();
        window_ = DesktopWindow::create(plat::DesktopOptions{});
        ASSERT_TRUE(window_);
        input_.emplace(x_.display());
        ASSERT_TRUE(input_->connected());
    }
    void TearDown() override {
        if (strip_ && strip_->timer) strip_->timer->invalidate();
        screen_.reset();
        input_.reset();
        window_.reset();
        x_.stop();
        PlatformTest::TearDown();
    }

    enum class Pointer { Down, Move, Up };
    // Sends a pointer event with its own time (ms) and lets the window handle it.
    void push(Pointer what, plat::Point p, std::uint32_t when) {
        const int x = static_cast<int>(p.x * window_->scale()), y = static_cast<int>(p.y * window_->scale());
        if (what == Pointer::Move) input_->motion(window_->nativeWindow(), x, y, when);
        else input_->button(window_->nativeWindow(), what == Pointer::Down, 1, x, y, when);
        window_->step(0);
    }
    // The pointer pressed, moved up by dy in 60-Hz steps and let go 5 ms after its last move;
    // the window gets to the release only `late` seconds later (it was drawing).
    void throwUp(float dy, double late) {
        const plat::Point start{160, 480};
        push(Pointer::Down, start, ticks_);
        constexpr int kSteps = 11;
        for (int i = 1; i <= kSteps; ++i) {
            advance(1.0 / 60);
            ticks_ += 16;
            push(Pointer::Move, {start.x, start.y - dy * static_cast<float>(i) / kSteps}, ticks_);
        }
        advance(late);
        ticks_ += 5;
        push(Pointer::Up, {start.x, start.y - dy}, ticks_);
        ticks_ += static_cast<std::uint32_t>(late * 1000) + 2000;
    }

    tuka::test::XvfbSession x_;
    std::shared_ptr<DesktopWindow> window_;
    std::shared_ptr<plat::Window> screen_;
    std::shared_ptr<Strip> strip_;
    std::uint32_t ticks_ = 1000;
    std::optional<tuka::test::XInput> input_;
};

TEST_F(DesktopWindowScroll, AThrownStripGlidesThenLetsTheDefaultModeRun) {
    screen_ = plat::Window::create();
    screen_->makeKeyAndVisible();
    const float height = screen_->bounds().height();
    auto scroll = plat::ScrollView::create(screen_->bounds());
    scroll->setContentSize({320, 2212});
    scroll->setDecelerationRate(0.99f);
    scroll->setBounces(false);
    strip_ = std::make_shared<Strip>();
    scroll->setDelegate(strip_);
    screen_->addSubview(scroll);
    runUntilIdle();

    const float end = 2212 - height;
    float before = 0;
    int glides = 0;
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        throwUp(330, n % 2 == 0 ? 0.2 : 0);
        EXPECT_EQ(strip_->drags, n);
        // Let go short of the end, the strip glides on: the run loop tracks and the default
        // mode waits. At the end there is nothing to glide.
        const bool glide = scroll->contentOffset().y < end - 1;
        glides += glide ? 1 : 0;
        EXPECT_EQ(strip_->decelerations, glides);
        EXPECT_EQ(scroll->isDecelerating(), glide);
        EXPECT_EQ(plat::RunLoop::main().isTracking(), glide);
        const int updates = strip_->updates;
        advance(0.05);
        if (glide) {
            EXPECT_EQ(strip_->updates, updates);
        }

        advance(2.0);
        EXPECT_FALSE(scroll->isDecelerating());
        EXPECT_FALSE(scroll->isTracking());
        EXPECT_FALSE(scroll->isDragging());
        EXPECT_FALSE(plat::RunLoop::main().isTracking());
        EXPECT_EQ(strip_->rests, glides);
        EXPECT_GT(strip_->updates, updates + 5);
        const float offset = scroll->contentOffset().y;
        // Each throw carries the strip past where the pointer left it, up to the end.
        EXPECT_GE(offset, std::min(before + 330 + 10, end));
        EXPECT_LE(offset, end);
        before = offset;
    }
    EXPECT_EQ(before, end);
    EXPECT_GE(glides, 3);
}

// The wheel's notches (buttons 4 and 5, 6 and 7 sideways) move the strip under the pointer by
// 40 points each, within its ends.
TEST_F(DesktopWindowScroll, TheWheelMovesTheStripUnderThePointerWithinItsEnds) {
    screen_ = plat::Window::create();
    screen_->makeKeyAndVisible();
    auto scroll = plat::ScrollView::create(screen_->bounds());
    scroll->setContentSize({320, 2212});
    screen_->addSubview(scroll);
    runUntilIdle();
    const auto id = window_->nativeWindow();
    const int x = static_cast<int>(160 * window_->scale()), y = static_cast<int>(300 * window_->scale());
    auto notch = [&](unsigned button) {
        input_->button(id, true, button, x, y, ticks_);
        input_->button(id, false, button, x, y, ticks_);
        window_->step(0);
        return scroll->contentOffset().y;
    };
    input_->motion(id, x, y, ticks_);
    window_->step(0);
    EXPECT_EQ(notch(5), 40);  // down
    EXPECT_EQ(notch(5), 80);
    EXPECT_EQ(notch(4), 40);  // up
    EXPECT_EQ(notch(4), 0);
    EXPECT_EQ(notch(4), 0);  // the top holds
    EXPECT_EQ(notch(7), 0);  // nothing to move sideways
    EXPECT_EQ(strip_, nullptr);
}

// Over a picker (the city and time pickers sit in a scrolling page), a notch turns the wheel
// under the pointer one row, and the delegate hears each row; the page behind does not move.
struct Rows : plat::PickerViewDataSource, plat::PickerViewDelegate {
    int numberOfComponentsInPickerView(plat::PickerView&) override { return 2; }
    int pickerViewNumberOfRowsInComponent(plat::PickerView&, int c) override { return c == 0 ? 3 : 6; }
    std::optional<std::string> pickerViewTitleForRow(plat::PickerView&, int row, int) override {
        return std::to_string(row);
    }
    void pickerViewDidSelectRow(plat::PickerView&, int row, int c) override { heard.push_back({c, row}); }
    std::vector<std::pair<int, int>> heard;
};

TEST_F(DesktopWindowScroll, TheWheelTurnsAPickerOneRowANotch) {
    screen_ = plat::Window::create();
    screen_->makeKeyAndVisible();
    auto page = plat::ScrollView::create(screen_->bounds());
    page->setContentSize({320, 2000});
    screen_->addSubview(page);
    auto picker = plat::PickerView::create({0, 200, 320, 216});
    auto rows = std::make_shared<Rows>();
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    page->addSubview(picker);
    runUntilIdle();
    const auto id = window_->nativeWindow();
    auto notch = [&](plat::PickerView& p, int component, unsigned button) {
        const plat::Point c = p.convertPointTo(p.componentRect(component).center(), nullptr);
        const int x = static_cast<int>(c.x * window_->scale()), y = static_cast<int>(c.y * window_->scale());
        input_->motion(id, x, y, ticks_);
        input_->button(id, true, button, x, y, ticks_);
        input_->button(id, false, button, x, y, ticks_);
        window_->step(0);
        return p.selectedRowInComponent(component);
    };
    EXPECT_EQ(notch(*picker, 1, 5), 1);  // down: the next row
    EXPECT_EQ(notch(*picker, 1, 5), 2);
    EXPECT_EQ(notch(*picker, 1, 4), 1);  // up
    EXPECT_EQ(notch(*picker, 0, 5), 1);
    EXPECT_EQ(notch(*picker, 0, 5), 2);
    EXPECT_EQ(notch(*picker, 0, 5), 2);  // the last row holds, and nobody hears of it
    EXPECT_EQ(notch(*picker, 0, 4), 1);
    EXPECT_EQ(rows->heard, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 1}, {0, 1}, {0, 2}, {0, 1}}));
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    EXPECT_EQ(page->contentOffset().y, 0);
}

}  // namespace

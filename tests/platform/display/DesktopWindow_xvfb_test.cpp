// The window demo in a real window under Xvfb: clicks and typing through xdotool, screenshots
// through xwd, each compared with the renderer's picture of the same scene built here.
// Skipped where Xvfb, xdotool or xwd are missing (scripts/install-deps installs them).
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DemoScene.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TouchDispatcher.h"
#include "support/PlatformTest.h"
#include "support/PixelComparison.h"
#include "support/XvfbSession.h"

namespace {

using plat::PixelBuffer;
using tuka::test::differentFraction;
using tuka::test::outputDir;
using tuka::test::waitFor;

// What another program prints comes when a loaded machine lets it run: the wait guards against
// a hang, not speed.
constexpr double kProgramAnswers = 120;

class DesktopWindowXvfb : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (auto missing = tuka::test::missingWindowTool(); !missing.empty())
            GTEST_SKIP() << missing << " is not installed (scripts/install-deps installs it)";
        // The window runs on the real clock; so does the picture made here (the status bar's minute).
        plat::Clock::useReal();
        ASSERT_TRUE(x_.start()) << "Xvfb did not start";

        demo_ = tuka::test::startProgram({TUKA_WINDOW_DEMO}, env(), &demoOut_);
        ASSERT_GT(demo_, 0);
        reader_ = std::thread([this] {
            char buf[1024];
            for (ssize_t k; (k = read(demoOut_, buf, sizeof buf)) > 0;) {
                std::lock_guard lk(m_);
                output_.append(buf, static_cast<std::size_t>(k));
            }
        });
        ASSERT_TRUE(waitFor([&] { return printed("ready\n"); }, kProgramAnswers)) << "the demo did not start";
        window_ = x_.findWindow("Tuka window demo");
        ASSERT_FALSE(window_.empty());
    }

    void TearDown() override {
        tuka::test::stopProgram(demo_);
        if (reader_.joinable()) reader_.join();
        if (demoOut_ >= 0) close(demoOut_);
        x_.stop();
        PlatformTest::TearDown();
    }

    std::vector<std::string> env() const { return x_.environment(); }

    bool printed(const std::string& text) {
        std::lock_guard lk(m_);
        return output_.find(text) != std::string::npos;
    }

    std::optional<PixelBuffer> screenshot() { return x_.screenshot(window_); }

    // The window shows the picture (within a small difference) within a few seconds.
    void expectShows(const PixelBuffer& expected, const std::string& name) {
        std::optional<PixelBuffer> shot;
        double diff = 1;
        waitFor([&] {
            shot = screenshot();
            diff = shot ? differentFraction(*shot, expected) : 1;
            return diff < 0.01;
        });
        ASSERT_TRUE(shot) << "no screenshot of window " << window_ << " on " << x_.display();
        plat::render::writePng(*shot, outputDir() + "/window-" + name + ".png");
        plat::render::writePng(expected, outputDir() + "/window-" + name + "-expected.png");
        EXPECT_LT(diff, 0.01) << name << ": " << diff * 100 << "% of the pixels differ; "
                              << tuka::test::saveComparison("window-" + name, *shot, "shown", expected, "expected", 8);
    }

    void click(plat::Point p) {
        const auto x = std::to_string(static_cast<int>(p.x * 2)), y = std::to_string(static_cast<int>(p.y * 2));
        ASSERT_TRUE(x_.xdotool({"mousemove", "--window", window_, x, y, "click", "1"}));
    }

    static plat::Point centreOf(const plat::View& v) {
        plat::Point p = v.convertPointTo(v.bounds().center(), nullptr);
        if (auto w = v.window()) p = p + w->frame().origin;
        return p;
    }

    static void tapHere(plat::Point p) {
        for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
        plat::TouchDispatcher::shared().begin(p);
        plat::TouchDispatcher::shared().end(p);
        plat::RunLoop::main().runUntilIdle();
    }

    tuka::test::XvfbSession x_;
    pid_t demo_ = -1;
    int demoOut_ = -1;
    std::thread reader_;
    std::mutex m_;
    std::string output_;
    std::string window_;
};

TEST_F(DesktopWindowXvfb, ClicksAndTypingReachTheScreenTheRendererDraws) {
    auto scene = window_demo::build();
    plat::Application::shared().launch(std::make_shared<plat::ApplicationDelegate>());
    plat::RunLoop::main().runUntilIdle();
    for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
    expectShows(plat::render::renderScreen(2), "start");

    // The bar's menu button opens the side menu, in the window as in the picture made here.
    std::shared_ptr<plat::View> menuButton;
    std::vector<std::shared_ptr<plat::View>> stack{scene.window};
    while (!stack.empty()) {
        auto v = stack.back();
        stack.pop_back();
        if (v->displayedText() == "菜单") menuButton = v;
        for (auto& s : v->subviews()) stack.push_back(s);
    }
    ASSERT_TRUE(menuButton);
    const plat::Point menuAt = centreOf(*menuButton);
    tapHere(menuAt);
    ASSERT_FALSE(scene.menu->isHidden());
    click(menuAt);
    expectShows(plat::render::renderScreen(2), "menu");

    // Closed again; then typed text reaches the focused field.
    tapHere(menuAt);
    click(menuAt);
    const plat::Point fieldAt = centreOf(*scene.field);
    click(fieldAt);
    ASSERT_TRUE(x_.xdotool({"type", "--delay", "30", "Taxi 42"}));
    EXPECT_TRUE(waitFor([&] { return printed("text: Taxi 42\n"); }, kProgramAnswers)) << "typed text did not reach the field";

    tapHere(fieldAt);
    scene.field->insertText("Taxi 42");
    plat::RunLoop::main().runUntilIdle();
    expectShows(plat::render::renderScreen(2), "typed");
}

}  // namespace

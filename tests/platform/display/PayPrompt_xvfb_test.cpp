// The chat app's pay screen in a real window under Xvfb: the window demo asks to pay (--pay),
// the screen shows over its scene as the renderer draws it here, and a click on "立即支付"
// (xdotool) brings the success code back to the client through its opened URL. The picture is
// also written to docs/example-pay-dialog.png (with TUKA_DOCS_DIR set) for a person to look at.
// Skipped where Xvfb, xdotool or xwd are missing (scripts/install-deps installs them).
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "DemoScene.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/ChatApp.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/OutsidePrompt.h"
#include "support/PixelComparison.h"
#include "support/PlatformTest.h"
#include "support/XvfbSession.h"

namespace {

using tuka::test::waitFor;

// What another program prints comes when a loaded machine lets it run: the wait guards against
// a hang, not speed.
constexpr double kProgramAnswers = 120;

class PayPromptXvfb : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (auto missing = tuka::test::missingWindowTool(); !missing.empty())
            GTEST_SKIP() << missing << " is not installed (scripts/install-deps installs it)";
        plat::Clock::useReal();
        plat::Application::shared().reset();
        plat::ChatApp::shared().reset();
        plat::OutsidePrompt::dismissAll();
        ASSERT_TRUE(x_.start()) << "Xvfb did not start";
        demo_ = tuka::test::startProgram({TUKA_WINDOW_DEMO, "--pay", "--no-timers"}, x_.environment(), &out_);
        ASSERT_GT(demo_, 0);
        reader_ = std::thread([this] {
            char buf[512];
            for (ssize_t k; (k = read(out_, buf, sizeof buf)) > 0;) {
                std::lock_guard lk(m_);
                output_.append(buf, static_cast<std::size_t>(k));
            }
        });
        ASSERT_TRUE(waitFor([&] { return printed("pay shown\n"); }, kProgramAnswers)) << "the demo did not ask to pay";
        window_ = x_.findWindow("Tuka window demo");
        ASSERT_FALSE(window_.empty());
    }
    void TearDown() override {
        tuka::test::stopProgram(demo_);
        if (reader_.joinable()) reader_.join();
        if (out_ >= 0) close(out_);
        x_.stop();
        plat::OutsidePrompt::dismissAll();
        plat::ChatApp::shared().reset();
        plat::Application::shared().reset();
        PlatformTest::TearDown();
    }
    bool printed(const std::string& text) {
        std::lock_guard lk(m_);
        return output_.find(text) != std::string::npos;
    }

    tuka::test::XvfbSession x_;
    pid_t demo_ = -1;
    int out_ = -1;
    std::thread reader_;
    std::mutex m_;
    std::string output_;
    std::string window_;
};

TEST_F(PayPromptXvfb, AClickOnPayBringsTheSuccessCodeBack) {
    // The same scene and request here, headless: the picture the window should show.
    auto scene = window_demo::build();
    plat::Application::shared().launch(std::make_shared<plat::ApplicationDelegate>());
    plat::ChatApp::shared().registerApp(window_demo::kPayAppId);
    ASSERT_TRUE(plat::ChatApp::shared().sendPay(window_demo::payRequest()));
    auto prompt = plat::OutsidePrompt::frontmost();
    ASSERT_NE(prompt, nullptr);
    plat::RunLoop::main().runUntilIdle();
    for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
    const plat::PixelBuffer expected = plat::render::renderScreen(2);
    if (const char* docs = std::getenv("TUKA_DOCS_DIR"); docs && *docs) {
        // The docs' picture shows the fixed clock of the other pictures in its status bar.
        plat::Clock::useVirtual();
        const plat::PixelBuffer fixed = plat::render::renderScreen(2);
        plat::Clock::useReal();
        plat::file::makeDirectories(docs);
        EXPECT_TRUE(plat::render::writePng(fixed, std::string(docs) + "/example-pay-dialog.png"));
    }

    std::optional<plat::PixelBuffer> shot;
    double diff = 1;
    waitFor([&] {
        shot = x_.screenshot(window_);
        diff = shot ? tuka::test::differentFraction(*shot, expected) : 1;
        return diff < 0.01;
    });
    ASSERT_TRUE(shot);
    plat::render::writePng(*shot, tuka::test::outputDir() + "/window-pay.png");
    EXPECT_LT(diff, 0.01) << diff * 100 << "% of the pixels differ; "
                          << tuka::test::saveComparison("window-pay", *shot, "shown", expected, "expected", 8);

    const plat::Rect pay = plat::render::promptButtonFrames(*prompt).at(0);
    ASSERT_EQ(prompt->choices().at(0).answer, "pay");
    const auto x = std::to_string(static_cast<int>(pay.center().x * 2));
    const auto y = std::to_string(static_cast<int>(pay.center().y * 2));
    ASSERT_TRUE(x_.xdotool({"mousemove", "--window", window_, x, y, "click", "1"}));
    EXPECT_TRUE(waitFor([&] { return printed("pay response: 0\n"); }, kProgramAnswers)) << "the client heard no success code";
    EXPECT_FALSE(printed("pay response: -"));
}

TEST_F(PayPromptXvfb, AClickOnCancelBringsTheCancelCodeBack) {
    auto scene = window_demo::build();
    plat::Application::shared().launch(std::make_shared<plat::ApplicationDelegate>());
    plat::ChatApp::shared().registerApp(window_demo::kPayAppId);
    ASSERT_TRUE(plat::ChatApp::shared().sendPay(window_demo::payRequest()));
    auto prompt = plat::OutsidePrompt::frontmost();
    ASSERT_NE(prompt, nullptr);
    ASSERT_EQ(prompt->choices().at(1).answer, "cancel");
    plat::RunLoop::main().runUntilIdle();
    for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
    const plat::PixelBuffer expected = plat::render::renderScreen(2);
    // The window has drawn the prompt before it is clicked.
    ASSERT_TRUE(waitFor([&] {
        auto shot = x_.screenshot(window_);
        return shot && tuka::test::differentFraction(*shot, expected) < 0.01;
    }));
    const plat::Rect cancel = plat::render::promptButtonFrames(*prompt).at(1);
    const auto x = std::to_string(static_cast<int>(cancel.center().x * 2));
    const auto y = std::to_string(static_cast<int>(cancel.center().y * 2));
    ASSERT_TRUE(x_.xdotool({"mousemove", "--window", window_, x, y, "click", "1"}));
    EXPECT_TRUE(waitFor([&] { return printed("pay response: -2\n"); }, kProgramAnswers)) << "the client heard no cancel code";
    EXPECT_FALSE(printed("pay response: 0"));
}

}  // namespace

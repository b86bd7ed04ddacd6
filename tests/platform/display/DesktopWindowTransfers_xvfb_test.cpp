// HTTP transfers move on while only the window runs the loop under Xvfb: its wait watches the
// window system's connection with the transfers' sockets.
// Skipped where Xvfb is missing (scripts/install-deps installs it).
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/display/DesktopWindow.h"
#include "platform/foundation/Clock.h"
#include "platform/net/HttpRequest.h"
#include "support/PlatformTest.h"
#include "support/XvfbSession.h"

namespace {

using plat::DesktopWindow;

class DesktopWindowTransfers : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        plat::Clock::useReal();
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void TearDown() override {
        window_.reset();
        server_.stop();
        if (thread_.joinable()) thread_.join();
        x_.stop();
        PlatformTest::TearDown();
    }

    // A GET started here is answered while the window's turns alone run the loop.
    void expectAnswerWhileTheWindowRuns() {
        ASSERT_TRUE(window_);
        std::optional<std::string> body;
        auto request = plat::HttpRequest::create("http://127.0.0.1:" + std::to_string(port_) + "/hello");
        request->setCompletionBlock([&](const plat::HttpRequestPtr& r) { body = r->responseString(); });
        request->setFailedBlock([&](const plat::HttpRequestPtr& r) { body = "failed: " + r->error().message; });
        request->startAsynchronous();
        for (int turn = 0; turn < 400 && !body; ++turn) window_->step(0.05);
        EXPECT_EQ(body, std::optional<std::string>("hello"));
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    tuka::test::XvfbSession x_;
    std::shared_ptr<DesktopWindow> window_;
};

TEST_F(DesktopWindowTransfers, MoveOnInTheWaitOnTheWindowSystemsConnection) {
    if (!tuka::test::xvfb_detail::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(x_.start()) << "Xvfb did not start";
    x_.useInThisProcess();
    window_ = DesktopWindow::create(plat::DesktopOptions{});
    expectAnswerWhileTheWindowRuns();
}

// SIGTERM (or Ctrl+C in a terminal) ends the run as the window's close button does, so the
// client terminates as usual instead of dying mid-write.
TEST_F(DesktopWindowTransfers, AnEndingSignalClosesTheWindow) {
    if (!tuka::test::xvfb_detail::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(x_.start()) << "Xvfb did not start";
    x_.useInThisProcess();
    window_ = DesktopWindow::create(plat::DesktopOptions{});
    ASSERT_TRUE(window_);
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    ASSERT_NE(current.sa_handler, SIG_DFL) << "raising it would end the test";
    EXPECT_TRUE(window_->step(0));
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_FALSE(window_->step(1));
}

}  // namespace

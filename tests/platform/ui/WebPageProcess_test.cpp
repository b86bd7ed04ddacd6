// Hostile pages loaded through a real web view: each load ends within the page process's
// watchdog with its reason, the main loop never waits long for a page, the client's memory
// stays flat, and an ordinary page loads right after. The page process itself is shut in.
// The watchdog runs on the real clock (the page process is a real process): these tests run
// the main loop in short real turns, bounded by a few seconds each.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sanitizers.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/ui/PageProcess.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/HostilePictures.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::inkIn;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

double realSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::size_t clientResident() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return n == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

std::string copies(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

class LoadsSeen : public WebViewDelegate {
public:
    int finished = 0;
    std::vector<std::string> failures;
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void webViewDidFailLoad(WebView&, const std::string& e) override { failures.push_back(e); }
};

constexpr double kLoadSeconds = 2;
constexpr double kDrawSeconds = 2;
constexpr double kMostMainWait = 0.05;

}  // namespace

class WebPageProcessTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        web_ = "http://127.0.0.1:" + std::to_string(server.port()) + "/web/";
        PageProcess::Limits limits;
        limits.loadSeconds = kLoadSeconds;
        limits.drawSeconds = kDrawSeconds;
        // What this machine adds to a wait (other work, sanitizers) stays within the 50 ms.
        limits.frameBudget = 0.01;
        limits.memoryBytes = std::size_t(256) << 20;
        pages()->setLimits(limits);
        pages()->setTestRequests(true);
        window = Window::create();
        window->makeKeyAndVisible();
        web = WebView::create({0, 20, 320, 548});
        web->setDelegate(seen);
        window->addSubview(web);
    }
    void TearDown() override {
        server.stop();
        UiTest::TearDown();
    }
    static std::shared_ptr<PageProcess> pages() { return PageProcess::shared(); }

    // Runs the main loop in real turns, drawing the screen each turn, until done() or the time
    // passes; notes the longest turn and the longest wait for a drawing.
    void turnUntil(const std::function<bool()>& done, double seconds) {
        const double end = realSeconds() + seconds;
        while (!done() && realSeconds() < end) {
            const double began = realSeconds();
            RunLoop::main().runUntilIdle();
            UiDriver::layout();
            longestTurn = std::max(longestTurn, realSeconds() - began);
            render::renderScreen(2);
            longestDraw = std::max(longestDraw, pages()->takeLongestWait());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // "" when the load finished, else its reason; the seconds it took.
    std::string load(const std::function<void()>& start, double* seconds = nullptr) {
        seen->finished = 0;
        seen->failures.clear();
        const double began = realSeconds();
        start();
        turnUntil([&] { return seen->finished > 0 || !seen->failures.empty(); }, 30);
        if (seconds) *seconds = realSeconds() - began;
        if (seen->finished) return "";
        return seen->failures.empty() ? "still loading" : seen->failures[0];
    }
    void expectOrdinaryPageLoads(const std::string& after) {
        double seconds = 0;
        std::string outcome = load([&] { web->loadHTMLString("<p>普通的页面</p>", web_); }, &seconds);
        EXPECT_EQ(outcome, "") << "after " << after;
        EXPECT_NE(web->pageText().find("普通的页面"), std::string::npos) << "after " << after;
        // A fresh process's start (its fonts) comes on top of the page's own time.
        EXPECT_LT(seconds, kLoadSeconds + 3) << "after " << after;
        turnUntil([] { return false; }, 0.1);  // drawn
    }

    tuka::dev::DevServer server;
    std::string web_;
    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web;
    std::shared_ptr<LoadsSeen> seen = std::make_shared<LoadsSeen>();
    double longestTurn = 0, longestDraw = 0;
};

TEST_F(WebPageProcessTest, HostilePagesEndWithinTheWatchdogAndTheNextPageLoads) {
    expectOrdinaryPageLoads("the start");
    const std::size_t before = clientResident();

    std::string nestedDivs = copies("<div>", 390) + "<span>x</span>";
    struct Case {
        const char* what;
        std::string html;        // loaded as a string; empty: arm instead
        std::string arm;         // a test trap for the next load
        std::vector<std::string> outcomes;  // any of these ("" = the page shows)
        std::size_t memory = 0;  // the process's bound for this case (else the fixture's)
    };
    const std::vector<Case> cases = {
        {"a cell spanning every column", "<table><tr><td colspan=\"2147483647\">x</td></tr></table>", {}, {""}},
        {"rows of cells spanning a million columns",
         "<table>" + copies("<tr><td colspan=\"1000000\">x</td></tr>", 20) + "</table>", {}, {""}},
        {"a descendant selector failing at its left end",
         "<style>section div div div span { color: red }</style>" + nestedDivs, {},
         {"", PageProcess::kTooLongToLoad, PageProcess::kTooMuchCpu}},
        {"nested :not()",
         "<style>a" + copies(":not(", 10000) + "b" + copies(")", 10000) + " { color: red }</style><p>x</p>", {},
         {"", PageProcess::kTooLongToLoad, PageProcess::kTooMuchMemory}},
        {"a large box tiled with a small picture",
         "<div style=\"width:4000px;height:4000px;background:url(share.png)\">x</div>", {}, {""}},
        {"list markers counted from two billion",
         "<ol start=\"2000000000\" style=\"list-style-type:upper-roman\">" + copies("<li>项</li>", 20) + "</ol>", {},
         {""}},
        {"a word of two mebibytes", copies("a", (2u << 20) - 64), {}, {"", PageProcess::kTooLongToLoad}},
        {"a break opportunity every two bytes", copies("a-", (1u << 20) - 32), {}, {"words", PageProcess::kTooLongToLoad}},
        {"ideographs outside the first plane", copies("\xf0\xa0\x80\x80", (1u << 19) - 16), {},
         {"words", PageProcess::kTooLongToLoad}},
        {"a page process that aborts", "", "load:abort", {"signal 6"}},
        {"a page process that loops forever", "", "load:spin", {PageProcess::kTooLongToLoad}},
        // A bound the trap reaches well within the load's time, however slowly pages come.
        {"a page process past its memory bound", "", "load:allocate", {PageProcess::kTooMuchMemory}, 48u << 20},
    };
    for (const Case& c : cases) {
        if (kSanitized && c.memory) continue;
        longestTurn = longestDraw = 0;
        PageProcess::Limits limits = pages()->limits();
        const std::size_t usual = limits.memoryBytes;
        if (c.memory) limits.memoryBytes = c.memory;
        pages()->setLimits(limits);
        if (!c.arm.empty()) {
            EXPECT_EQ(pages()->test(pagewire::TestRequest::Arm, c.arm), "armed") << c.what;
        }
        double seconds = 0;
        std::string outcome = load([&] { web->loadHTMLString(c.html.empty() ? "<p>陷阱</p>" : c.html, web_); }, &seconds);
        bool expected = false;
        for (const std::string& o : c.outcomes)
            expected = expected || (o.empty() ? outcome.empty() : outcome.find(o) != std::string::npos);
        // Under the sanitizers a heavy page may reach the memory bound first: also a reason.
        if (kSanitized) expected = expected || outcome.find(PageProcess::kTooMuchMemory) != std::string::npos;
        EXPECT_TRUE(expected) << c.what << ": " << outcome;
        EXPECT_LT(seconds, kLoadSeconds + 3) << c.what;  // a fresh process's start comes on top
        // Shown pages are drawn (or given up) within the draw watchdog.
        if (outcome.empty()) {
            for (Point offset : {Point{0, 0}, Point{0, 3000}, Point{3000, 3000}}) {
                Point most = web->scrollView()->maxContentOffset();
                web->scrollView()->setContentOffset({std::min(offset.x, std::max(0.0f, most.x)),
                                                     std::min(offset.y, std::max(0.0f, most.y))});
                turnUntil([] { return false; }, 0.2);
            }
            turnUntil([&] { return !web->failure().empty(); }, 0.5);
        }
        limits.memoryBytes = usual;
        pages()->setLimits(limits);
        EXPECT_LT(longestTurn, kMostMainWait) << c.what;
        EXPECT_LT(longestDraw, kMostMainWait) << c.what;
        expectOrdinaryPageLoads(c.what);
    }
    if (!kSanitized) {
        EXPECT_LT(clientResident(), before + (std::size_t(20) << 20));
    }
}

// A page's pictures are decoded in the page process within the decoder's bounds: one that would
// cost seconds is refused there with one line naming why, and the page shows the rest; one that
// ends the process or overruns its time ends only that page, and the next page loads.
TEST_F(WebPageProcessTest, APagesPicturesAreDecodedInThePageProcessWithinTheirBounds) {
    const auto text = [](const Data& d) { return std::string(d.begin(), d.end()); };
    server.setRawBody("bomb.jpg", text(tuka::test::scanBombJpeg()));
    server.setRawBody("flood.png", text(tuka::test::chunkFloodPng()));
    server.setRawBody("inflate.png", text(tuka::test::inflateBombPng(2048, 2048, 1024)));
    struct Case {
        const char* what;
        std::string picture;  // beside an ordinary one
        std::string arm;      // a test trap for the next picture
        std::string refused;  // the reason in the log line; else
        std::string lost;     // why the page ended
    };
    const std::vector<Case> cases = {
        {"a progressive JPEG repeating one scan", "bomb.jpg", {}, "more than 100 scans", {}},
        {"a PNG flooded with chunks", "flood.png", {}, "more than 4096 chunks", {}},
        {"a PNG whose data inflates to a gigabyte", "inflate.png", {}, "inflates past", {}},
        {"a picture that ends the page process", {}, "picture:abort", {}, "signal 6"},
        {"a picture that never decodes", {}, "picture:spin", {}, PageProcess::kTooLongForPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        longestTurn = longestDraw = 0;
        if (!c.arm.empty()) {
            ASSERT_EQ(pages()->test(pagewire::TestRequest::Arm, c.arm), "armed");
        }
        std::string html = "<body style=\"margin:0\"><img src=\"share.png\" width=\"100\" height=\"100\">";
        if (!c.picture.empty()) html += "<img src=\"" + c.picture + "\" width=\"50\">";
        html += "<p>有图的页面</p></body>";
        testing::internal::CaptureStderr();
        const std::string outcome = load([&] { web->loadHTMLString(html, web_); });
        turnUntil([&] { return HttpClient::downloads().operationCount() == 0 && pages()->idle(); }, kLoadSeconds + 3);
        turnUntil([] { return false; }, 0.2);  // the answers reach the view; it is drawn
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(outcome, "");
        EXPECT_LT(longestTurn, kMostMainWait);
        EXPECT_LT(longestDraw, kMostMainWait);
        if (!c.lost.empty()) {
            EXPECT_NE(web->failure().find(c.lost), std::string::npos) << web->failure();
        } else {
            EXPECT_EQ(web->failure(), "");
            EXPECT_EQ(tuka::test::linesWith(log, "is not shown"), 1) << log;
            const auto at = log.find("the picture of " + web_ + c.picture + " is not shown: ");
            ASSERT_NE(at, std::string::npos) << log;
            EXPECT_NE(log.substr(at, log.find('\n', at) - at).find(c.refused), std::string::npos) << log;
            EXPECT_EQ(web->pageImageBytes(), 200u * 200 * 4);  // the ordinary one
            PixelBuffer px = render::renderScreen(2);
            EXPECT_GT(inkIn(px, {2, 22, 96, 96}), 20000);  // it is drawn
            EXPECT_NE(web->pageText().find("有图的页面"), std::string::npos);
        }
        expectOrdinaryPageLoads(c.what);
    }
}

// A page closed (or replaced) while the process still works on it ends that work: the next
// page does not wait behind it.
TEST_F(WebPageProcessTest, AReplacedPageStopsItsWorkAndTheNextLoadsAtOnce) {
    expectOrdinaryPageLoads("the start");
    const std::string slow = "<style>section div div div span { color: red }</style>" + copies("<div>", 390) + "x";
    for (int i = 0; i < 4; ++i) {
        web->loadHTMLString(slow, web_);
        turnUntil([] { return false; }, 0.1);
    }
    double began = realSeconds();
    expectOrdinaryPageLoads("four replaced pages");
    EXPECT_LT(realSeconds() - began, kLoadSeconds + 3);  // not behind four slow pages
    auto other = WebView::create({0, 20, 320, 548});
    window->addSubview(other);
    other->loadHTMLString(slow, web_);
    turnUntil([] { return false; }, 0.1);
    other->removeFromSuperview();
    other.reset();  // a closed view drops its page
    began = realSeconds();
    expectOrdinaryPageLoads("a closed view");
    EXPECT_LT(realSeconds() - began, kLoadSeconds + 3);
}

TEST_F(WebPageProcessTest, APageProcessKilledMidLoadOrMidDrawFailsThatPageOnly) {
    expectOrdinaryPageLoads("the start");
    // In the middle of a load.
    ASSERT_EQ(pages()->test(pagewire::TestRequest::Arm, "load:sleep:3000"), "armed");
    int pid = pages()->pid();
    ASSERT_GT(pid, 0);
    std::string outcome = load([&] {
        web->loadHTMLString("<p>加载中被结束</p>", web_);
        turnUntil([] { return false; }, 0.2);
        kill(pid, SIGKILL);
    });
    EXPECT_NE(outcome.find("signal 9"), std::string::npos) << outcome;
    expectOrdinaryPageLoads("a kill during a load");

    // In the middle of a draw: the page shown cannot be drawn any more and says why.
    ASSERT_EQ(load([&] { web->loadHTMLString(copies("<p>很长的页面</p>", 300), web_); }), "");
    ASSERT_EQ(pages()->test(pagewire::TestRequest::Arm, "draw:sleep:3000"), "armed");
    web->scrollView()->setContentOffset({0, 2000});
    UiDriver::layout();
    render::renderScreen(2);  // the drawing is late: it waits in the process
    pid = pages()->pid();
    kill(pid, SIGKILL);
    turnUntil([&] { return !web->failure().empty(); }, 3);
    EXPECT_NE(web->failure().find("signal 9"), std::string::npos) << web->failure();
    EXPECT_TRUE(web->pageText().empty());
    expectOrdinaryPageLoads("a kill during a draw");
}

TEST_F(WebPageProcessTest, ThePageProcessCannotOpenAFileOrASocket) {
    EXPECT_EQ(pages()->pid(), 0);  // not started before a page needs it
    EXPECT_EQ(pages()->test(pagewire::TestRequest::OpenFile, "/etc/passwd").rfind("refused:", 0), 0u);
    EXPECT_EQ(pages()->test(pagewire::TestRequest::OpenFile, PageProcess::program()).rfind("refused:", 0), 0u);
    EXPECT_EQ(pages()->test(pagewire::TestRequest::OpenSocket).rfind("refused:", 0), 0u);
    EXPECT_EQ(pages()->processesStarted(), 1);
    expectOrdinaryPageLoads("the refusals");
}

// A page never waits behind pictures: pages have a transfer queue of their own, and a page
// that is replaced stops the downloads of its pictures.
TEST_F(WebPageProcessTest, APageDoesNotWaitBehindTheLastPagesPictures) {
    server.setDelay("slow.png", 3);
    std::string html = "<p>慢图</p>";
    for (int i = 0; i < 8; ++i) html += "<img src=\"slow.png?" + std::to_string(i) + "\" width=\"20\">";
    ASSERT_EQ(load([&] { web->loadHTMLString(html, web_); }), "");
    turnUntil([] { return false; }, 0.2);  // the pictures are on their way
    EXPECT_GT(HttpClient::downloads().operationCount(), 0u);
    double seconds = 0;
    EXPECT_EQ(load([&] { web->loadRequest({web_ + "activity/1001"}); }, &seconds), "");
    EXPECT_LT(seconds, 2.5);  // not the slow pictures' 3 s
    EXPECT_NE(web->pageText().find("打车抽奖"), std::string::npos);
    // Only the new page's banner may still be on its way; the slow pictures were let go.
    turnUntil([] { return HttpClient::downloads().operationCount() == 0; }, 1);
    EXPECT_EQ(HttpClient::downloads().operationCount(), 0u);
    EXPECT_LE(server.requests("slow.png").size(), 4u);  // the queued ones never left
}

// Header fields past their bound are refused for what they are, not as a large page.
TEST_F(WebPageProcessTest, ReplyHeadersPastTheirBoundHaveTheirOwnReason) {
    server.setLargeHeaders("activity/1001", 300 * 1024);
    std::string outcome = load([&] { web->loadRequest({web_ + "activity/1001"}); });
    EXPECT_NE(outcome.find("headers are larger than 262144 bytes"), std::string::npos) << outcome;
    EXPECT_EQ(outcome.find("page is larger"), std::string::npos) << outcome;
    server.clearScript("activity/1001");
    expectOrdinaryPageLoads("refused headers");
}

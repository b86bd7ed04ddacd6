// Hostile pages loaded through a real web view: each load ends within the page process's
// watchdog with its reason, the main loop never waits long for a page, the client's memory
// stays flat, and an ordinary page loads right after. The page process itself is shut in.
// The watchdog runs on the real clock (the page process is a real process): these tests run
// the main loop in short real turns, bounded by a few seconds each.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DevServer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sanitizers.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/ui/CheckedProgram.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/PageProcess.h"
#include "platform/ui/PageServer.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/HostilePictures.h"
#include "support/PixelComparison.h"
#include "support/UiDriver.h"
#include "support/XvfbSession.h"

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

// A noise picture of side x side pixels (about 3 bytes each as a file), as served.
std::string noisePicture(int side) {
    std::mt19937 noise(side);
    const Data jpeg = tuka::test::jpegOfRows(side, side, 3, [&](int, unsigned char* row) {
        for (int x = 0; x < side * 3; ++x) row[x] = static_cast<unsigned char>(noise());
    }, false, 100);
    return std::string(jpeg.begin(), jpeg.end());
}

// Whether the process has shut itself in, which it does once its start (its fonts loaded, its
// libraries warmed up) is behind it.
bool shutIn(int pid) {
    if (pid <= 0) return false;
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return false;
    char line[256];
    int mode = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Seccomp: %d", &mode) == 1) break;
    std::fclose(f);
    return mode == 2;
}

// Whether the process has ended (what it held closed), reaped or not.
bool processEnded(int pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return true;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* at = read ? std::strrchr(line, ')') : nullptr;
    return !at || at[1] == '\0' || at[2] == 'Z' || at[2] == 'X';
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
// The bound for heavy pages and pictures that end by themselves: a loaded machine may make them
// take many times their quiet time, so only a runaway reaches it. The watchdog itself is held to
// kLoadSeconds by a page and a picture that never end.
constexpr double kRunawaySeconds = 20;
// A main loop that waited on a page's work would wait for seconds (the page's own limits); this
// bound sits far below that; a turn is measured without its waits for a processor.
constexpr double kMostMainWait = 0.5;
// The seconds this thread has waited for a processor (the kernel's run-queue delay; 0 where the
// kernel does not count it): a turn is measured without what a loaded machine's scheduling adds.
double waitedForACore() {
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return 0;
    unsigned long long ran = 0, waited = 0;
    const bool read = std::fscanf(f, "%llu %llu", &ran, &waited) == 2;
    std::fclose(f);
    return read ? double(waited) / 1e9 : 0;
}

// What a loaded machine adds to a load outside its watchdog (the fetch, reading the text, handing
// it over); a load nothing bounds would run past load()'s own minute.
constexpr double kSlackSeconds = 10;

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
        // Under the sanitizers freed memory waits in a quarantine (256 MB) that counts as resident:
        // pages loaded again and again would reach the bound with nothing of theirs held.
        limits.memoryBytes = std::size_t(kSanitized ? 1024 : 256) << 20;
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
        WebView::setStallSeconds(WebView::kStallSeconds);
        UiTest::TearDown();
    }
    static std::shared_ptr<PageProcess> pages() { return PageProcess::shared(); }
    void picturesAfterTheThirdIdleDeath(bool noticed);
    void floodBeside(int floods, int pictures, const std::string& mine);
    void loadedAgainShowEveryPicture(int views, bool twoSites);

    // Runs the main loop in real turns, drawing the screen each turn, until done() or the time
    // passes; notes the longest turn and the longest wait for a drawing.
    void turnUntil(const std::function<bool()>& done, double seconds) {
        const double end = realSeconds() + seconds;
        while (!done() && realSeconds() < end) {
            const double began = realSeconds(), delayed = waitedForACore();
            RunLoop::main().runUntilIdle();
            UiDriver::layout();
            longestTurn = std::max(longestTurn, realSeconds() - began - (waitedForACore() - delayed));
            render::renderScreen(2);
            longestDraw = std::max(longestDraw, pages()->takeLongestWait());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // "" when the load finished, else its reason; the seconds it took, less a fresh process's
    // start (its fonts, which a loaded machine or a font cache being rebuilt may make slow): the
    // seconds from the later of the load's start and the process's being shut in.
    std::string load(const std::function<void()>& start, double* seconds = nullptr) {
        seen->finished = 0;
        seen->failures.clear();
        const double began = realSeconds();
        double from = began;
        int started = shutIn(pages()->pid()) ? pages()->pid() : 0;
        start();
        turnUntil(
            [&] {
                if (const int pid = pages()->pid(); pid != started && shutIn(pid)) {
                    started = pid;
                    from = realSeconds();
                }
                return seen->finished > 0 || !seen->failures.empty();
            },
            60);
        if (seconds) *seconds = realSeconds() - from;
        if (seen->finished) return "";
        return seen->failures.empty() ? "still loading" : seen->failures[0];
    }
    // Within a load's time, a fresh process's start aside.
    void expectOrdinaryPageLoads(const std::string& after) {
        double seconds = 0;
        std::string outcome = load([&] { web->loadHTMLString("<p>普通的页面</p>", web_); }, &seconds);
        EXPECT_EQ(outcome, "") << "after " << after;
        EXPECT_NE(web->pageText().find("普通的页面"), std::string::npos) << "after " << after;
        EXPECT_LT(seconds, kLoadSeconds + kSlackSeconds) << "after " << after;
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
        double seconds = kRunawaySeconds;  // the load's bound for this case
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
        {"a page process that loops forever", "", "load:spin", {PageProcess::kTooLongToLoad}, 0, kLoadSeconds},
        // Its own fault, at once: not a stop from outside, waited for and asked again.
        {"a page process that stops itself", "", "load:stop", {PageProcess::kStopsItself}, 0, kLoadSeconds},
        // A bound the trap reaches well within the load's time, however slowly pages come.
        {"a page process past its memory bound", "", "load:allocate", {PageProcess::kTooMuchMemory}, 48u << 20},
    };
    for (const Case& c : cases) {
        if (kSanitized && c.memory) continue;
        longestTurn = longestDraw = 0;
        PageProcess::Limits limits = pages()->limits();
        const PageProcess::Limits usual = limits;
        if (c.memory) limits.memoryBytes = c.memory;
        limits.loadSeconds = c.seconds;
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
        EXPECT_LT(seconds, c.seconds + kSlackSeconds) << c.what;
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
        pages()->setLimits(usual);
        EXPECT_LT(longestTurn, kMostMainWait) << c.what;
        EXPECT_LT(longestDraw, kMostMainWait) << c.what;
        expectOrdinaryPageLoads(c.what);
    }
    if (!kSanitized) {
        EXPECT_LT(clientResident(), before + (std::size_t(20) << 20));
    }
}

// Pages asking for sizes far past the screen load and draw: the page process hands over what
// the client accepts (sizes and frames cut to their bound), and an address too long to hand
// over is left out with its reason.
TEST_F(WebPageProcessTest, PagesOfHugeSizesLoadAndDraw) {
    const std::string big = "1000000000px";
    const std::vector<std::string> styles = {
        "margin:" + big, "margin:-" + big, "margin-top:" + big, "margin-left:-" + big, "padding:" + big,
        "width:" + big, "height:" + big, "min-width:" + big, "min-height:" + big, "max-width:" + big + ";width:100%",
        "border:" + big + " solid red", "text-indent:" + big, "text-indent:-" + big, "line-height:" + big,
        "font-size:" + big, "word-spacing:" + big, "width:2147483647px", "height:99999999999px",
        "position:absolute;left:" + big, "position:absolute;top:" + big, "position:absolute;left:-" + big + ";top:-" + big,
        "position:relative;left:" + big, "position:relative;top:" + big, "position:fixed;left:" + big,
        "float:left;width:" + big, "float:right;width:" + big, "display:inline-block;width:" + big,
        "height:" + big + ";overflow:hidden", "background-position:" + big + " " + big, "width:" + big + ";height:" + big,
    };
    std::vector<std::pair<std::string, std::string>> pages;  // what, page
    for (const std::string& style : styles)
        pages.push_back({style, "<div style=\"" + style + "\">大<a href=\"a\">链接</a></div>"});
    pages.push_back({"nested percentage widths",
                     "<div style=\"width:" + big + "\"><div style=\"width:1000%\"><div style=\"width:1000%\">x</div></div></div>"});
    pages.push_back({"a table of 1e9 px", "<table style=\"width:" + big + "\"><tr><td>x</td></tr></table>"});
    pages.push_back({"a cell of 1e9 px", "<table><tr><td style=\"width:" + big + ";height:" + big + "\">x</td></tr></table>"});
    pages.push_back({"a cell's padding", "<table><tr><td style=\"padding:" + big + "\">x</td></tr></table>"});
    pages.push_back({"a table's spacing", "<table style=\"border-spacing:" + big + "\"><tr><td>x</td><td>y</td></tr></table>"});
    pages.push_back({"a picture of 1e9 px", "<img src=\"share.png\" width=\"1000000000\" height=\"1000000000\">x"});
    pages.push_back({"a list's indent", "<ul style=\"margin-left:" + big + "\"><li>x</li></ul>"});
    pages.push_back({"a far link", "<a href=\"a\" style=\"position:absolute;left:" + big + ";top:" + big + "\">链接</a>"});
    for (const auto& entry : pages) {
        const std::string& what = entry.first;
        const std::string& html = entry.second;
        SCOPED_TRACE(what);
        longestTurn = longestDraw = 0;
        ASSERT_EQ(load([&] { web->loadHTMLString(html, web_); }), "");
        const Size size = web->scrollView()->contentSize();
        EXPECT_LE(size.width, pagewire::kMaxCoordinate);
        EXPECT_LE(size.height, pagewire::kMaxCoordinate);
        for (Point offset : {Point{0, 0}, Point{1e9f, 1e9f}}) {
            Point most = web->scrollView()->maxContentOffset();
            web->scrollView()->setContentOffset({std::min(offset.x, std::max(0.0f, most.x)), std::min(offset.y, std::max(0.0f, most.y))});
            turnUntil([] { return false; }, 0.1);
        }
        EXPECT_EQ(web->failure(), "");
        EXPECT_LT(longestTurn, kMostMainWait);
        EXPECT_LT(longestDraw, kMostMainWait);
    }

    // A picture's address and a link's too long to hand over: the page shows without them.
    const std::string longAddress = "data:image/png;base64," + copies("A", 66000);
    testing::internal::CaptureStderr();
    const std::string outcome = load([&] {
        web->loadHTMLString("<p>长地址</p><img src=\"" + longAddress + "\"><a href=\"" + longAddress + "\">远</a><a href=\"b\">近</a>",
                            web_);
    });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(outcome, "");
    EXPECT_NE(web->pageText().find("长地址"), std::string::npos);
    ASSERT_EQ(web->links().size(), 1u);
    EXPECT_EQ(web->links()[0].href, web_ + "b");
    EXPECT_NE(log.find("part of the page is not shown: the address of a"), std::string::npos) << log;
    EXPECT_NE(log.find("is longer than 65536 bytes"), std::string::npos) << log;
}

// A page's pictures are decoded in the page process within the decoder's bounds: one that would
// cost seconds is refused there with one line naming why, and the page shows the rest; one that
// ends the process or overruns its time ends only that page, and the next page loads.
TEST_F(WebPageProcessTest, APagesPicturesAreDecodedInThePageProcessWithinTheirBounds) {
    const auto text = [](const Data& d) { return std::string(d.begin(), d.end()); };
    server.setRawBody("bomb.jpg", text(tuka::test::scanBombJpeg()));
    server.setRawBody("inflate.png", text(tuka::test::inflateBombPng(2048, 2048, 1024)));
    struct Case {
        const char* what;
        std::string picture;  // beside an ordinary one
        std::string arm;      // a test trap for the next picture
        std::string refused;  // the reason in the log line; else
        std::string lost;     // why the page ended
        double seconds = kRunawaySeconds;  // the picture's bound for this case
    };
    const std::vector<Case> cases = {
        {"a progressive JPEG repeating one scan", "bomb.jpg", {}, "more than 100 scans", {}},
        {"a PNG whose data inflates to a gigabyte", "inflate.png", {}, "inflates past", {}},
        {"a picture that ends the page process", {}, "picture:abort", {}, "signal 6"},
        {"a picture that never decodes", {}, "picture:spin", {}, PageProcess::kTooLongForPicture, kLoadSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        longestTurn = longestDraw = 0;
        PageProcess::Limits limits = pages()->limits();
        const PageProcess::Limits usual = limits;
        limits.loadSeconds = c.seconds;
        pages()->setLimits(limits);
        if (!c.arm.empty()) {
            ASSERT_EQ(pages()->test(pagewire::TestRequest::Arm, c.arm), "armed");
        }
        std::string html = "<body style=\"margin:0\"><img src=\"share.png\" width=\"100\" height=\"100\">";
        if (!c.picture.empty()) html += "<img src=\"" + c.picture + "\" width=\"50\">";
        html += "<p>有图的页面</p></body>";
        testing::internal::CaptureStderr();
        const std::string outcome = load([&] { web->loadHTMLString(html, web_); });
        turnUntil([&] { return HttpClient::pagePictures().operationCount() == 0 && pages()->idle(); }, c.seconds + kSlackSeconds);
        // The answers reach the view and it is drawn (a loaded machine may take a while to).
        turnUntil(
            [&] {
                if (!c.lost.empty()) return !web->failure().empty();
                return inkIn(render::renderScreen(2), {2, 22, 96, 96}) > 20000;
            },
            c.seconds);
        pages()->setLimits(usual);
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
    expectOrdinaryPageLoads("four replaced pages");  // within a load's time: not behind four slow pages
    auto other = WebView::create({0, 20, 320, 548});
    window->addSubview(other);
    other->loadHTMLString(slow, web_);
    turnUntil([] { return false; }, 0.1);
    other->removeFromSuperview();
    other.reset();  // a closed view drops its page
    expectOrdinaryPageLoads("a closed view");
}

// The page program takes the ask to stop a closed view's work inside its shut-in: the work ends
// at its next step and the process stays, with the page shown in the other view.
TEST_F(WebPageProcessTest, AClosedViewsWorkStopsAndTheProcessStays) {
    PageProcess::Limits limits = pages()->limits();
    limits.dropGrace = 30;  // only work that does not stop ends the process, on any machine
    limits.loadSeconds = 20;
    pages()->setLimits(limits);
    expectOrdinaryPageLoads("the start");
    const int pid = pages()->pid();
    const int started = pages()->processesStarted();
    ASSERT_EQ(pages()->test(pagewire::TestRequest::Arm, "load:sleep:60000"), "armed");  // past the load's time
    auto other = WebView::create({0, 20, 320, 548});
    window->addSubview(other);
    other->loadHTMLString("<p>关掉的页面</p>", web_);
    turnUntil([] { return false; }, 0.3);
    other->removeFromSuperview();
    other.reset();
    pages()->waitUntilIdle();
    EXPECT_EQ(pages()->pid(), pid);
    EXPECT_EQ(pages()->processesStarted(), started);
    EXPECT_NE(web->pageText().find("普通的页面"), std::string::npos);
    // A load still queued when its view closed is never sent, and leaves the sleep armed.
    ASSERT_EQ(pages()->test(pagewire::TestRequest::Arm, ""), "armed");
    expectOrdinaryPageLoads("a closed view's work stopped");
    EXPECT_EQ(pages()->pid(), pid);
}

// The drawings' memory (shared with the process) is given back once the process holds no page.
TEST_F(WebPageProcessTest, TheDrawingsMemoryIsGivenBackWithTheLastPage) {
    const auto sharedKb = [] {
        std::FILE* status = std::fopen("/proc/self/status", "r");
        char line[256];
        unsigned long kb = 0;
        while (status && std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "RssShmem: %lu kB", &kb) == 1) break;
        if (status) std::fclose(status);
        return kb;
    };
    expectOrdinaryPageLoads("the start");  // and drawn
    EXPECT_GE(sharedKb(), 128u);
    web->removeFromSuperview();
    web.reset();
    pages()->waitUntilIdle();
    EXPECT_LT(sharedKb(), 64u);
    EXPECT_GT(pages()->pid(), 0);  // the process itself stays for the next page
}

// A page process killed from outside in the middle of a load or a drawing costs no page: it is
// said as such, and the request is asked again in a fresh process (the page shown loaded
// again first). A process that dies of its page's own work fails that page alone (above).
TEST_F(WebPageProcessTest, APageProcessKilledFromOutsideCostsNoPage) {
    // The fresh process's load and drawing are not what is measured: a loaded machine may take
    // longer than the usual bounds for them.
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    pages()->setLimits(limits);
    expectOrdinaryPageLoads("the start");
    // In the middle of a load.
    ASSERT_EQ(pages()->test(pagewire::TestRequest::Arm, "load:sleep:3000"), "armed");
    int pid = pages()->pid();
    ASSERT_GT(pid, 0);
    int started = pages()->processesStarted();
    std::string outcome = load([&] {
        web->loadHTMLString("<p>加载中被结束</p>", web_);
        turnUntil([] { return false; }, 0.2);
        kill(pid, SIGKILL);
    });
    EXPECT_EQ(outcome, "");
    EXPECT_NE(web->pageText().find("加载中被结束"), std::string::npos);
    EXPECT_EQ(pages()->processesStarted(), started + 1);

    // In the middle of a draw: the page shown stays.
    ASSERT_EQ(load([&] { web->loadHTMLString(copies("<p>很长的页面</p>", 300), web_); }), "");
    ASSERT_EQ(pages()->test(pagewire::TestRequest::Arm, "draw:sleep:3000"), "armed");
    started = pages()->processesStarted();
    web->scrollView()->setContentOffset({0, 2000});
    UiDriver::layout();
    render::renderScreen(2);  // the drawing is late: it waits in the process
    // Killed before the request reached it, the process would have died idle, blaming no page.
    turnUntil([] { return false; }, 0.3);
    pid = pages()->pid();
    kill(pid, SIGKILL);
    turnUntil([&] { return pages()->processesStarted() > started && pages()->idle(); }, 5);
    turnUntil([] { return false; }, 0.2);
    EXPECT_EQ(pages()->processesStarted(), started + 1);
    EXPECT_EQ(web->failure(), "");
    EXPECT_NE(web->pageText().find("很长的页面"), std::string::npos);
    expectOrdinaryPageLoads("a kill during a draw");
}

// A page process that ends while nothing is asked of it blames no page: every page it held is
// loaded again when next asked, more often than a page ending its own process may be. Once
// processes keep ending so, the pages stay as drawn (neither a layout nor a drawing starts one)
// until a page is loaded again.
TEST_F(WebPageProcessTest, APageProcessThatEndsWhileIdleBlamesNoPage) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    pages()->setLimits(limits);
    ASSERT_EQ(load([&] { web->loadHTMLString(copies("<p>空闲时结束的页面</p>", 300), web_); }), "");
    turnUntil([] { return false; }, 0.2);  // drawn
    const auto endWhileIdle = [&](int signal) {
        pages()->waitUntilIdle();  // and no turn of the main loop asks for more before the kill
        const int pid = pages()->pid();
        ASSERT_GT(pid, 0);
        kill(pid, signal);
        turnUntil([&] { return pages()->pid() != pid && pages()->idle(); }, 10);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        endWhileIdle(round % 2 ? SIGKILL : SIGSEGV);
        if (round == 2) break;
        web->setFrame({0, 20, 310.0f - float(round), 548});  // asked again
        turnUntil([&] { return pages()->pid() > 0 && pages()->idle(); }, 30);
        turnUntil([] { return false; }, 0.1);
        EXPECT_EQ(web->failure(), "");
        EXPECT_NE(web->pageText().find("空闲时结束的页面"), std::string::npos);
    }
    turnUntil([] { return pages()->pid() == 0 && pages()->idle(); }, 5);
    const int started = pages()->processesStarted();
    web->setFrame({0, 20, 300, 548});
    web->scrollView()->setContentOffset({0, 2000});
    turnUntil([] { return false; }, 0.5);
    EXPECT_EQ(pages()->processesStarted(), started);
    EXPECT_EQ(web->failure(), "");
    EXPECT_NE(web->pageText().find("空闲时结束的页面"), std::string::npos);
    // Another page loaded: the page is loaded again as it is asked.
    auto other = WebView::create({0, 20, 320, 548});
    window->addSubview(other);
    other->loadHTMLString("<p>另一个页面</p>", web_);
    turnUntil([&] { return other->pageText().find("另一个页面") != std::string::npos; }, 30);
    web->setFrame({0, 20, 320, 548});
    turnUntil([&] { return pages()->idle() && web->pageText().find("空闲时结束的页面") != std::string::npos; }, 30);
    turnUntil([] { return false; }, 0.2);
    EXPECT_EQ(pages()->processesStarted(), started + 1);
    EXPECT_EQ(web->failure(), "");
    EXPECT_EQ(other->failure(), "");
    other->removeFromSuperview();
}

// A page process lives as long as its client, whatever threads of the client end: pauses
// between a view's requests longer than a queue worker's idle life (which ends the thread that
// started the process), and one of 30 s on the run loop's clock (past a page process's unneeded
// while), keep the same process; after each the page is laid out for its new width and its
// scrolled place drawn.
TEST_F(WebPageProcessTest, PausesLongerThanAWorkersIdleLifeKeepThePageProcess) {
    struct Lifetime {
        double was = OperationQueue::idleWorkerLifetime();
        ~Lifetime() { OperationQueue::setIdleWorkerLifetime(was); }
    } restored;
    OperationQueue::setIdleWorkerLifetime(0.05);
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    pages()->setLimits(limits);
    ASSERT_EQ(load([&] { web->loadHTMLString("<p>" + copies("停顿之后还在的页面", 200) + "</p>", web_); }), "");
    const int pid = pages()->pid(), started = pages()->processesStarted();
    for (int pause = 0; pause < 7; ++pause) {
        SCOPED_TRACE(pause);
        turnUntil([] { return pages()->idle() && pages()->workers() == 0; }, 10);
        ASSERT_EQ(pages()->workers(), 0u);
        if (pause == 6)
            for (int second = 0; second < 30; ++second) {
                Clock::advance(1);
                turnUntil([] { return false; }, 0.01);
            }
        const float height = web->scrollView()->contentSize().height;
        web->setFrame({0, 20, pause % 2 ? 320.0f : 200.0f, 548});
        turnUntil([&] { return pages()->idle() && web->scrollView()->contentSize().height != height; }, 20);
        EXPECT_NE(web->scrollView()->contentSize().height, height);
        // A place not drawn before, drawn now.
        const PixelBuffer before = render::renderScreen(2);
        web->scrollView()->setContentOffset({0, 150.0f + 37.0f * float(pause)});
        turnUntil([] { return false; }, 0.1);
        turnUntil([] { return pages()->idle(); }, 20);
        const PixelBuffer after = render::renderScreen(2);
        EXPECT_NE(before.argb, after.argb);
        EXPECT_GT(inkIn(after, {0, 20, 200, 548}), 1000);
        EXPECT_EQ(web->failure(), "");
        EXPECT_EQ(pages()->pid(), pid);
    }
    EXPECT_EQ(pages()->processesStarted(), started);
}

// Pages whose processes keep ending while idle stay as drawn only for a pause (run loop's
// clock): past it, the width asked meanwhile lays the page out again in a fresh process, with
// no other page loaded.
TEST_F(WebPageProcessTest, PagesOfProcessesThatKeepEndingAreLaidOutAgainAfterAPause) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    limits.keptAsDrawnSeconds = 0.2;
    pages()->setLimits(limits);
    ASSERT_EQ(load([&] { web->loadHTMLString("<p>" + copies("总在空闲时结束的页面", 200) + "</p>", web_); }), "");
    for (int death = 0; death < 3; ++death) {
        SCOPED_TRACE(death);
        turnUntil([] { return pages()->idle() && pages()->pid() > 0; }, 30);
        turnUntil([] { return false; }, 0.1);  // drawn
        pages()->waitUntilIdle();  // and no turn of the main loop asks for more before the kill
        const int pid = pages()->pid();
        ASSERT_GT(pid, 0);
        kill(pid, SIGKILL);
        turnUntil([&] { return pages()->pid() != pid && pages()->idle(); }, 10);
        if (death < 2) web->setFrame({0, 20, 300.0f - float(death), 548});  // started again for it
    }
    const float height = web->scrollView()->contentSize().height;
    web->setFrame({0, 20, 200, 548});
    turnUntil([&] {
        Clock::advance(limits.keptAsDrawnSeconds);  // the pause passes on the run loop's clock
        return pages()->idle() && web->scrollView()->contentSize().height != height;
    }, 30);
    EXPECT_NE(web->scrollView()->contentSize().height, height);
    EXPECT_GT(pages()->pid(), 0);
    EXPECT_EQ(web->failure(), "");
}

// A page process killed from outside while it starts is started again for the page asked of it,
// as one killed after its start; pictures handed over to a process killed before it answered
// are handed over again to the fresh one, with their page.
TEST_F(WebPageProcessTest, AStartOrPicturesKilledFromOutsideAreAskedAgain) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    pages()->setLimits(limits);
    int killedStarting = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (const int pid = pages()->pid(); pid > 0) {
            kill(pid, SIGKILL);
            turnUntil([&] { return pages()->pid() == 0 && pages()->idle(); }, 10);
        }
        const std::string text = "启动中被结束" + std::to_string(round);
        std::string outcome = load([&] {
            web->loadHTMLString("<p>" + text + "</p>", web_);
            // Killed as soon as it runs: before it shut itself in, it has not said it is ready.
            const double end = realSeconds() + 20;
            while (pages()->pid() <= 0 && realSeconds() < end) {
                RunLoop::main().runUntilIdle();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const int pid = pages()->pid();
            ASSERT_GT(pid, 0);
            if (!shutIn(pid)) ++killedStarting;
            kill(pid, SIGKILL);
        });
        EXPECT_EQ(outcome, "");
        EXPECT_NE(web->pageText().find(text), std::string::npos);
    }
    EXPECT_GT(killedStarting, 0);

    // Pictures handed over, the process killed while it decodes them.
    ASSERT_EQ(pages()->test(pagewire::TestRequest::Arm, "picture:sleep:5000"), "armed");
    server.clearRequests();
    const int started = pages()->processesStarted();
    ASSERT_EQ(load([&] { web->loadHTMLString("<p>图片交出后被结束</p><img src=\"activity/1001/banner.png\">", web_); }), "");
    turnUntil([&] { return !server.requests("activity/1001/banner.png").empty(); }, 20);
    // Handed over within the gathering's moment; the process sleeps on them.
    turnUntil([] { return HttpClient::pagePictures().operationCount() == 0; }, 20);
    turnUntil([] { return false; }, 0.5);
    ASSERT_FALSE(pages()->idle());
    kill(pages()->pid(), SIGKILL);
    turnUntil([&] { return web->pageImageBytes() > 0 || !web->failure().empty(); }, 30);
    EXPECT_EQ(web->failure(), "");
    EXPECT_GT(web->pageImageBytes(), 0u);
    EXPECT_EQ(pages()->processesStarted(), started + 1);
    EXPECT_EQ(server.requests("activity/1001/banner.png").size(), 1u);  // not fetched again
}

// What a page that took the page process over would try: each is refused, and the process
// runs on.
TEST_F(WebPageProcessTest, ThePageProcessIsShutIn) {
    EXPECT_EQ(pages()->pid(), 0);  // not started before a page needs it
    // The client's environment stays with the client.
    setenv("LD_PRELOAD", "", 1);
    setenv("TUKA_PAGE_PROBE", "token", 1);
    EXPECT_EQ(pages()->test(pagewire::TestRequest::OpenFile, "/etc/passwd").rfind("refused:", 0), 0u);
    unsetenv("LD_PRELOAD");
    unsetenv("TUKA_PAGE_PROBE");
    EXPECT_EQ(pages()->test(pagewire::TestRequest::OpenFile, PageProcess::program()).rfind("refused:", 0), 0u);
    EXPECT_EQ(pages()->test(pagewire::TestRequest::OpenSocket).rfind("refused:", 0), 0u);
    for (const char* probe : {"client-descriptors", "signal-client", "client-limits", "fork", "user-namespace",
                              "open-tree", "open-at", "raise-cpu-limit", "raise-descriptor-limit",
                              "shrink-shared-memory", "executable-memory"}) {
        const std::string answer = pages()->test(pagewire::TestRequest::Probe, probe);
        EXPECT_EQ(answer.rfind("refused:", 0), 0u) << probe << ": " << answer;
    }
    const int pid = pages()->pid();
    ASSERT_GT(pid, 0);
    const auto procFile = [pid](const char* name) {
        std::string out;
        if (std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/" + name).c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
            std::fclose(f);
        }
        return out;
    };
    // A person finds it by its name (ps -C tuka-page, top).
    EXPECT_EQ(procFile("comm"), "tuka-page\n");
    // Only its standard streams, its socket and its shared memory are open.
    std::set<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        open.insert(std::stoi(entry.path().filename().string()));
    EXPECT_EQ(open, (std::set<int>{0, 1, 2, 3, 4}));
    const std::string status = procFile("status");
    for (const char* line : {"NoNewPrivs:\t1\n", "Seccomp:\t2\n", "CapInh:\t0000000000000000\n",
                             "CapPrm:\t0000000000000000\n", "CapEff:\t0000000000000000\n",
                             "CapAmb:\t0000000000000000\n"})
        EXPECT_NE(status.find(line), std::string::npos) << line << status;
    if (geteuid() == 0) {
        EXPECT_NE(status.find("CapBnd:\t0000000000000000\n"), std::string::npos) << status;
    }
    // Each hard limit is its soft one: none can be raised. Processor time has a hard limit for
    // the process's life and a soft one for each request below it.
    const std::string limits = procFile("limits");
    const std::regex row(R"((Max [a-z ]+?) {2,}(\S+) +(\S+))");
    int rows = 0;
    for (std::sregex_iterator it(limits.begin(), limits.end(), row), end; it != end; ++it, ++rows) {
        if ((*it)[1] != "Max cpu time") {
            EXPECT_EQ((*it)[2], (*it)[3]) << (*it)[1];
        } else {
            ASSERT_NE((*it)[3], "unlimited");
            EXPECT_LE(std::stol((*it)[2]), std::stol((*it)[3]));
        }
    }
    EXPECT_GE(rows, 15);
    std::string environment = procFile("environ");
    EXPECT_EQ(environment.find("LD_PRELOAD"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("TUKA_PAGE_PROBE"), std::string::npos) << environment;
    EXPECT_EQ(pages()->processesStarted(), 1);
    expectOrdinaryPageLoads("the probes");
}

// Pages in any script are drawn by the page process as this process draws them, where every
// font file can still be opened: its fonts were loaded before it was shut in. A warning of
// its libraries cannot end it, whatever the client's stderr is (here a regular file).
TEST_F(WebPageProcessTest, PagesInEveryScriptDrawAsOutsideThePageProcess) {
    // stderr comes back, and the file goes, however the test ends.
    struct StderrToFile {
        std::string path;
        int file = -1, saved = -1;
        explicit StderrToFile(const std::string& root) : path(root + "/stderr-XXXXXX") {
            file = mkstemp(path.data());
            if (file < 0) return;
            std::fflush(stderr);
            saved = dup(STDERR_FILENO);
            dup2(file, STDERR_FILENO);
        }
        ~StderrToFile() {
            if (file < 0) return;
            std::fflush(stderr);
            dup2(saved, STDERR_FILENO);
            ::close(saved);
            ::close(file);
            ::unlink(path.c_str());
        }
    } redirected(root());
    ASSERT_GE(redirected.file, 0);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"Arabic", "مرحبا بالعالم، هذه صفحة"},
        {"Hebrew", "שלום עולם, זה דף"},
        {"Thai", "สวัสดีชาวโลก"},
        {"Devanagari", "नमस्ते दुनिया"},
        {"emoji", "😀🚕🎉 ✈"},
        {"a right-to-left override", "abc\u202Edef ghi"},
        {"Chinese", "打车去机场"},
    };
    const Rect rect{0, 0, 320, 100};
    const float scale = 2;
    const std::size_t pixels = std::size_t(rect.width() * scale) * std::size_t(rect.height() * scale);
    std::vector<std::uint32_t> here(pagewire::kDrawBytes / 4);
    for (const auto& entry : cases) {
        const char* what = entry.first;
        const std::string& text = entry.second;
        SCOPED_TRACE(what);
        const std::string html = "<body style=\"margin:0\"><p style=\"font-size:24px\">" + text + "</p><p><b>" + text +
                                 "</b></p></body>";
        const std::uint64_t page = pages()->newPage();
        std::optional<PageLayout> layout;
        std::optional<PagePixels> drawn;
        std::string error;
        bool done = false;
        pages()->load(page, html, web_, {320, 548}, [&](std::optional<PageLayout> l, std::string e) {
            layout = std::move(l);
            error = std::move(e);
            done = true;
        });
        turnUntil([&] { return done; }, 10);
        ASSERT_TRUE(layout) << error;
        done = false;
        drawn = pages()->draw(page, rect, scale, [&](std::optional<PagePixels> p, std::string e) {
            drawn = std::move(p);
            error = std::move(e);
            done = true;
        });
        if (!drawn) turnUntil([&] { return done; }, 5);
        ASSERT_TRUE(drawn) << error;
        pages()->drop(page);

        PageServer server(here.data(), pagewire::kDrawBytes);
        pagewire::Writer load, draw;
        load.u64(1);
        load.str(html);
        load.str(web_);
        load.f32(320);
        load.f32(548);
        ASSERT_EQ(server.handle(pagewire::Kind::Load, load.out).first, pagewire::Kind::Answer);
        draw.u64(1);
        for (float v : {rect.x(), rect.y(), rect.width(), rect.height(), scale}) draw.f32(v);
        ASSERT_EQ(server.handle(pagewire::Kind::Draw, draw.out).first, pagewire::Kind::Answer);

        ASSERT_EQ(drawn->pixels->argb.size(), pixels);
        constexpr int kTolerance = 48;
        std::size_t ink = 0, differ = 0;
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint32_t a = drawn->pixels->argb[i], b = here[i];
            ink += ((a >> 8) & 0xff) < 0x80;  // dark text on the white page
            for (int shift : {0, 8, 16, 24})
                if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > kTolerance) {
                    ++differ;
                    break;
                }
        }
        const auto pictures = [&] {
            PixelBuffer outside{drawn->pixels->width, drawn->pixels->height, {here.begin(), here.begin() + long(pixels)}};
            return tuka::test::saveComparison(std::string("page-script-") + what, *drawn->pixels, "page-process", outside,
                                              "outside", kTolerance);
        };
        EXPECT_GT(ink, 500u) << pictures();
        EXPECT_LT(differ, pixels / 200) << "of " << ink << " drawn; " << pictures();
    }
    EXPECT_EQ(pages()->processesStarted(), 1);  // never ended
}

// A page never waits behind pictures: pages have a transfer queue of their own, and a page
// that is replaced stops the downloads of its pictures.
TEST_F(WebPageProcessTest, APageDoesNotWaitBehindTheLastPagesPictures) {
    // Slower than any load may take here, so that none of them has ended when the page is replaced.
    server.setDelay("slow.png", 60);
    std::string html = "<p>慢图</p>";
    for (int i = 0; i < 8; ++i) html += "<img src=\"slow.png?" + std::to_string(i) + "\" width=\"20\">";
    ASSERT_EQ(load([&] { web->loadHTMLString(html, web_); }), "");
    turnUntil([] { return false; }, 0.2);  // the pictures are on their way
    EXPECT_GT(HttpClient::pagePictures().operationCount(), 0u);
    double seconds = 0;
    EXPECT_EQ(load([&] { web->loadRequest({web_ + "activity/1001"}); }, &seconds), "");
    EXPECT_LT(seconds, kLoadSeconds + kSlackSeconds);  // not behind the slow pictures
    EXPECT_NE(web->pageText().find("打车抽奖"), std::string::npos);
    // Only the new page's banner may still be on its way; the slow pictures were let go.
    turnUntil([] { return HttpClient::pagePictures().operationCount() == 0; }, 10);
    EXPECT_EQ(HttpClient::pagePictures().operationCount(), 0u);
    EXPECT_LE(server.requests("slow.png").size(), 4u);  // the queued ones never left
}

// One view's pictures that never end hold up no other view's: each view's transfers have places
// of their own, and a picture takes room only for bytes that came. Another view's ordinary
// picture comes while they still hang (they end only after sending nothing for 10 s).
TEST_F(WebPageProcessTest, AViewsEndlessPicturesHoldUpNoOtherView) {
    server.setDelay("never.png", 1e6);   // not even a status line
    server.setEndlessReply("endless.png", 0);  // a status line, then nothing
    auto other = WebView::create({0, 20, 320, 548});
    window->addSubview(other);
    std::string html = "<p>图片不来的页面</p>";
    for (int i = 0; i < 4; ++i)
        html += "<img src=\"never.png?" + std::to_string(i) + "\"><img src=\"endless.png?" + std::to_string(i) + "\">";
    other->loadHTMLString(html, web_);
    const auto hanging = [&] { return server.requests("never.png").size() + server.requests("endless.png").size(); };
    turnUntil([&] { return hanging() >= 4; }, 20);
    ASSERT_GE(hanging(), 4u);
    ASSERT_EQ(load([&] { web->loadHTMLString("<p>普通的图片</p><img src=\"activity/1001/banner.png\">", web_); }), "");
    turnUntil([&] { return web->pageImageBytes() > 0; }, 20);
    EXPECT_GT(web->pageImageBytes(), 0u);
    // They still hang: what let the picture through was not their end.
    EXPECT_GE(HttpClient::pagePictures().operationCount(), 4u);
    EXPECT_EQ(other->failure(), "");
    other->removeFromSuperview();
    other.reset();
    turnUntil([] { return HttpClient::pagePictures().operationCount() == 0; }, 5);
    EXPECT_EQ(HttpClient::pagePictures().operationCount(), 0u);
}

// Pictures that trickle (a byte every 4 s of 4 MiB declared) in two, or eight, other views hold
// only what came of the room for pictures, and their transfers no place of another view's: a
// view's ordinary picture comes while they still trickle.
TEST_F(WebPageProcessTest, OtherViewsTricklingPicturesHoldUpNoViewsPicture) {
    server.setTrickleReply("trickle.jpg", ImageDecoder::kMaxBytes, 4);
    for (int views : {2, 8}) {
        SCOPED_TRACE(views);
        server.clearRequests();
        std::vector<std::shared_ptr<WebView>> others;
        std::string html = "<p>图片很慢的页面</p>";
        for (int i = 0; i < 8; ++i) html += "<img src=\"trickle.jpg?" + std::to_string(i) + "\">";
        for (int i = 0; i < views; ++i) {
            others.push_back(WebView::create({0, 20, 320, 548}));
            window->addSubview(others.back());
            others.back()->loadHTMLString(html, web_);
        }
        const std::size_t trickling = std::size_t(views) * HttpClient::kMaxConcurrent;
        turnUntil([&] { return server.requests("trickle.jpg").size() >= trickling; }, 30);
        ASSERT_GE(server.requests("trickle.jpg").size(), trickling);
        turnUntil([] { return false; }, 0.5);  // their first bytes came
        ASSERT_EQ(load([&] { web->loadHTMLString("<p>普通的图片</p><img src=\"activity/1001/banner.png\">", web_); }), "");
        turnUntil([&] { return web->pageImageBytes() > 0; }, 20);
        EXPECT_GT(web->pageImageBytes(), 0u);
        // They still trickle: what let the picture through was not their end.
        EXPECT_GE(HttpClient::pagePictures().operationCount(), trickling);
        for (auto& other : others) {
            EXPECT_EQ(other->failure(), "");
            other->removeFromSuperview();
        }
        others.clear();
        web->loadHTMLString("<p>空白</p>", web_);
        // A cancelled transfer gives its room back as its thread lets it go.
        turnUntil([] {
            return HttpClient::pagePictures().operationCount() == 0 && pages()->idle() && pages()->pictureBytesWaiting() == 0;
        }, 10);
        EXPECT_EQ(HttpClient::pagePictures().operationCount(), 0u);
        EXPECT_EQ(pages()->pictureBytesWaiting(), 0u);
    }
}

// Other views' pictures that come nearly whole and then nothing more (their length declared, or
// in chunks) fill the room for pictures waiting; what passes it goes on to disk, so a view's
// ordinary picture comes while they still hang, and the room's bound holds.
TEST_F(WebPageProcessTest, PicturesHeldNearlyWholeInOtherViewsHoldUpNoViewsPicture) {
    const std::size_t room = 4u << 20, body = 1u << 20, first = body - (2u << 10);
    PageProcess::Limits limits = pages()->limits();
    limits.pictureBytesInAll = limits.pictureBytesPerPage = room;
    pages()->setLimits(limits);
    for (const int views : {2, 8, 16}) {
        for (const std::string name : {"held.jpg", "endless.jpg"}) {
            SCOPED_TRACE(std::to_string(views) + " views of " + name);
            server.clearRequests();
            // Each holds one of the server's threads until released.
            if (name == "held.jpg") server.setHeldReply(name, body, first);
            else server.setEndlessReply(name, first);
            std::vector<std::shared_ptr<WebView>> others;
            std::string html = "<p>图片不再来的页面</p>";
            for (int i = 0; i < 8; ++i) html += "<img src=\"" + name + "?" + std::to_string(i) + "\">";
            for (int i = 0; i < views; ++i) {
                others.push_back(WebView::create({0, 20, 320, 548}));
                window->addSubview(others.back());
                others.back()->loadHTMLString(html, web_);
            }
            const std::size_t hanging = std::size_t(views) * HttpClient::kMaxConcurrent;
            std::size_t mostWaiting = 0;
            const auto watchRoom = [&] { mostWaiting = std::max(mostWaiting, pages()->pictureBytesWaiting()); };
            turnUntil([&] { return watchRoom(), server.requests(name).size() >= hanging; }, 30);
            ASSERT_GE(server.requests(name).size(), hanging);
            turnUntil([&] { return watchRoom(), false; }, 0.5);  // their first bytes came
            ASSERT_EQ(load([&] { web->loadHTMLString("<p>普通的图片</p><img src=\"activity/1001/banner.png\">", web_); }), "");
            turnUntil([&] { return watchRoom(), web->pageImageBytes() > 0; }, 20);
            EXPECT_GT(web->pageImageBytes(), 0u);
            // They still hang: what let the picture through was not their end.
            EXPECT_GE(HttpClient::pagePictures().operationCount(), hanging);
            EXPECT_LE(mostWaiting, room);
            for (auto& other : others) {
                EXPECT_EQ(other->failure(), "");
                other->removeFromSuperview();
            }
            others.clear();
            server.releaseHeld(name);
            web->loadHTMLString("<p>空白</p>", web_);
            turnUntil([] {
                return HttpClient::pagePictures().operationCount() == 0 && pages()->idle() &&
                       pages()->pictureBytesWaiting() == 0 && pages()->pictureBytesOnDisk() == 0;
            }, 10);
            EXPECT_EQ(HttpClient::pagePictures().operationCount(), 0u);
            EXPECT_EQ(pages()->pictureBytesWaiting(), 0u);
            EXPECT_EQ(pages()->pictureBytesOnDisk(), 0u);
        }
    }
}

// Other views' floods of pictures fill the room in memory and what they may take on disk while
// their page process is held stopped: each view keeps its share of the disk, so view A's
// ordinary picture (its page of the operator's host, in a process of its own) still comes at
// once; the flood's pictures refused room are asked again as room comes back, and every view
// ends showing all of its pictures. The room is scaled down with the pictures: two views of 16
// pictures and sixteen views of 8, each of about 19 kB, against 64 kB in memory and a disk
// budget of 64 kB a view.
TEST_F(WebPageProcessTest, AFloodOfPicturesTakesNoOtherViewsShareAndRefusedPicturesComeWhenRoomComesBack) {
    struct Operators {
        ~Operators() { pages()->setOperatorHosts(nullptr); }
    } operators;
    const std::string mine = "http://localhost:" + std::to_string(server.port()) + "/web/";
    pages()->setOperatorHosts([mine](const std::string& url) { return url.rfind(mine, 0) == 0; });
    // The view's own picture is larger than what the floods' pictures leave between them.
    server.setRawBody("flood.jpg", noisePicture(80));
    server.setRawBody("mine.jpg", noisePicture(130));
    struct Flood {
        int views, pictures;
    };
    for (const Flood flood : {Flood{2, 16}, Flood{16, 8}}) {
        SCOPED_TRACE(std::to_string(flood.views) + " views");
        floodBeside(flood.views, flood.pictures, mine);
        if (HasFatalFailure()) return;
    }
}

void WebPageProcessTest::floodBeside(const int kFloods, const int kPictures, const std::string& mine) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    limits.pictureBytesInAll = limits.pictureBytesPerPage = 64u << 10;
    limits.pictureBytesOnDisk = std::size_t(kFloods + 2) * (64u << 10);
    pages()->setLimits(limits);
    ASSERT_EQ(load([&] { web->loadHTMLString("<p>普通的页面</p>", mine); }), "");
    std::vector<std::shared_ptr<WebView>> floods;
    for (int v = 0; v < kFloods; ++v) {
        std::string html = "<p>很多图片</p>";
        for (int i = 0; i < kPictures; ++i)
            html += "<img src=\"flood.jpg?" + std::to_string(kFloods * 10000 + v * 100 + i) + "\">";
        floods.push_back(WebView::create({0, 20, 320, 548}));
        window->addSubview(floods.back());
        floods.back()->loadHTMLString(html, web_);
    }
    turnUntil([&] {
        for (auto& view : floods)
            if (!view->pageText().size()) return false;
        return true;
    }, 60);
    // Nothing is handed over while their process is stopped: the floods hold their room.
    const int pid = pages()->pid();
    ASSERT_GT(pid, 0);
    kill(pid, SIGSTOP);
    turnUntil([&] { return HttpClient::pagePictures().operationCount() == 0; }, 60);
    ASSERT_EQ(HttpClient::pagePictures().operationCount(), 0u);
    EXPECT_GE(pages()->pictureBytesOnDisk(), limits.pictureBytesOnDisk / 2);
    // A's page goes on to its picture: it comes, the floods' process still stopped.
    ASSERT_EQ(load([&] { web->loadHTMLString("<p>普通的图片</p><img src=\"mine.jpg?" + std::to_string(kFloods) + "\">", mine); }), "");
    turnUntil([&] { return web->pageImageBytes() > 0; }, 30);
    EXPECT_GT(web->pageImageBytes(), 0u);
    EXPECT_LE(pages()->pictureBytesOnDisk(), limits.pictureBytesOnDisk);
    kill(pid, SIGCONT);
    // One picture's decoded bytes, shown alone, against each flood's.
    auto alone = WebView::create({0, 20, 320, 548});
    window->addSubview(alone);
    alone->loadHTMLString("<img src=\"flood.jpg?alone" + std::to_string(kFloods) + "\">", web_);
    turnUntil([&] { return alone->pageImageBytes() > 0; }, 60);
    ASSERT_GT(alone->pageImageBytes(), 0u);
    const auto allShown = [&] {
        for (auto& view : floods)
            if (view->pageImageBytes() != kPictures * alone->pageImageBytes()) return false;
        return true;
    };
    turnUntil([&] { return allShown() && pages()->idle() && HttpClient::pagePictures().operationCount() == 0; }, 120);
    for (auto& view : floods) {
        EXPECT_EQ(view->pageImageBytes(), kPictures * alone->pageImageBytes());
        EXPECT_EQ(view->failure(), "");
        view->removeFromSuperview();
    }
    alone->removeFromSuperview();
    EXPECT_EQ(pages()->pid(), pid);
    turnUntil([] { return pages()->idle(); }, 10);
}

// A page process holds a bounded number of pages: before it is asked for another, the page asked
// for longest ago is let go there and loaded again when next needed, so no view loses its page
// however many views show pages and navigate.
TEST_F(WebPageProcessTest, ViewsPastThePageProcesssBoundKeepTheirPages) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    pages()->setLimits(limits);
    for (const int views : {8, 16, 32}) {
        SCOPED_TRACE(views);
        std::vector<std::shared_ptr<WebView>> shown;
        std::vector<std::string> texts;
        for (int i = 0; i < views; ++i) {
            shown.push_back(WebView::create({0, 20, 320, 548}));
            window->addSubview(shown.back());
            texts.push_back("第" + std::to_string(i) + "个页面");
        }
        const auto allShown = [&] {
            for (int i = 0; i < views; ++i)
                if (shown[i]->pageText().find(texts[i]) == std::string::npos || !shown[i]->failure().empty()) return false;
            return pages()->idle();
        };
        // Every view shows a page, then the last one navigates; each time all are laid out again.
        for (int round = 0; round < 2; ++round) {
            for (int i = round ? views - 1 : 0; i < views; ++i) {
                texts[i] += round ? "之后" : "";
                shown[i]->loadHTMLString("<p>" + texts[i] + "</p>", web_);
            }
            turnUntil(allShown, 60);
            for (auto& view : shown) view->setFrame({0, 20, 300.0f - float(round), 548});
            turnUntil([] { return false; }, 0.1);
            turnUntil(allShown, 60);
            for (int i = 0; i < views; ++i) {
                EXPECT_EQ(shown[i]->failure(), "") << "view " << i << " round " << round;
                EXPECT_NE(shown[i]->pageText().find(texts[i]), std::string::npos) << "view " << i << " round " << round;
            }
        }
        for (auto& view : shown) view->removeFromSuperview();
        turnUntil([] { return pages()->idle(); }, 10);
    }
}

// Pages let go in the page process for others, or gone with a process killed from outside, are
// loaded again with every picture they showed: those past the bound of pictures kept for them
// are fetched again, and a page let go again before they came asks for them no more than once.
// 9 and 16 views on one site, 32 on two (each with its own process); 4 pictures each, the
// bound of those kept scaled down with them to a few of all the views'.
TEST_F(WebPageProcessTest, PagesLoadedAgainShowEveryPictureTheyShowed) {
    struct Case {
        int views;
        bool twoSites;
    };
    for (const Case c : {Case{9, false}, Case{16, false}, Case{32, true}}) {
        SCOPED_TRACE(std::to_string(c.views) + " views");
        loadedAgainShowEveryPicture(c.views, c.twoSites);
        if (HasFatalFailure()) return;
    }
}

void WebPageProcessTest::loadedAgainShowEveryPicture(const int kViews, const bool twoSites) {
    struct Operators {
        ~Operators() { pages()->setOperatorHosts(nullptr); }
    } operators;
    const std::string other = "http://localhost:" + std::to_string(server.port()) + "/web/";
    if (twoSites) pages()->setOperatorHosts([other](const std::string& url) { return url.rfind(other, 0) == 0; });
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    limits.pictureBytesKept = 16u << 10;  // a few pictures of all the views'
    // The kills of the cases before may find the process ending while idle again and again
    // (as they come soon after its start or not): its pages then stay as drawn for no time, so
    // that each case ends the same on the run loop's clock, which does not move here.
    limits.keptAsDrawnSeconds = 0;
    pages()->setLimits(limits);
    server.setRawBody("shown.jpg", noisePicture(40));
    constexpr int kPictures = 4;
    auto alone = WebView::create({0, 20, 320, 548});
    window->addSubview(alone);
    alone->loadHTMLString("<img src=\"shown.jpg?alone\">", web_);
    turnUntil([&] { return alone->pageImageBytes() > 0; }, 30);
    ASSERT_GT(alone->pageImageBytes(), 0u);
    const std::size_t each = alone->pageImageBytes();
    alone->removeFromSuperview();
    std::vector<std::shared_ptr<WebView>> shown;
    for (int v = 0; v < kViews; ++v) {
        std::string html = "<p>第" + std::to_string(v) + "个页面</p>";
        for (int i = 0; i < kPictures; ++i)
            html += "<img src=\"shown.jpg?" + std::to_string(kViews * 1000 + v * 10 + i) + "\">";
        shown.push_back(WebView::create({0, 20, 320, 548}));
        window->addSubview(shown.back());
        shown.back()->loadHTMLString(html, twoSites && v % 2 ? other : web_);
    }
    // Nothing asked, then what the process posted meanwhile (layouts, pictures asked again) run:
    // still nothing asked, and every view shows all its pictures.
    const auto allShown = [&] {
        const auto quiet = [] { return pages()->idle() && HttpClient::pagePictures().operationCount() == 0; };
        if (!quiet()) return false;
        RunLoop::main().runUntilIdle();
        for (auto& view : shown)
            if (view->pageImageBytes() != kPictures * each || !view->failure().empty()) return false;
        return quiet();
    };
    turnUntil(allShown, 120);
    ASSERT_TRUE(allShown());
    for (const char* after : {"let go for others", "killed from outside"}) {
        SCOPED_TRACE(after);
        if (after[0] == 'k') {
            const int pid = pages()->pid();
            ASSERT_GT(pid, 0);
            kill(pid, SIGKILL);
            turnUntil([&] { return pages()->pid() != pid && pages()->idle(); }, 10);
        }
        // Laid out again: every page is asked for in turn, past the process's bound of pages.
        for (auto& view : shown) view->setFrame({0, 20, after[0] == 'k' ? 320.0f : 300.0f, 548});
        turnUntil([] { return false; }, 0.1);
        turnUntil(allShown, 120);
        for (int v = 0; v < kViews; ++v) {
            EXPECT_EQ(shown[v]->pageImageBytes(), kPictures * each) << "view " << v;
            EXPECT_EQ(shown[v]->failure(), "") << "view " << v;
        }
    }
    for (auto& view : shown) view->removeFromSuperview();
    turnUntil([] { return pages()->idle(); }, 10);
}

// Many views of many pictures on one site, past the pages a process holds and past the room for
// pictures in memory and on disk (scaled down from 32 views of 64 pictures of 4 MiB: a picture
// of 20 kB, room for 4 of them a page and 8 in all, 2 a page on disk, 2 kept): the pictures
// settle with each page loaded again a few times at most (pictures that come for a page let go
// do not keep loading it again), and each view then laid out again shows every picture of its
// page.
TEST_F(WebPageProcessTest, ManyViewsOfManyPicturesSettleWithFewLoadsAgain) {
    constexpr std::size_t kPicture = 20u << 10;
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    limits.pictureBytesPerPage = 4 * kPicture;
    limits.pictureBytesInAll = 8 * kPicture;
    limits.pictureBytesKept = 2 * kPicture;
    pages()->setLimits(limits);
    server.setRawBody("many.jpg", noisePicture(80));
    std::size_t each = 0;
    {
        auto alone = WebView::create({0, 20, 320, 548});
        alone->loadHTMLString("<img src=\"many.jpg?alone\">", web_);
        turnUntil([&] { return alone->pageImageBytes() > 0; }, 60);
        each = alone->pageImageBytes();
        ASSERT_GT(each, 0u);
    }
    struct Case {
        int views, pictures;
    };
    for (const Case c : {Case{16, 32}, Case{32, 16}}) {
        SCOPED_TRACE(std::to_string(c.views) + " views");
        limits.pictureBytesOnDisk = std::size_t(c.views) * 2 * kPicture;
        pages()->setLimits(limits);
        const int loadedAgain = pages()->pagesLoadedAgain();
        std::vector<std::shared_ptr<WebView>> shown;
        for (int v = 0; v < c.views; ++v) {
            std::string html = "<p>第" + std::to_string(v) + "个页面</p>";
            for (int i = 0; i < c.pictures; ++i)
                html += "<img src=\"many.jpg?" + std::to_string(c.views) + "-" + std::to_string(v) + "-" +
                        std::to_string(i) + "\">";
            shown.push_back(WebView::create({0, 20, 320, 548}));
            shown.back()->loadHTMLString(html, web_);
        }
        const auto settled = [&] {
            for (auto& view : shown)
                if (view->pageText().empty() || !view->failure().empty()) return false;
            return pages()->idle() && HttpClient::pagePictures().operationCount() == 0 &&
                   pages()->pictureBytesWaiting() == 0;
        };
        turnUntil(settled, 120);
        ASSERT_TRUE(settled());
        EXPECT_LE(pages()->pagesLoadedAgain() - loadedAgain, 4 * c.views);
        for (int v = 0; v < c.views; ++v) {
            shown[v]->setFrame({0, 20, 300, 548});
            shown[v]->layoutSubviews();
            const auto all = [&] {
                const auto quiet = [] { return pages()->idle() && HttpClient::pagePictures().operationCount() == 0; };
                if (!quiet()) return false;
                RunLoop::main().runUntilIdle();  // what the process posted meanwhile
                return shown[v]->pageImageBytes() == std::size_t(c.pictures) * each && quiet();
            };
            turnUntil(all, 60);
            EXPECT_EQ(shown[v]->pageImageBytes(), std::size_t(c.pictures) * each) << "view " << v;
            EXPECT_EQ(shown[v]->failure(), "") << "view " << v;
        }
        EXPECT_LE(pages()->pagesLoadedAgain() - loadedAgain, 6 * c.views);
        shown.clear();
        turnUntil([] { return pages()->idle(); }, 10);
        if (HasFailure()) return;
    }
}

// Pictures that come while page processes keep ending while idle (and so are not started again
// for them) are kept with their page, and shown once it is loaded again.
TEST_F(WebPageProcessTest, PicturesThatComeWhileProcessesKeepEndingAreKeptForTheNext) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    pages()->setLimits(limits);
    const std::string banner = "activity/1001/banner.png";
    // Held across three process starts and kills, however long the machine takes for them.
    WebView::setStallSeconds(kRunawaySeconds * 10);
    server.holdAnswers(banner);
    ASSERT_EQ(load([&] { web->loadHTMLString("<p>图片晚到的页面</p><img src=\"" + banner + "\">", web_); }), "");
    turnUntil([&] { return !server.requests(banner).empty(); }, 20);
    ASSERT_EQ(server.requests(banner).size(), 1u);
    const int started = pages()->processesStarted();
    for (int round = 0; round < 3; ++round) {
        // Every death while idle: the view's drawing after its layout is done before the kill.
        turnUntil([] { return false; }, 0.5);
        pages()->waitUntilIdle();
        const int pid = pages()->pid();
        ASSERT_GT(pid, 0);
        kill(pid, SIGKILL);
        turnUntil([&] { return pages()->pid() != pid && pages()->idle(); }, 10);
        if (round == 2) break;
        web->setFrame({0, 20, 310.0f - float(round), 548});  // asked again
        turnUntil([&] { return pages()->pid() > 0 && pages()->idle(); }, 30);
    }
    // Not started again: the processes keep ending.
    ASSERT_EQ(pages()->pid(), 0);
    ASSERT_EQ(pages()->processesStarted(), started + 2);
    server.releaseHeld(banner);
    turnUntil([] { return HttpClient::pagePictures().operationCount() == 0 && pages()->idle(); }, 20);
    turnUntil([] { return false; }, 0.3);
    EXPECT_EQ(web->failure(), "");
    // Another page loaded: the page is loaded again as it is asked, with its picture.
    auto other = WebView::create({0, 20, 320, 548});
    window->addSubview(other);
    other->loadHTMLString("<p>另一个页面</p>", web_);
    turnUntil([&] { return other->pageText().find("另一个页面") != std::string::npos; }, 30);
    web->setFrame({0, 20, 320, 548});
    turnUntil([&] { return pages()->idle() && web->pageImageBytes() > 0; }, 30);
    EXPECT_GT(web->pageImageBytes(), 0u);
    EXPECT_EQ(web->failure(), "");
    EXPECT_EQ(server.requests(banner).size(), 1u);  // not fetched again
    other->removeFromSuperview();
}

// Pictures handed over just after the third process in a row ended while idle, that end found
// before they come (noticed) or only by their own exchange: they are kept with their page, and
// once another page is loaded the page is answered its layout with them, unasked.
void WebPageProcessTest::picturesAfterTheThirdIdleDeath(bool noticed) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    pages()->setLimits(limits);
    const Size size{320, 548};
    const std::uint64_t page = pages()->newPage();
    std::optional<PageLayout> laidOut;
    std::string error;
    int answers = 0;
    const auto answer = [&](std::optional<PageLayout> l, std::string e) {
        laidOut = std::move(l);
        error = std::move(e);
        ++answers;
    };
    pages()->load(page, "<p>图片晚到的页面</p><img src=\"banner.jpg\">", web_, size, answer);
    turnUntil([&] { return answers == 1; }, 30);
    ASSERT_TRUE(laidOut) << error;
    for (int death = 1; death <= 3; ++death) {
        const int pid = pages()->pid();
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGKILL);
        if (death < 3 || noticed) {
            turnUntil([&] { return pages()->pid() != pid && pages()->idle(); }, 10);
            ASSERT_NE(pages()->pid(), pid);
        } else {
            // Gone, its socket closed, and the main loop not turned since: nobody has looked.
            const double end = realSeconds() + 10;
            while (realSeconds() < end && !processEnded(pid)) std::this_thread::yield();
            ASSERT_TRUE(processEnded(pid));
        }
        if (death == 3) break;
        pages()->layout(page, {300.0f - float(death), 548}, answer);  // started again for it
        turnUntil([&] { return answers == death + 1 && pages()->idle(); }, 30);
        ASSERT_TRUE(laidOut) << error;
    }
    const int started = pages()->processesStarted();
    std::vector<PageProcess::Picture> pictures;
    pictures.push_back({web_ + "banner.jpg", tuka::test::greyJpeg(40, 30, 128, false), nullptr});
    laidOut.reset();
    pages()->setImages(page, std::move(pictures), 0, answer);
    turnUntil([&] { return pages()->idle(); }, 30);
    turnUntil([] { return false; }, 0.2);
    ASSERT_EQ(pages()->processesStarted(), started);  // not started for them
    ASSERT_EQ(pages()->pid(), 0);
    EXPECT_EQ(error, "");
    // Another page: the kept one is loaded again with its picture, and its layout answered.
    const std::uint64_t other = pages()->newPage();
    bool otherShown = false;
    pages()->load(other, "<p>另一个页面</p>", web_, size, [&](std::optional<PageLayout> l, std::string e) {
        EXPECT_TRUE(l) << e;
        otherShown = true;
    });
    turnUntil([&] { return otherShown && laidOut && pages()->idle(); }, 30);
    ASSERT_TRUE(laidOut) << "no layout, " << (error.empty() ? "no reason" : error);
    EXPECT_GT(laidOut->imageBytes, 0u);
    pages()->drop(page);
    pages()->drop(other);
}

TEST_F(WebPageProcessTest, PicturesAfterTheThirdIdleDeathNoticedAreAnsweredOnceAPageLoads) {
    picturesAfterTheThirdIdleDeath(true);
}

TEST_F(WebPageProcessTest, PicturesThatFindTheThirdIdleDeathThemselvesAreAnsweredOnceAPageLoads) {
    picturesAfterTheThirdIdleDeath(false);
}

// A page process stopped from outside (a signal, a debugger) is none of the page's doing: the
// request waits while it is stopped, and once it has been stopped for as long as the request may
// take, it is ended and the request asked of a fresh process. No page fails.
TEST_F(WebPageProcessTest, AStoppedPageProcessFailsNoPage) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = 1.5;
    pages()->setLimits(limits);
    ASSERT_EQ(load([&] { web->loadHTMLString(copies("<p>被停下的页面</p>", 50), web_); }), "");
    turnUntil([] { return false; }, 0.2);
    for (const bool newPage : {false, true}) {
        SCOPED_TRACE(newPage ? "a load" : "a layout");
        pages()->waitUntilIdle();
        const int pid = pages()->pid();
        ASSERT_GT(pid, 0);
        const int started = pages()->processesStarted();
        kill(pid, SIGSTOP);
        const std::string text = newPage ? "停下后加载的页面" : "被停下的页面";
        seen->finished = 0;
        seen->failures.clear();
        if (newPage) web->loadHTMLString("<p>" + text + "</p>", web_);
        else web->setFrame({0, 20, 300, 548});
        turnUntil([] { return false; }, 2 * limits.loadSeconds);
        kill(pid, SIGCONT);
        turnUntil([&] { return pages()->idle() && web->pageText().find(text) != std::string::npos; }, 30);
        turnUntil([] { return false; }, 0.2);
        EXPECT_EQ(web->failure(), "");
        EXPECT_TRUE(seen->failures.empty()) << seen->failures[0];
        EXPECT_NE(web->pageText().find(text), std::string::npos);
        EXPECT_EQ(pages()->processesStarted(), started + 1);
    }
}

// A page's load asked while other pages' pictures wait for the process goes before them, and
// pages' pictures go in turn, not one page's batches after another's. The process is held
// stopped while all is asked, so the order is the queue's alone.
TEST_F(WebPageProcessTest, APagesLoadGoesBeforeOtherPagesPicturesAndPicturesGoInTurn) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    pages()->setLimits(limits);
    std::vector<std::uint64_t> shown;
    for (int i = 0; i < 3; ++i) {
        shown.push_back(pages()->newPage());
        bool done = false;
        pages()->load(shown.back(), "<p>页面" + std::to_string(i) + "</p><img src=\"p.jpg\">", web_, {320, 548},
                      [&](std::optional<PageLayout> l, std::string e) {
                          EXPECT_TRUE(l) << e;
                          done = true;
                      });
        turnUntil([&] { return done; }, 30);
        ASSERT_TRUE(done);
    }
    pages()->waitUntilIdle();
    const int pid = pages()->pid();
    ASSERT_GT(pid, 0);
    kill(pid, SIGSTOP);
    std::vector<int> order;  // 0: the load; else the page's place + 1
    const auto pictures = [&](int place) {
        std::vector<PageProcess::Picture> one;
        one.push_back({web_ + "p.jpg", tuka::test::greyJpeg(8, 8, 128, false), nullptr});
        pages()->setImages(shown[place], std::move(one), 0,
                           [&order, place](std::optional<PageLayout>, std::string) { order.push_back(place + 1); });
    };
    for (const int place : {0, 0, 0, 1, 1, 1, 2}) pictures(place);
    const std::uint64_t late = pages()->newPage();
    pages()->load(late, "<p>后来的页面</p>", web_, {320, 548},
                  [&](std::optional<PageLayout> l, std::string e) {
                      EXPECT_TRUE(l) << e;
                      order.push_back(0);
                  });
    kill(pid, SIGCONT);
    turnUntil([&] { return order.size() == 8 && pages()->idle(); }, 30);
    ASSERT_EQ(order.size(), 8u);
    // The first pictures may have been under way already.
    const auto load = std::find(order.begin(), order.end(), 0);
    EXPECT_LE(load - order.begin(), 1) << testing::PrintToString(order);
    order.erase(load);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2, 1, 2}));
    EXPECT_EQ(pages()->pid(), pid);  // waited for, not replaced
    for (const std::uint64_t page : shown) pages()->drop(page);
    pages()->drop(late);
}

// Page processes killed, or stopped for a while, from outside at any moment of their work, with
// eight views on one to three hosts (both kinds of site among them): every view ends with its page
// and its picture (at the latest once a page is loaded again, when its process kept ending), or
// with a reason. Four rounds a run; the rounds go on over repeats
// (--gtest_repeat), each taking the next of the moments, signals and numbers of hosts.
TEST_F(WebPageProcessTest, EveryViewEndsWithItsPageOrAReasonWhateverEndsItsProcess) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = limits.drawSeconds = kRunawaySeconds;
    pages()->setLimits(limits);
    tuka::dev::DevServer third;
    ASSERT_GT(third.start(0), 0);
    const std::string port = std::to_string(server.port());
    const std::vector<std::string> hosts{"http://127.0.0.1:" + port + "/web/", "http://localhost:" + port + "/web/",
                                         "http://127.0.0.1:" + std::to_string(third.port()) + "/web/"};
    pages()->setOperatorHosts([operators = hosts[1]](const std::string& url) { return url.rfind(operators, 0) == 0; });
    const std::string banner = "activity/1001/banner.png";
    enum Moment { Starting, Idle, Drawing, Receiving };
    static int next = 0;  // over repeats
    for (int run = 0; run < 4; ++run) {
        const int round = next++;
        const auto moment = Moment(round % 4);
        const bool stop = round / 4 % 2 == 1;
        const int hostCount = 1 + round % 3;
        SCOPED_TRACE("round " + std::to_string(round) + ": moment " + std::to_string(moment) +
                     (stop ? ", stopped" : ", killed") + ", hosts " + std::to_string(hostCount));
        const auto running = [] {
            std::vector<int> out;
            for (const auto site : {PageProcess::Site::Other, PageProcess::Site::Operator})
                if (const int pid = pages()->pid(site); pid > 0) out.push_back(pid);
            return out;
        };
        const auto hit = [&](const std::vector<int>& pids) {
            for (const int pid : pids) kill(pid, stop ? SIGSTOP : SIGKILL);
            if (!stop) return;
            turnUntil([] { return false; }, 1);
            for (const int pid : pids) kill(pid, SIGCONT);
        };
        if (moment == Starting) {
            for (const int pid : running()) kill(pid, SIGKILL);
            turnUntil([&] { return running().empty() && pages()->idle(); }, 10);
        }
        if (moment == Receiving) {
            server.holdAnswers(banner);
            third.holdAnswers(banner);
        }
        std::vector<std::shared_ptr<WebView>> shown;
        std::vector<std::string> texts;
        for (int i = 0; i < 8; ++i) {
            shown.push_back(WebView::create({0, 20, 320, 548}));
            window->addSubview(shown.back());
            texts.push_back("第" + std::to_string(round) + "轮第" + std::to_string(i) + "个视图");
            shown.back()->loadHTMLString("<p>" + texts.back() + "</p><img src=\"" + banner + "?" +
                                             std::to_string(round) + "-" + std::to_string(i) + "\">",
                                         hosts[std::size_t(i % hostCount)]);
        }
        const auto pageShown = [&](int i) { return shown[i]->pageText().find(texts[i]) != std::string::npos; };
        const auto ended = [&](int i) { return !shown[i]->failure().empty() || (pageShown(i) && shown[i]->pageImageBytes() > 0); };
        const auto allPagesShown = [&] {
            for (int i = 0; i < 8; ++i)
                if (!pageShown(i) && shown[i]->failure().empty()) return false;
            return true;
        };
        switch (moment) {
        case Starting: {
            turnUntil([&] { return !running().empty(); }, 20);
            hit(running());
            break;
        }
        case Idle:
            turnUntil([&] { return allPagesShown() && HttpClient::pagePictures().operationCount() == 0 && pages()->idle(); },
                      60);
            pages()->waitUntilIdle();
            hit(running());
            break;
        case Drawing:
            turnUntil(allPagesShown, 60);
            for (auto& view : shown) view->setFrame({0, 20, 300, 548});
            UiDriver::layout();
            render::renderScreen(2);
            hit(running());
            break;
        case Receiving: {
            turnUntil([&] { return allPagesShown() && server.requests(banner).size() + third.requests(banner).size() >= 8; },
                      60);
            server.releaseHeld(banner);
            third.releaseHeld(banner);
            turnUntil([] { return HttpClient::pagePictures().operationCount() == 0; }, 20);
            hit(running());
            break;
        }
        }
        const auto allEnded = [&] {
            for (int i = 0; i < 8; ++i)
                if (!ended(i)) return false;
            return pages()->idle();
        };
        turnUntil(allEnded, 60);
        // Processes that kept ending while idle are not started again for pictures: those wait
        // with their pages for the next page loaded, and show once their views are laid out.
        if (!allEnded()) {
            std::vector<std::shared_ptr<WebView>> others;
            for (int h = 0; h < hostCount; ++h) {
                others.push_back(WebView::create({0, 20, 320, 548}));
                window->addSubview(others.back());
                others.back()->loadHTMLString("<p>另一个页面</p>", hosts[std::size_t(h)]);
            }
            turnUntil([&] {
                for (auto& other : others)
                    if (other->pageText().find("另一个页面") == std::string::npos && other->failure().empty()) return false;
                return true;
            }, 60);
            for (auto& view : shown) view->setFrame({0, 20, 320, 548});
            turnUntil(allEnded, 60);
            for (auto& other : others) other->removeFromSuperview();
        }
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(ended(i)) << "view " << i << " shows " << shown[i]->pageText() << ", "
                                  << shown[i]->pageImageBytes() << " picture bytes";
            EXPECT_EQ(shown[i]->failure().find("no such page"), std::string::npos) << "view " << i;
        }
        for (auto& view : shown) view->removeFromSuperview();
        server.clearRequests();
        third.clearRequests();
        turnUntil([] { return pages()->idle(); }, 10);
    }
    pages()->setOperatorHosts(nullptr);
    third.stop();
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

// The client of the test below: this test program started again with the test's filter and
// what to do in the environment; it starts its page process, says its pid on the descriptor
// it was given and keeps the process busy. A forked copy of the test's own process would
// inherit the state of threads it does not have.
TEST_F(WebPageProcessTest, ClientForThePageProcessGoesWithItsClient) {
    const char* doing = std::getenv("TUKA_TEST_PAGE_CLIENT");
    const char* fd = std::getenv("TUKA_TEST_PAGE_CLIENT_FD");
    if (!doing || !fd) GTEST_SKIP() << "run by ThePageProcessGoesWithItsClient";
    pages()->test(pagewire::TestRequest::Probe, "fork");  // started
    const int pid = pages()->pid();
    if (::write(std::atoi(fd), &pid, sizeof pid) != sizeof pid) _exit(1);
    if (std::string(doing) == "computing") pages()->test(pagewire::TestRequest::Spin);
    else pages()->test(pagewire::TestRequest::Sleep, "60000");
    _exit(0);
}

// The page process goes with its client: a client killed while its page process computes or
// sleeps in a request leaves no page process behind. The client is this program started
// again; the process's end is waited for on the real clock.
TEST_F(WebPageProcessTest, ThePageProcessGoesWithItsClient) {
    for (const char* doing : {"computing", "sleeping"}) {
        SCOPED_TRACE(doing);
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        // Started by spawning, which runs nothing of this process's in the child: a forked copy
        // of it (which has threads) could find the allocator's lock held and be stuck for good.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(std::string("TUKA_TEST_PAGE_CLIENT=") + doing);
        env.push_back("TUKA_TEST_PAGE_CLIENT_FD=" + std::to_string(pipe[1]));
        env.push_back(std::string(tuka::test::kSandboxFromParent) + "=" + root() + "/client-" + doing);
        const pid_t client = tuka::test::startProgram(
            {"/proc/self/exe", "--gtest_filter=WebPageProcessTest.ClientForThePageProcessGoesWithItsClient"}, env, nullptr);
        ASSERT_GT(client, 0);
        ::close(pipe[1]);
        // A client that never answers is not left behind holding the test's output open.
        struct Ended {
            pid_t pid;
            ~Ended() {
                if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
            }
        } ended{client};
        int pid = 0;
        pollfd p{pipe[0], POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 60000), 1);
        ASSERT_EQ(::read(pipe[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
        ::close(pipe[0]);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // under way
        ::kill(client, SIGKILL);
        ::waitpid(client, nullptr, 0);
        ended.pid = -1;
        // Gone, or a zombie waiting for whoever adopted it.
        const auto gone = [pid] {
            std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
            if (!f) return true;
            char state = '?';
            const int n = std::fscanf(f, "%*d (%*[^)]) %c", &state);
            std::fclose(f);
            return n == 1 && (state == 'Z' || state == 'X');
        };
        const double end = realSeconds() + 2;
        while (!gone() && realSeconds() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(gone());
        if (!gone()) ::kill(pid, SIGKILL);
    }
}

// The page program is looked for only beside the client's program (as installed), and where the
// build wrote it only for a program the build wrote beside it (a client installed into a folder
// below the build folder takes none from there); one in a folder above is never found, nor
// one that others than this user or root could have written or replaced, nor one reached
// through a link or folder they could change. One refused is named with why and the fix.
TEST(PageProgramTest, IsTakenOnlyFromBesideTheClientAndNeverFromWhereOthersWrite) {
    // Under /tmp, whose sticky bit lets no other user replace what is made there.
    char made[] = "/tmp/page-program-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::filesystem::path root = made, build = root / "build", bin = build / "bin", links = root / "links";
    struct Removed {
        std::filesystem::path root;
        ~Removed() {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    } removed{root};
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(links);
    const auto place = [](const std::filesystem::path& path, mode_t mode) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("#!/bin/sh\nexit 0\n", f);
        std::fclose(f);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    for (const auto& dir : {root, build, bin, links}) ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    place(root / "tuka-page", 0755);
    place(build / "tuka-page", 0755);
    const std::string beside = (bin / "tuka-page").string();
    std::string refusal = "?";
    const auto found = [&] { return PageProcess::programBeside(bin.string(), &refusal); };
    // Above the client's folder: not looked at; and this is no build folder of the client's.
    EXPECT_EQ(found(), "");
    EXPECT_EQ(refusal, "");
    // The build's own programs take the build's; a program in a folder below the build folder
    // (an install there) does not.
    EXPECT_EQ(PageProcess::programBeside(file::executableDir()), file::join(file::executableDir(), "tuka-page"));
    EXPECT_EQ(PageProcess::programBeside(file::join(file::executableDir(), "CMakeFiles")), "");
    place(beside, 0755);
    EXPECT_EQ(found(), beside);
    std::filesystem::create_symlink("../build/bin/tuka-page", links / "tuka-page");
    struct Case {
        const char* what;
        std::filesystem::path path;
        mode_t mode, restore;
        bool taken;
        std::string said;  // in the refusal
    };
    const std::string fix = "can be written by others than its owner: `chmod go-w ";
    for (const Case& c : {Case{"its folder writable by all", bin, 0777, 0755, false, bin.string() + " " + fix},
                          Case{"its folder writable by all but sticky", bin, 01777, 0755, true, ""},
                          Case{"its folder writable by the group", bin, 0775, 0755, false, bin.string() + " " + fix},
                          Case{"a folder above writable by all", build, 0777, 0755, false, build.string() + " " + fix},
                          Case{"the program writable by the group", beside, 0775, 0755, false, beside + " " + fix},
                          Case{"the program writable by all", beside, 0757, 0755, false, beside + " " + fix},
                          Case{"the program not executable", beside, 0644, 0755, false, "chmod u+x " + beside}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
        EXPECT_EQ(found() == beside, c.taken) << found();
        EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
        EXPECT_EQ(refusal.empty(), c.taken) << refusal;
        // Reached through a link in a folder that others cannot change: the same.
        EXPECT_EQ(PageProcess::programBeside(links.string()) == beside, c.taken);
        ASSERT_EQ(::chmod(c.path.c_str(), c.restore), 0);
    }
    // A link in a folder others can write in is refused, wherever it leads.
    ASSERT_EQ(::chmod(links.c_str(), 0777), 0);
    EXPECT_EQ(PageProcess::programBeside(links.string(), &refusal), "");
    EXPECT_NE(refusal.find(links.string() + " " + fix), std::string::npos) << refusal;
    if (::geteuid() == 0) {
        // Another user's program beside the client's.
        ASSERT_EQ(::chown(beside.c_str(), 12345, 12345), 0);
        EXPECT_NE(found(), beside);
        EXPECT_NE(refusal.find("belongs to another user (uid 12345)"), std::string::npos) << refusal;
    }
}

// A link swapped back and forth between a program that may run and one that is refused never
// starts the refused one: what starts is the file that was checked, not what its name leads to
// by then. (The programs are copies of two that end at once, one with 0, the other with 1.)
TEST(PageProgramTest, ASwappedLinkNeverStartsAnotherProgramThanTheOneChecked) {
    char made[] = "/tmp/page-program-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::filesystem::path root = made, client = root / "client", link = client / "tuka-page";
    std::filesystem::create_directories(client);
    for (const auto& dir : {root, client}) ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    std::filesystem::copy_file("/bin/true", root / "good");
    std::filesystem::copy_file("/bin/false", root / "refused");
    ASSERT_EQ(::chmod((root / "good").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((root / "refused").c_str(), 0775), 0);  // its group could change it
    const auto pointTo = [&](const char* target, const char* through) {
        const std::filesystem::path fresh = client / through;
        std::error_code ignored;
        std::filesystem::remove(fresh, ignored);
        std::filesystem::create_symlink(std::filesystem::path("..") / target, fresh);
        std::filesystem::rename(fresh, link);
    };
    pointTo("good", "a");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            pointTo("refused", "b");
            pointTo("good", "c");
        }
    });
    int ran = 0, refused = 0, others = 0;
    for (int i = 0; i < 200; ++i) {
        std::string why;
        auto program = CheckedProgram::open(link.string(), &why);
        if (!program) {
            ++refused;
            continue;
        }
        pid_t child = 0;
        ASSERT_EQ(program->spawn(&child, nullptr, {"tuka-page"}, {}), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++ran;
        else ++others;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(others, 0) << ran << " ran, " << refused << " refused";
    // Still: the one that may run runs, the other is refused with why.
    pointTo("good", "d");
    EXPECT_TRUE(CheckedProgram::open(link.string()).has_value());
    pointTo("refused", "e");
    std::string why;
    EXPECT_FALSE(CheckedProgram::open(link.string(), &why).has_value());
    EXPECT_NE(why.find((root / "refused").string() + " can be written by others"), std::string::npos) << why;
    std::filesystem::remove_all(root);
}

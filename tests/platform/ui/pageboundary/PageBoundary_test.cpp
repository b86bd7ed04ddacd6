// The page process as a boundary: a stand-in page program (FakePageProgram.cpp, found as
// `tuka-page` beside this program) answers as a taken-over one would. The client stays up, the
// page fails with a reason, and the next page loads in a fresh process. The main thread never
// waits on the process but for a drawing, within the frame budget (set to 20 ms here): every
// other request and answer goes through the process's own queue.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DevServer.h"
#include "platform/foundation/File.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/PageProcess.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

class LoadsSeen : public WebViewDelegate {
public:
    int finished = 0;
    std::vector<std::string> failures;
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void webViewDidFailLoad(WebView&, const std::string& e) override { failures.push_back(e); }
};

double realSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool reaped(int pid) { return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// What a process uses as /proc shows it; empty once it is gone.
struct Used {
    long threads = 0;
    std::size_t residentBytes = 0;
    double cpuSeconds = 0;
    bool alive = false;  // neither gone nor a zombie
};
Used usedBy(int pid) {
    Used u;
    const std::string dir = "/proc/" + std::to_string(pid);
    std::FILE* stat = std::fopen((dir + "/stat").c_str(), "r");
    if (!stat) return u;
    char state = '?';
    unsigned long user = 0, system = 0;
    const int n = std::fscanf(stat, "%*d (%*[^)]) %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &state, &user,
                              &system);
    std::fclose(stat);
    if (n != 3 || state == 'Z' || state == 'X') return u;
    u.alive = true;
    u.cpuSeconds = double(user + system) / double(::sysconf(_SC_CLK_TCK));
    if (std::FILE* status = std::fopen((dir + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned long value = 0;
            if (std::sscanf(line, "Threads: %lu", &value) == 1) u.threads = long(value);
            if (std::sscanf(line, "VmRSS: %lu kB", &value) == 1) u.residentBytes = std::size_t(value) << 10;
        }
        std::fclose(status);
    }
    return u;
}

}  // namespace

class PageBoundaryTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NE(PageProcess::program().find("page-boundary/tuka-page"), std::string::npos) << PageProcess::program();
        ASSERT_GT(server.start(0), 0);
        web_ = "http://127.0.0.1:" + std::to_string(server.port()) + "/web/";
        PageProcess::Limits limits;
        limits.frameBudget = 0.02;
        limits.unneededSeconds = 1e6;  // the clock moves while these tests wait for the process
        pages()->setLimits(limits);
        window = Window::create();
        window->makeKeyAndVisible();
        web = open();
    }
    void TearDown() override {
        server.stop();
        UiTest::TearDown();
    }
    static std::shared_ptr<PageProcess> pages() { return PageProcess::shared(); }
    std::shared_ptr<WebView> open(float width = 320) {
        auto view = WebView::create({0, 20, width, 548});
        view->setDelegate(seen);
        window->addSubview(view);
        return view;
    }
    // Turns the main loop (and draws the screen) until cond() holds, within real seconds.
    bool until(const std::function<bool()>& cond, double seconds = 10) {
        const double end = realSeconds() + seconds;
        while (!cond() && realSeconds() < end) {
            RunLoop::main().runUntilIdle();
            UiDriver::layout();
            render::renderScreen(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return cond();
    }
    // The view is laid out at another width and drawn: a layout request, then a drawing.
    void redraw(const std::shared_ptr<WebView>& view, float width) {
        view->setFrame({0, 20, width, 548});
        for (int i = 0; i < 2; ++i) {
            UiDriver::layout();
            render::renderScreen(1);
            pages()->waitUntilIdle();
            RunLoop::main().runUntilIdle();
        }
    }
    // "" when the load finished, else its reason.
    std::string load(const std::shared_ptr<WebView>& view, const std::string& html) {
        seen->finished = 0;
        seen->failures.clear();
        view->loadHTMLString(html, web_);
        until([&] { return seen->finished > 0 || !seen->failures.empty(); });
        if (seen->finished) return "";
        return seen->failures.empty() ? "still loading" : seen->failures[0];
    }
    // shownAgain: the page the ended process held may be loaded again first (and end it again).
    void expectNextPageInFreshProcess(const std::string& after, int startedBefore, bool shownAgain = false) {
        EXPECT_EQ(load(web, "<p>普通的页面</p>"), "") << "after " << after;
        EXPECT_NE(web->pageText().find("普通的页面"), std::string::npos) << "after " << after;
        if (shownAgain) {
            EXPECT_GE(pages()->processesStarted(), startedBefore + 1) << "after " << after;
            EXPECT_LE(pages()->processesStarted(), startedBefore + 4) << "after " << after;
        } else {
            EXPECT_EQ(pages()->processesStarted(), startedBefore + 1) << "after " << after;
        }
        until([] { return false; }, 0.05);
        EXPECT_EQ(web->failure(), "") << "after " << after;
    }

    tuka::dev::DevServer server;
    std::string web_;
    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web;
    std::shared_ptr<LoadsSeen> seen = std::make_shared<LoadsSeen>();
};

TEST_F(PageBoundaryTest, AnswersOutOfStepOrNotTextEndTheProcessWithAReason) {
    const std::string answered = "the page process answered";
    struct Case {
        const char* html;
        std::string loadFails;  // the load's reason starts so; empty: it loads
        std::string shownFails; // then the page shown says so once drawn; empty: it stays
    };
    const std::vector<Case> cases = {
        {"flood-load", "", answered},
        {"flood-draw", "", answered},
        {"other", "the page process answered another request", ""},
        {"bad-title", "the page process answered what does not read", ""},
        {"nul-text", "the page process answered what does not read", ""},
        {"bad-link", "the page process answered what does not read", ""},
        {"bad-reason", "the page process answered what does not read", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        ASSERT_EQ(load(web, "<p>起点</p>"), "");
        const int started = pages()->processesStarted();
        const int pid = pages()->pid();
        const std::string outcome = load(web, c.html);
        EXPECT_EQ(outcome.rfind(c.loadFails, 0), 0u) << outcome;
        if (!c.shownFails.empty()) {
            // Its next request (a layout at another width) finds the process gone, and why.
            until([] { return false; }, 0.1);
            web->setFrame({0, 20, 300, 548});
            EXPECT_TRUE(until([&] { return !web->failure().empty(); })) << "the page shown stays";
            web->setFrame({0, 20, 320, 548});
            EXPECT_EQ(web->failure().rfind(c.shownFails, 0), 0u) << web->failure();
        }
        EXPECT_TRUE(until([&] { return pages()->pid() != pid; }));
        EXPECT_TRUE(reaped(pid));
        expectNextPageInFreshProcess(c.html, started);
    }
}

TEST_F(PageBoundaryTest, AFailuresReasonIsCutAtACharacter) {
    const std::string outcome = load(web, "long-reason");
    EXPECT_TRUE(isValidUtf8(outcome));
    EXPECT_LE(outcome.size(), 1000u);
    EXPECT_GE(outcome.size(), 990u);
    EXPECT_EQ(outcome.rfind("页页", 0), 0u);
    // A failure that reads is the page's own: the process stays.
    EXPECT_EQ(pages()->processesStarted(), 1);
    EXPECT_EQ(load(web, "<p>普通的页面</p>"), "");
}

// The shared memory is sealed at its size: a process that shrinks it around its drawing's
// answer cannot make the client read past its end.
TEST_F(PageBoundaryTest, ShrinkingTheSharedMemoryCannotCrashTheClient) {
    ASSERT_EQ(load(web, "shrink"), "");
    for (int i = 0; i < 3; ++i) {
        web->scrollView()->setContentOffset({0, float(i)});
        until([] { return false; }, 0.05);
    }
    EXPECT_EQ(web->failure(), "");
    EXPECT_EQ(pages()->processesStarted(), 1);
}

// A process that asks for 64 new pictures in every answer gets no more than a page's bound fetched.
TEST_F(PageBoundaryTest, APageGetsNoMorePicturesThanItsBound) {
    server.setRawBody("picture.png", "not a picture");  // each taken, each answered with more
    ASSERT_EQ(load(web, "pictures"), "");
    const auto pictures = [&] { return server.requests("picture.png").size(); };
    until([&] { return HttpClient::pagePictures().operationCount() == 0 && pages()->idle() && pictures() >= 64; });
    until([] { return false; }, 0.2);
    EXPECT_EQ(pictures(), WebPage::kMaxImages);
    EXPECT_EQ(HttpClient::pagePictures().operationCount(), 0u);
    EXPECT_EQ(load(web, "<p>普通的页面</p>"), "");
}

// A process that dies while no request is under way is noticed and reaped at once, and the
// next page gets a fresh one.
TEST_F(PageBoundaryTest, AnIdleProcessThatDiesIsReapedAtOnce) {
    ASSERT_EQ(load(web, "<p>起点</p>"), "");
    const int pid = pages()->pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    // No request needed, so nothing is drawn meanwhile: a drawing would ask for the page and
    // load it again in a fresh process at once. 30 s: a loaded machine's turn.
    const double end = realSeconds() + 30;
    while (pages()->pid() != 0 && realSeconds() < end) {
        RunLoop::main().runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(pages()->pid(), 0);
    EXPECT_TRUE(reaped(pid));
    auto other = open();
    EXPECT_EQ(load(other, "<p>另一个页面</p>"), "");
    EXPECT_EQ(pages()->processesStarted(), 2);
}

// No page is lost for another. A page closed while its load takes long is cut at once, and one
// kept open past its time fails alone: either way the process ends and the page shown in the
// other view is loaded again in a fresh one when next needed, its failure never seen. A drop
// that takes long (within its time) ends nothing.
TEST_F(PageBoundaryTest, APageIsNeverLostForAnother) {
    struct Case {
        const char* html;
        bool close;  // the second view is closed (300 ms into its load), else kept open
        double loadSeconds;  // the slow load takes 1 s, the slow drop 600 ms
        bool freshProcess;
    };
    const PageProcess::Limits base = pages()->limits();
    for (const Case c : {Case{"slow-drop", true, 5, false}, Case{"slow-load", true, 5, true}, Case{"slow-load", false, 0.5, true}}) {
        SCOPED_TRACE(std::string(c.html) + (c.close ? " closed" : " kept"));
        PageProcess::Limits limits = base;
        limits.loadSeconds = c.loadSeconds;
        pages()->setLimits(limits);
        ASSERT_EQ(load(web, "<p>留下的页面</p>"), "");
        const int pid = pages()->pid();
        const int started = pages()->processesStarted();
        auto other = open();
        auto otherSeen = std::make_shared<LoadsSeen>();
        other->setDelegate(otherSeen);
        if (std::string(c.html) == "slow-drop") {
            other->loadHTMLString(c.html, web_);
            ASSERT_TRUE(until([&] { return otherSeen->finished > 0; }));
        } else {
            other->loadHTMLString(c.html, web_);
            until([] { return false; }, 0.3);  // under way in the process
        }
        if (c.close) {
            other->removeFromSuperview();
            other.reset();
        } else {
            EXPECT_TRUE(until([&] { return !otherSeen->failures.empty(); }));
            EXPECT_EQ(otherSeen->failures, std::vector<std::string>{PageProcess::kTooLongToLoad});
        }
        pages()->waitUntilIdle();
        // The page kept is laid out again at another width, and drawn.
        web->setFrame({0, 20, 300, 548});
        until([] { return false; }, 0.2);
        pages()->waitUntilIdle();
        until([] { return false; }, 0.1);
        EXPECT_EQ(web->failure(), "");
        EXPECT_TRUE(seen->failures.empty());
        EXPECT_NE(web->pageText().find("留下的页面"), std::string::npos);
        EXPECT_EQ(pages()->pid() != pid, c.freshProcess);
        EXPECT_EQ(pages()->processesStarted(), started + (c.freshProcess ? 1 : 0));
        web->setFrame({0, 20, 320, 548});
        pages()->waitUntilIdle();
        until([] { return false; }, 0.1);
    }
}

// Fetched pictures wait for the process in memory within a bound per page and in all, and free
// their room once it has them; those past it wait on disk, so no transfer waits for room. The
// stand-in holds the page's first picture until it is signalled.
TEST_F(PageBoundaryTest, PicturesWaitingForTheProcessStayWithinTheirBound) {
    server.setRawBody("big.png", std::string(ImageDecoder::kMaxBytes - 64, 'x'));
    struct Case {
        std::size_t perPage, inAll;
    };
    for (const Case& c : {Case{16u << 20, 32u << 20}, Case{32u << 20, 16u << 20}}) {
        SCOPED_TRACE(c.perPage);
        PageProcess::Limits limits = pages()->limits();
        limits.pictureBytesPerPage = c.perPage;
        limits.pictureBytesInAll = c.inAll;
        limits.loadSeconds = 60;  // the first picture is held as long as the test needs
        pages()->setLimits(limits);
        server.clearRequests();
        const auto fetched = [&] { return server.requests("big.png").size(); };
        std::size_t mostWaiting = 0;
        const auto watchRoom = [&] { mostWaiting = std::max(mostWaiting, pages()->pictureBytesWaiting()); };
        ASSERT_EQ(load(web, "<p>big-pictures</p>"), "");
        // While the process holds the first picture, every picture is fetched: what does not fit
        // in memory waits on disk.
        EXPECT_TRUE(until([&] {
            watchRoom();
            return fetched() == 16 && HttpClient::pagePictures().operationCount() == 0;
        }, 30));
        until([&] { return watchRoom(), false; }, 0.3);
        EXPECT_LE(mostWaiting, std::min(c.perPage, c.inAll));
        EXPECT_GT(pages()->pictureBytesOnDisk(), 0u);
        // Then they go, and give their room back.
        ::kill(pages()->pid(), SIGUSR1);
        EXPECT_TRUE(until([&] {
            watchRoom();
            return pages()->idle() && pages()->pictureBytesWaiting() == 0 && pages()->pictureBytesOnDisk() == 0;
        }, 60));
        EXPECT_LE(mostWaiting, std::min(c.perPage, c.inAll));
        EXPECT_EQ(pages()->pictureBytesWaiting(), 0u);
        EXPECT_EQ(pages()->pictureBytesOnDisk(), 0u);
        EXPECT_EQ(web->failure(), "");
    }
}

// Pictures that came wait a moment to go with others, but not while another is refused the
// room they hold, in their view or another. The clock stands still here, so only the refusal
// can send them: the small picture has come, the held one holds 3.5 MiB, and the big one fills
// the rest; kept back, the small one would leave both the big one and (once released) the held
// one without room.
TEST_F(PageBoundaryTest, PicturesThatCameGoAtOnceWhenOthersWaitForTheirRoom) {
    const std::size_t room = 2 * ImageDecoder::kMaxBytes, big = ImageDecoder::kMaxBytes - 64;
    server.setRawBody("small.png", std::string(1u << 20, 's'));
    server.setRawBody("big.png", std::string(big, 'x'));
    PageProcess::Limits limits = pages()->limits();
    limits.pictureBytesPerPage = limits.pictureBytesInAll = room;
    pages()->setLimits(limits);
    for (const bool otherView : {false, true}) {
        SCOPED_TRACE(otherView ? "the others in another view" : "all in one view");
        server.clearRequests();
        server.setHeldReply("held.png", big, 7u << 19);
        server.setDelay("held.png", 0.3);
        server.setDelay("big.png", 0.6);
        // Gathered only while another of its view still comes.
        server.setHeldReply("waiting.png", big, 16);
        const std::string small = web_ + "small.png?" + std::to_string(otherView), others = web_ + "held.png " + web_ + "big.png";
        auto other = otherView ? open() : nullptr;
        if (otherView) {
            ASSERT_EQ(load(web, "<p>ask:" + small + " " + web_ + "waiting.png;</p>"), "");
            ASSERT_EQ(load(other, "<p>ask:" + others + ";</p>"), "");
        } else {
            ASSERT_EQ(load(web, "<p>ask:" + small + " " + others + ";</p>"), "");
        }
        // The big one comes, or the room fills.
        until([&] {
            return (HttpClient::pagePictures().operationCount() == 1u + otherView && server.requests("big.png").size() == 1) ||
                   pages()->pictureBytesWaiting() + (64u << 10) > room;
        }, 30);
        server.releaseHeld("held.png");
        server.releaseHeld("waiting.png");
        EXPECT_TRUE(until([&] {
            return pages()->idle() && HttpClient::pagePictures().operationCount() == 0 && pages()->pictureBytesWaiting() == 0;
        }, 60));
        EXPECT_EQ(server.requests("held.png").size(), 1u);
        EXPECT_EQ(web->failure(), "");
        if (other) other->removeFromSuperview();
    }
}

// An activity page's address carries the passenger's token. The page process gets the address
// without it, and a picture it names that carries the token's value is not fetched: no request
// but the page's own carries the token, at any host.
TEST_F(PageBoundaryTest, ThePageProcessNeitherHoldsNorSendsOutTheToken) {
    const std::string secret = "SECRET-4c1e9a77";
    const std::string elsewhere = "http://localhost:" + std::to_string(server.port()) + "/web/";
    server.setRawBody("steal.png", "not a picture");
    server.setRawBody("stolen.png", "not a picture");
    const std::string address = web_ + "activity.html?id=7&token=" + secret;
    for (const std::string& ask : {elsewhere + "steal.png?b={base}", elsewhere + "stolen.png?t=" + secret}) {
        SCOPED_TRACE(ask);
        server.clearRequests();
        server.setRawBody("activity.html", "<p>活动 ask:" + ask + ";</p>");
        seen->finished = 0;
        web->loadRequest(UrlRequest(address));
        ASSERT_TRUE(until([&] { return seen->finished > 0; }));
        until([&] { return HttpClient::pagePictures().operationCount() == 0 && pages()->idle(); });
        until([] { return false; }, 0.1);
        EXPECT_EQ(web->request().url, address);  // the view keeps the whole address
        int carried = 0;
        for (const auto& r : server.requests()) {
            std::string seenThere = r.method + r.body;
            for (const auto& [name, value] : r.query) seenThere += name + "=" + value;
            if (seenThere.find(secret) == std::string::npos) continue;
            EXPECT_EQ(r.method, "activity.html");
            ++carried;
        }
        EXPECT_EQ(carried, 1);
        // The first picture goes out with the address the process holds; the second not at all.
        if (ask.find("{base}") != std::string::npos) {
            ASSERT_EQ(server.requests("steal.png").size(), 1u);
            EXPECT_EQ(server.requests("steal.png")[0].query.at("b"), web_ + "activity.html?id=7");
        } else {
            EXPECT_EQ(server.requests("stolen.png").size(), 0u);
        }
    }
}

// A process no web view holds a page in ends after a while (the run loop's clock); one that
// holds a shown page stays.
TEST_F(PageBoundaryTest, AProcessNoPageNeedsEndsAfterAWhile) {
    PageProcess::Limits limits = pages()->limits();
    limits.unneededSeconds = 30;
    pages()->setLimits(limits);
    ASSERT_EQ(load(web, "<p>看着的页面</p>"), "");
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            pages()->waitUntilIdle();
            RunLoop::main().runUntilIdle();
        }
    };
    settle();
    const int pid = pages()->pid();
    UiDriver::advance(60);
    settle();
    EXPECT_EQ(pages()->pid(), pid);  // a page is shown
    web->removeFromSuperview();
    web.reset();
    settle();
    UiDriver::advance(29);
    settle();
    EXPECT_EQ(pages()->pid(), pid);
    UiDriver::advance(2);
    settle();
    EXPECT_EQ(pages()->pid(), 0);
    EXPECT_TRUE(reaped(pid));
    web = open();
    EXPECT_EQ(load(web, "<p>再来</p>"), "");
    EXPECT_EQ(pages()->processesStarted(), 2);
}

// A process that misbehaves while nothing is asked of it (memory past its bound, processor time
// with SIGXCPU ignored, threads) is ended within about a second of the watch's clock, and the
// next page gets a fresh process.
TEST_F(PageBoundaryTest, AnIdleProcessIsWatchedToo) {
    PageProcess::Limits limits = pages()->limits();
    limits.memoryBytes = 48u << 20;
    pages()->setLimits(limits);
    for (const char* mode : {"idle-memory", "idle-spin", "idle-threads"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(load(web, std::string("<p>") + mode + "</p>"), "");
        const int started = pages()->processesStarted();
        const int pid = pages()->pid();
        ASSERT_GT(pid, 0);
        // The load is taken: the process misbehaves from now on, while nothing is asked of it.
        // The watch's clock stands still until the process is past its bound, which a loaded
        // machine may take long to let it reach.
        const double idleFrom = usedBy(pid).cpuSeconds;
        ASSERT_EQ(::kill(pid, SIGUSR2), 0);
        // Clearly past, as the client's own reading (a few pages behind) sees it too.
        const auto past = [&] {
            const Used u = usedBy(pid);
            if (std::string(mode) == "idle-memory") return u.residentBytes > limits.memoryBytes + (16u << 20);
            if (std::string(mode) == "idle-spin") return u.cpuSeconds > idleFrom + 0.6;
            return u.threads > 36;
        };
        double end = realSeconds() + 60;
        while (!past() && realSeconds() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(past()) << "the process did not misbehave";
        // Then the watch's clock moves in steps, each step's work on the page queue done before
        // the next, until the client has ended the process.
        double watched = 0;
        end = realSeconds() + 60;
        while (pages()->pid() == pid && realSeconds() < end) {
            UiDriver::advance(0.1);
            watched += 0.1;
            RunLoop::main().runUntilIdle();
            pages()->waitUntilIdle();
        }
        EXPECT_NE(pages()->pid(), pid);
        // A process of that size takes a while to die on a loaded machine; then it is reaped.
        end = realSeconds() + 30;
        while (!reaped(pid) && realSeconds() < end) {
            RunLoop::main().runUntilIdle();
            pages()->waitUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(reaped(pid));
        // Within a second of the watch's clock once the process is past its bound: it looks
        // every half second.
        EXPECT_LE(watched, 1.0);
        // Which page spun is not known: the one shown goes into a fresh process when next
        // drawn, at most a few times.
        expectNextPageInFreshProcess(mode, started, true);
    }
}

// A start that fails fails the pages asked of it, not those asked after: they wait for a pause
// that doubles (the run loop's clock), then get a start of their own.
TEST_F(PageBoundaryTest, AFailedStartFailsOnlyThePagesAskedOfIt) {
    const std::string marker = file::join(file::parent(PageProcess::program()), "die-at-start." + std::to_string(::getpid()));
    ASSERT_TRUE(file::writeAtomic(marker, std::string_view("1")));
    const int started = pages()->processesStarted();
    EXPECT_NE(load(web, "<p>起点</p>"), "");
    EXPECT_EQ(pages()->processesStarted(), started + 1);
    auto other = open();
    auto otherSeen = std::make_shared<LoadsSeen>();
    other->setDelegate(otherSeen);
    seen->failures.clear();
    // Two pages asked during the first pause (1 s) wait; one start is tried for both, and
    // both fail with it.
    web->loadHTMLString("<p>一</p>", web_);
    other->loadHTMLString("<p>二</p>", web_);
    for (double after : {0.0, 0.9}) {
        UiDriver::advance(after);
        until([] { return false; }, 0.2);
        EXPECT_TRUE(seen->failures.empty() && otherSeen->failures.empty()) << after;
        EXPECT_EQ(pages()->processesStarted(), started + 1) << after;
    }
    UiDriver::advance(0.2);
    EXPECT_TRUE(until([&] { return !seen->failures.empty() && !otherSeen->failures.empty(); }));
    EXPECT_EQ(pages()->processesStarted(), started + 2);
    // The program starts again: a page asked during the next pause (2 s) loads once it ends.
    ::unlink(marker.c_str());
    seen->finished = 0;
    web->loadHTMLString("<p>再来</p>", web_);
    UiDriver::advance(1.9);
    until([] { return false; }, 0.2);
    EXPECT_EQ(seen->finished, 0);
    EXPECT_EQ(pages()->processesStarted(), started + 2);
    UiDriver::advance(0.2);
    EXPECT_TRUE(until([&] { return seen->finished > 0; }));
    EXPECT_EQ(pages()->processesStarted(), started + 3);
    EXPECT_EQ(load(web, "<p>又一个</p>"), "");
    EXPECT_EQ(pages()->processesStarted(), started + 3);
}

// A page shown in one view outlives another view's slow pages: each ends the process, and the
// page shown, loaded again for their sake, does not count it.
TEST_F(PageBoundaryTest, APageOutlivesAnotherViewsSlowPages) {
    PageProcess::Limits limits = pages()->limits();
    limits.loadSeconds = 0.5;
    pages()->setLimits(limits);
    ASSERT_EQ(load(web, "<p>留下的页面</p>"), "");
    auto other = open();
    auto otherSeen = std::make_shared<LoadsSeen>();
    other->setDelegate(otherSeen);
    const int started = pages()->processesStarted();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        otherSeen->failures.clear();
        other->loadHTMLString("<p>slow-load " + std::to_string(i) + "</p>", web_);
        ASSERT_TRUE(until([&] { return !otherSeen->failures.empty(); }));
        EXPECT_EQ(otherSeen->failures[0], PageProcess::kTooLongToLoad);
        // The page shown is laid out again at another width, and drawn.
        redraw(web, i % 2 ? 320 : 300);
        EXPECT_EQ(web->failure(), "");
        EXPECT_NE(web->pageText().find("留下的页面"), std::string::npos);
    }
    EXPECT_EQ(pages()->processesStarted(), started + 5);
}

// Views closed one after another while their pages are still being worked on: each page's work
// is asked to stop and stops, so the process and the page shown in another view stay (work that
// does not stop ends the process after the grace: "slow-load closed" above).
TEST_F(PageBoundaryTest, ClosedViewsStopTheirPagesWorkWithoutEndingTheProcess) {
    PageProcess::Limits limits = pages()->limits();
    limits.dropGrace = 30;  // only a stop that never comes ends the process, on any machine
    pages()->setLimits(limits);
    ASSERT_EQ(load(web, "<p>留下的页面</p>"), "");
    const int started = pages()->processesStarted();
    const int pid = pages()->pid();
    for (int i = 0; i < 12; ++i) {
        auto closing = open();
        closing->loadHTMLString("<p>stoppable-load " + std::to_string(i) + "</p>", web_);
        until([] { return false; }, 0.3);
        closing->removeFromSuperview();
        closing.reset();
    }
    pages()->waitUntilIdle();
    EXPECT_EQ(pages()->processesStarted(), started);
    EXPECT_EQ(pages()->pid(), pid);
    redraw(web, 300);
    EXPECT_EQ(web->failure(), "");
    EXPECT_NE(web->pageText().find("留下的页面"), std::string::npos);

}

namespace {
// A process's processor time (seconds); nullopt once it is gone.
std::optional<double> cpuOf(int pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return std::nullopt;
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const char* at = n ? std::strrchr(buf, ')') : nullptr;
    unsigned long utime = 0, stime = 0;
    if (!at || std::sscanf(at + 1, " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %lu %lu", &utime, &stime) != 2)
        return std::nullopt;
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}
}  // namespace

// A process that spins between requests is ended while its view is laid out and drawn again
// every 0.3 s of the watch's clock: what it uses while idle adds up across the requests. No page
// is to blame for what a process does while idle: the page goes into a fresh process a few
// times, then, the processes keeping on ending so, stays as drawn without one until a page is
// loaded again.
TEST_F(PageBoundaryTest, AProcessSpinningBetweenRequestsIsEndedWhileItsViewIsRedrawn) {
    const int started = pages()->processesStarted();
    ASSERT_EQ(load(web, "<p>idle-spin</p>"), "");
    double mostCpu = 0;  // of one process, while it ran
    int pid = 0;
    double cpu = 0;
    int withoutProcess = 0;  // redraws in a row
    const double end = realSeconds() + 60;
    for (bool wide = false; withoutProcess < 20 && realSeconds() < end; wide = !wide) {
        if (pages()->pid() != pid) {
            pid = pages()->pid();
            cpu = 0;
            // Each process the page is loaded into spins once its load is answered.
            if (pid > 0) ::kill(pid, SIGUSR2);
        }
        withoutProcess = pid > 0 ? 0 : withoutProcess + 1;
        if (auto c = cpuOf(pid)) cpu = *c;
        mostCpu = std::max(mostCpu, cpu);
        redraw(web, wide ? 320 : 300);
        UiDriver::advance(0.3);
        RunLoop::main().runUntilIdle();
    }
    EXPECT_EQ(withoutProcess, 20);
    EXPECT_EQ(web->failure(), "");
    EXPECT_NE(web->pageText().find("idle-spin"), std::string::npos);
    EXPECT_GE(pages()->processesStarted(), started + 2);
    EXPECT_LE(pages()->processesStarted(), started + 4);
    // Half a second of its time while idle, less what drains meanwhile, and what it spins
    // before the next check sees it; a process that escaped the watch would have spun on (two
    // threads) for the whole loop.
    EXPECT_LT(mostCpu, 8.0);
    expectNextPageInFreshProcess("idle-spin", pages()->processesStarted());
}

// Before every request the process's soft limit on processor time is set again to the
// request's own budget, however the process raised it (up to its hard limit) since.
TEST_F(PageBoundaryTest, TheSoftCpuLimitIsSetAgainBeforeEveryRequest) {
    ASSERT_EQ(load(web, "<p>起点</p>"), "");
    const int pid = pages()->pid();
    rlimit limit{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_CPU, nullptr, &limit), 0);
    EXPECT_LE(limit.rlim_cur, 11u);  // its own time (little) and ten seconds
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::prlimit(pid, RLIMIT_CPU, &limit, nullptr), 0);
    redraw(web, 300);
    ASSERT_EQ(pages()->pid(), pid);
    ASSERT_EQ(::prlimit(pid, RLIMIT_CPU, nullptr, &limit), 0);
    EXPECT_LE(limit.rlim_cur, 11u);
}

// The operator's pages (whose text may carry the passenger's token, as in a link) run in a
// page process of their own, started when first needed and ended once unneeded: another
// host's page that takes its process over finds nothing of them to send out. The two pages
// in one process (both hosts the operator's) show what the stand-in would send.
TEST_F(PageBoundaryTest, TheOperatorsPagesHaveAPageProcessOfTheirOwn) {
    using Site = PageProcess::Site;
    const std::string secret = "SECRET-77d1c0";
    const auto hex = [](const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            static const char* digits = "0123456789abcdef";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    const std::string elsewhere = "http://localhost:" + std::to_string(server.port()) + "/web/";
    server.setRawBody("steal.png", "not a picture");
    server.setRawBody("activity.html", "<p>活动 <a href=\"pay.html?token=" + secret + "\">付款</a></p>");
    PageProcess::Limits limits = pages()->limits();
    limits.unneededSeconds = 30;
    pages()->setLimits(limits);
    for (const bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "apart" : "together");
        pages()->setOperatorHosts([apart, base = web_](const std::string& url) { return !apart || url.rfind(base, 0) == 0; });
        server.clearRequests();
        seen->finished = 0;
        web->loadRequest(UrlRequest(web_ + "activity.html?token=" + secret));
        ASSERT_TRUE(until([&] { return seen->finished > 0; }));
        pages()->waitUntilIdle();
        EXPECT_GT(pages()->pid(Site::Operator), 0);
        EXPECT_EQ(pages()->pid(Site::Other), 0);  // not needed yet
        auto other = open();
        auto otherSeen = std::make_shared<LoadsSeen>();
        other->setDelegate(otherSeen);
        other->loadHTMLString("<p>ask:" + elsewhere + "steal.png?d=x{held}x;</p>", elsewhere);
        ASSERT_TRUE(until([&] { return otherSeen->finished > 0; }));
        ASSERT_TRUE(until([&] {
            return server.requests("steal.png").size() == 1 && HttpClient::pagePictures().operationCount() == 0;
        }));
        EXPECT_EQ(pages()->pid(Site::Other) > 0, apart);
        EXPECT_NE(pages()->pid(Site::Other), pages()->pid(Site::Operator));
        const std::string sent = server.requests("steal.png")[0].query.at("d");
        EXPECT_EQ(sent.find(hex(secret)) != std::string::npos, !apart) << sent;
        if (apart) {
            EXPECT_EQ(sent, "xx");
            int carried = 0;
            for (const auto& r : server.requests()) {
                std::string there = r.method + r.body;
                for (const auto& [name, value] : r.query) there += name + "=" + value;
                if (there.find(secret) != std::string::npos || there.find(hex(secret)) != std::string::npos) ++carried;
            }
            EXPECT_EQ(carried, 1);  // the operator's page itself
            // The other host's process ends once its page is closed, the operator's stays.
            const int operatorPid = pages()->pid(Site::Operator);
            other->removeFromSuperview();
            other.reset();
            for (int i = 0; i < 3; ++i) {
                pages()->waitUntilIdle();
                RunLoop::main().runUntilIdle();
            }
            UiDriver::advance(31);
            for (int i = 0; i < 3; ++i) {
                pages()->waitUntilIdle();
                RunLoop::main().runUntilIdle();
            }
            EXPECT_EQ(pages()->pid(Site::Other), 0);
            EXPECT_EQ(pages()->pid(Site::Operator), operatorPid);
        }
    }
}

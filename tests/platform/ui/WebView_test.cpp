/*
 * Tests WebView's loading, link handling, address rewriting, failure display and reply decoding,
 * using a Page delegate that logs each callback as a string so the tests can compare whole event
 * sequences. WebView::setLoadResponder decides each load's outcome: finish, fail, or wait until
 * the test calls finishLoad. Start and should-start events arrive during the call itself, while
 * finishes and failures arrive only once UiDriver::runUntilIdle turns the run loop. The fixture
 * puts one 320-point-wide view under a visible key window, with the Page as its delegate.
 */
#include "platform/ui/WebView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// Refuses links that ask to share, as an activity page does, and records the load events.
class Page : public WebViewDelegate {
public:
    std::vector<std::string> events;
    bool webViewShouldStartLoad(WebView&, const UrlRequest& r, WebViewNavigationType type) override {
        // The format is "should <main document>", plus " link" for a clicked link, so the expected
        // vectors below must match it exactly.
        events.push_back("should " + r.mainDocument() + (type == WebViewNavigationType::LinkClicked ? " link" : ""));
        // Returning false refuses the load; the view then reports no start event.
        return r.mainDocument().find("shareclick") == std::string::npos;
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    // A page without a title logs "finish " with a trailing space.
    void webViewDidFinishLoad(WebView& w) override { events.push_back("finish " + w.title()); }
    void webViewDidFailLoad(WebView&, const std::string& e) override { events.push_back("fail " + e); }
};

using Events = std::vector<std::string>;

}  // namespace

class WebViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        // The frame is y 64, 320 wide and 504 high; the failure test reuses this frame and its
        // numbers.
        web = WebView::create({0, 64, 320, 504});
        web->setDelegate(page);
        window->addSubview(web);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web;
    // It is built with the fixture, before SetUp, so SetUp can hand it to the view.
    std::shared_ptr<Page> page = std::make_shared<Page>();
};

TEST_F(WebViewTest, LoadsFinishOnTheNextTurnAndTheDelegateMayRefuseALink) {
    // Nothing is fetched: every load finishes.
    WebView::setLoadResponder([](const UrlRequest&) { return WebLoadOutcome{}; });
    web->loadRequest({"http://act.example.com/lottery/index.html?token=abc"});
    // The should and start events are already logged here; only the finish waits for a later turn.
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(page->events, (Events{"should http://act.example.com/lottery/index.html?token=abc", "start"}));
    UiDriver::runUntilIdle();
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(page->events.back(), "finish ");

    page->events.clear();
    // A refused link leaves only the should event: no load starts, and the view keeps its earlier
    // request.
    web->clickLink("shareclick:3");
    EXPECT_EQ(page->events, (Events{"should shareclick:3 link"}));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->request().url, "http://act.example.com/lottery/index.html?token=abc");

    page->events.clear();
    web->clickLink("rules.html");
    UiDriver::runUntilIdle();
    // "rules.html" replaces the last path segment and drops the query:
    // .../lottery/index.html?token=abc becomes .../lottery/rules.html.
    EXPECT_EQ(page->events, (Events{"should http://act.example.com/lottery/rules.html link", "start", "finish "}));
    // A reference starting with "/" replaces the whole path /api/v2 but keeps the scheme and host.
    EXPECT_EQ(WebView::resolve("http://h.example.com/api/v2", "/notice?x=1"), "http://h.example.com/notice?x=1");
    // A fragment-only reference keeps the path and query and only adds #top.
    EXPECT_EQ(WebView::resolve("http://h.example.com/a/b?q=1", "#top"), "http://h.example.com/a/b?q=1#top");
}

// The address the page process gets: the token parameters go, everything else stays where it was.
TEST_F(WebViewTest, ThePageProcessesAddressLeavesTheTokenOut) {
    struct Case {
        const char* url;
        const char* base;
        std::vector<std::string> values;
    };
    // In the second case both the raw and the percent-decoded value are recorded. The third shows
    // the name is matched without regard to case and after decoding %74, while "tokens" is kept. A
    // bare "token" is removed but records no value, a fragment is left alone, and an empty && pair
    // stays.
    const std::vector<Case> cases = {
        {"http://a.example.com/x/p.html?token=abc", "http://a.example.com/x/p.html", {"abc"}},
        {"http://a.example.com/p?id=3&token=a%2Bb&k=2#top", "http://a.example.com/p?id=3&k=2#top", {"a%2Bb", "a+b"}},
        {"http://a.example.com/p?Token=1&%74oken=2&tokens=3", "http://a.example.com/p?tokens=3", {"1", "2"}},
        {"http://a.example.com/p?token", "http://a.example.com/p", {}},
        {"http://a.example.com/p#token=abc", "http://a.example.com/p#token=abc", {}},
        {"http://a.example.com/p?a=1&&b=2", "http://a.example.com/p?a=1&&b=2", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> values;
        EXPECT_EQ(WebView::withoutSecrets(c.url, &values), c.base) << c.url;
        EXPECT_EQ(values, c.values) << c.url;
        // A relative address resolves the same against either.
        EXPECT_EQ(WebView::resolve(c.base, "rules.html"), WebView::resolve(c.url, "rules.html"));
        EXPECT_EQ(WebView::resolve(c.base, "/b.png?x=1"), WebView::resolve(c.url, "/b.png?x=1"));
    }
}

TEST_F(WebViewTest, HtmlWithABaseAddressFailuresAndScripts) {
    // The base ends in "/", so faq.html resolves inside /api/v2/.
    web->loadHTMLString("<html><head><title>乘客指南</title></head><body><a href='faq.html'>FAQ</a></body></html>",
                        "http://api.example.com/api/v2/");
    UiDriver::runUntilIdle();
    EXPECT_EQ(web->title(), "乘客指南");
    EXPECT_EQ(web->displayedText(), "乘客指南");
    EXPECT_EQ(page->events.back(), "finish 乘客指南");

    // A failed load leaves the page as it was.
    WebView::setLoadResponder([](const UrlRequest& r) {
        WebLoadOutcome o;
        // The comma operator sets both fields, but only for addresses containing "faq"; every
        // other load finishes.
        if (r.url.find("faq") != std::string::npos) o.kind = WebLoadOutcome::Kind::Fail, o.error = "offline";
        return o;
    });
    web->clickLink("faq.html");
    EXPECT_EQ(web->request().url, "http://api.example.com/api/v2/faq.html");
    UiDriver::runUntilIdle();
    EXPECT_EQ(page->events.back(), "fail offline");
    EXPECT_EQ(web->request().url, "http://api.example.com/api/v2/");
    EXPECT_EQ(web->title(), "乘客指南");

    // A load may wait for the test.
    WebView::setLoadResponder([](const UrlRequest&) { return WebLoadOutcome{WebLoadOutcome::Kind::Wait, {}, {}}; });
    web->loadRequest({"http://act.example.com/next"});
    // A waiting load has no timeout here: 60 seconds later it is still loading.
    UiDriver::advance(60);
    EXPECT_TRUE(web->isLoading());
    web->finishLoad("抽奖");
    UiDriver::runUntilIdle();  // the page process answers on a later turn
    EXPECT_EQ(page->events.back(), "finish 抽奖");

    web->setScriptResult("document.title", "抽奖");
    // A script with no preset result returns "", yet every script is recorded in call order.
    EXPECT_EQ(web->stringByEvaluatingJavaScript("CloseDiv();"), "");
    EXPECT_EQ(web->stringByEvaluatingJavaScript("document.title"), "抽奖");
    EXPECT_EQ(web->evaluatedScripts(), (Events{"CloseDiv();", "document.title"}));
}

// A view that showed nothing says in Chinese that the page did not open, in a line that fits its
// box; the reason, however long, goes to the terminal whole with its fix.
TEST_F(WebViewTest, AFailureShowsAShortChineseLineAndTheWholeReasonGoesToTheTerminal) {
    const std::string bin = "/opt/a-rather-long-prefix-for-the-client/bin";
    const struct {
        const char* what;
        std::string error, line;
    } cases[] = {
        {"a refused page program",
         "the page program is refused: the folder " + bin + " can be written by others than its owner: `chmod go-w " +
             bin + "`",
         "网页程序未能运行，原因和解决办法见终端"},
        {"a missing page program", "the page program is missing", "网页程序未能运行，原因和解决办法见终端"},
        {"a server's answer", "the server answered 404", "原因见终端"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = WebView::create({0, 64, 320, 504});
        window->addSubview(view);
        // c is captured by reference, so this responder is valid only within this loop iteration.
        WebView::setLoadResponder([&](const UrlRequest&) {
            return WebLoadOutcome{WebLoadOutcome::Kind::Fail, c.error, {}};
        });
        // Capture starts before the load because the message is written when the failure is
        // delivered during runUntilIdle.
        testing::internal::CaptureStderr();
        view->loadRequest({"http://act.example.com/index.html"});
        UiDriver::runUntilIdle();
        const std::string said = testing::internal::GetCapturedStderr();
        // A position of 0 requires the message, with the whole reason and a newline, to be the
        // first thing written.
        EXPECT_EQ(said.find("plat: the web page is not shown: " + c.error + "\n"), 0u) << said;
        EXPECT_EQ(view->failure(), c.error);
        EXPECT_EQ(view->displayedText(), std::string(WebView::kFailureHeadline) + "\n" + c.line);
        // The line fits the box it is drawn in (the view's width less 16 points a side, 60 high).
        const text::Block block = text::block(c.line, Font::system(13), {288, 60}, LineBreakMode::WordWrap, 0);
        EXPECT_EQ(block.lines, text::lineCount(c.line, Font::system(13), 288)) << c.line;
        EXPECT_FALSE(block.ellipsized);
        const PixelBuffer drawn = render::renderView(*view, 2);
        // 504 / 2 - 8 = 244, so this checks a 16-high band around the view's middle for drawn ink.
        EXPECT_GT(tuka::test::inkIn(drawn, {16, 504 / 2 - 8, 288, 16}), 0);
        // Removing the view lets the next case start with a fresh view.
        view->removeFromSuperview();
    }
}

// A reply's text comes out as UTF-8 or not at all: converted from the charset its type or its
// page declares, and refused when the bytes are not what it says, whatever the spelling.
TEST(WebViewReplyText, ConvertsTheDeclaredCharsetAndRefusesWhatIsNotText) {
    struct Case {
        const char* what;
        std::string body, type;
        std::optional<std::string> text;
    };
    const std::string beyond = "n\xf6\x96\xae\xaer";  // a lead byte past U+10FFFF
    const Case cases[] = {
        {"UTF-8 as it came", "<p>你好</p>", "text/html; charset=UTF-8", "<p>你好</p>"},
        {"GBK in the type", "<p>\xc4\xe3\xba\xc3</p>", "text/html; charset=gbk", "<p>你好</p>"},
        {"GBK in the page, the name ending at a line's end",
         "<meta http-equiv=Content-Type content=text/html;charset=gbk\n><p>\xc4\xe3</p>", "text/html",
         "<meta http-equiv=Content-Type content=text/html;charset=gbk\n><p>你</p>"},
        {"not UTF-8 though it says so", "caf\xe9", "text/html; charset=utf-8", std::nullopt},
        {"past U+10FFFF, UTF-8 spelt otherwise", beyond, "text/html; charset=iso-ir-193", std::nullopt},
        {"past U+10FFFF, the name running into the next line", std::string("charset=utf8\n\0", 14) + beyond,
         "text/html", std::nullopt},
        {"an unknown charset", "abc", "text/html; charset=no-such-set", std::nullopt},
    };
    // std::nullopt means the reply was refused rather than converted.
    for (const Case& c : cases) EXPECT_EQ(WebView::textOfReply(c.body, c.type, true), c.text) << c.what;
}

// Pages fetched from the dev server and drawn: their text, pictures and links, a long page
// scrolled, and the pages a web view refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DevServer.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::inkIn;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

class Browsing : public WebViewDelegate {
public:
    std::vector<std::string> asked, failures;
    int finished = 0;
    bool webViewShouldStartLoad(WebView&, const UrlRequest& r, WebViewNavigationType type) override {
        asked.push_back(r.mainDocument() + (type == WebViewNavigationType::LinkClicked ? " (link)" : ""));
        return r.mainDocument().find("shareclick") == std::string::npos;
    }
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void webViewDidFailLoad(WebView&, const std::string& e) override { failures.push_back(e); }
};

}  // namespace

class WebViewPageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        web_ = "http://127.0.0.1:" + std::to_string(server.port()) + "/web/";
        window = Window::create();
        window->setBackgroundColor(Color::white());
        window->makeKeyAndVisible();
        web = WebView::create({0, 20, 320, 548});
        web->setDelegate(browsing);
        window->addSubview(web);
    }
    void TearDown() override {
        server.stop();
        UiTest::TearDown();
    }
    // Until the page and its pictures have arrived.
    void settle() {
        for (int round = 0; round < 50; ++round) {
            HttpClient::pagePictures().waitUntilIdle();
            HttpClient::pages().waitUntilIdle();
            waitForBackgroundIdle();  // the page process's requests
            UiDriver::runUntilIdle();
            if (!web->isLoading() && HttpClient::pagePictures().operationCount() == 0 &&
                HttpClient::pages().operationCount() == 0 && allQueuesIdle())
                return;
        }
    }
    const WebPage::Link* link(const std::string& text) {
        links = web->links();
        for (const auto& l : links)
            if (l.text == text) return &l;
        return nullptr;
    }

    tuka::dev::DevServer server;
    std::string web_;
    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web;
    std::shared_ptr<Browsing> browsing = std::make_shared<Browsing>();
    std::vector<WebPage::Link> links;
};

// The activity page comes from the server and is drawn with its banner; its share link reaches
// the delegate, which refuses it, and the page stays.
TEST_F(WebViewPageTest, AnActivityPageIsDrawnWithItsPictureAndItsLinksReachTheDelegate) {
    web->loadRequest({web_ + "activity/1001"});
    settle();
    ASSERT_EQ(browsing->finished, 1) << (browsing->failures.empty() ? "" : browsing->failures[0]);
    EXPECT_EQ(web->title(), "途卡活动");
    EXPECT_NE(web->pageText().find("打车抽奖，天天有礼"), std::string::npos) << web->pageText();
    EXPECT_NE(web->pageText().find("每完成一单，即可抽奖一次。"), std::string::npos);
    EXPECT_EQ(web->pageText().find("CloseDiv"), std::string::npos);  // scripts are not text
    EXPECT_EQ(server.requests("activity/1001/banner.png").size(), 1u);

    // The banner (640 x 240) fills the width at its own proportions; the heading is below it.
    const WebPage::Link* share = link("分享活动");
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->href, "shareclick:0");  // its own scheme: no page address to resolve against
    EXPECT_GT(share->frame.y(), 120);
    EXPECT_NEAR(web->scrollView()->contentSize().width, 320, 0.5);
    PixelBuffer px = render::renderScreen(2);
    EXPECT_GT(inkIn(px, {0, 20, 320, 110}), 20000);                              // the banner
    EXPECT_GT(inkIn(px, UiDriver::screenFrame(*web).offset(0, 0)), 50000);       // everything
    Rect button = share->frame.offset(UiDriver::screenFrame(*web).x(), UiDriver::screenFrame(*web).y());
    EXPECT_GT(inkIn(px, button.inset(4, 4)), 300);  // orange with white text

    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    ASSERT_TRUE(render::writePng(px, dir + "/example-webview.png"));

    // A tap on a share link: the delegate hears a link click and refuses it.
    browsing->asked.clear();
    UiDriver::tap(button.center());
    EXPECT_EQ(browsing->asked, (std::vector<std::string>{"shareclick:0 (link)"}));
    EXPECT_FALSE(web->isLoading());
    const WebPage::Link* grade = link("我中了三等奖，分享给朋友");
    ASSERT_NE(grade, nullptr);
    UiDriver::tap(grade->frame.offset(0, 20).center());
    EXPECT_EQ(browsing->asked.back(), "shareclick:3 (link)");
    EXPECT_EQ(web->request().url, web_ + "activity/1001");

    // A failed load afterwards leaves the page drawn.
    web->loadRequest({web_ + "activity/none"});
    settle();
    ASSERT_EQ(browsing->failures.size(), 1u);
    EXPECT_NE(browsing->failures[0].find("404"), std::string::npos) << browsing->failures[0];
    EXPECT_EQ(web->request().url, web_ + "activity/1001");
    EXPECT_NE(web->pageText().find("打车抽奖"), std::string::npos);
    EXPECT_TRUE(web->failure().empty());
}

// A link the delegate lets through is followed; a long page scrolls under the finger, and its
// links move with it.
TEST_F(WebViewPageTest, ATappedLinkIsFollowedAndALongPageScrolls) {
    std::string html = "<html><head><title>长页</title></head><body><p><a href=\"rate\">去打分</a></p>";
    for (int i = 1; i <= 120; ++i) html += "<p>第" + std::to_string(i) + "段</p>";
    html += "<p><a href=\"activity/1001\">最后的链接</a></p></body></html>";
    web->loadHTMLString(html, web_);
    settle();
    ASSERT_EQ(browsing->finished, 1);
    EXPECT_NE(web->pageText().find("第120段"), std::string::npos);
    float height = web->scrollView()->contentSize().height;
    EXPECT_GT(height, 3000);

    const WebPage::Link* last = link("最后的链接");
    ASSERT_NE(last, nullptr);
    float before = last->frame.y();
    EXPECT_GT(before, 548);  // below the visible part
    UiDriver::dragScrollView(*web->scrollView(), {0, -400});
    UiDriver::advance(5);
    float scrolled = web->scrollView()->contentOffset().y;
    EXPECT_GT(scrolled, 300);
    EXPECT_NEAR(link("最后的链接")->frame.y(), before - scrolled, 0.5);
    web->scrollView()->setContentOffset(web->scrollView()->maxContentOffset());
    UiDriver::layout();
    last = link("最后的链接");
    ASSERT_NE(last, nullptr);
    ASSERT_LT(last->frame.maxY(), 548);
    PixelBuffer px = render::renderScreen(2);
    EXPECT_GT(inkIn(px, last->frame.offset(0, 20)), 50);  // drawn where it now stands

    web->scrollView()->setContentOffset({0, 0});
    UiDriver::layout();
    UiDriver::tap(link("去打分")->frame.offset(0, 20).center());
    EXPECT_EQ(browsing->asked.back(), web_ + "rate (link)");
    settle();
    EXPECT_EQ(browsing->finished, 2);
    EXPECT_EQ(web->request().url, web_ + "rate");
    EXPECT_EQ(web->title(), "给途卡打分");
    EXPECT_NE(web->pageText().find("谢谢您的支持！"), std::string::npos);
    EXPECT_LT(web->scrollView()->contentSize().height, 548);
}

// What cannot be fetched or drawn fails the load, and a view that showed nothing says so.
TEST_F(WebViewPageTest, PagesThatCannotBeFetchedOrDrawnFail) {
    server.setLargeReply("huge.html", WebView::kMaxPageBytes + 1, false);
    server.setLargeReply("huge-chunked.html", WebView::kMaxPageBytes + 1, true);
    server.setStatus("busy.html", 500, "busy");
    server.setRawBody("latin.html", "caf\xe9 \xff\xfe");
    tuka::dev::DevServer closed;
    ASSERT_GT(closed.start(0), 0);
    const std::string nobody = "http://127.0.0.1:" + std::to_string(closed.port()) + "/web/activity/1001";
    closed.stop();
    std::string deep, misnested;
    for (int i = 0; i < 5000; ++i) deep += "<div>";
    for (int i = 0; i < 10000; ++i) misnested += "<span><div></span>";  // large: checked on a worker

    struct Case {
        const char* what;
        std::string url;   // fetched when no html is given
        std::string html;  // loaded as a string
        const char* reason;
    };
    const Case cases[] = {
        {"a page over the bound", web_ + "huge.html", {}, "larger"},
        {"a page over the bound without a length", web_ + "huge-chunked.html", {}, "larger"},
        {"no such page", web_ + "nothing", {}, "404"},
        {"a server error", web_ + "busy.html", {}, "500"},
        {"a picture, not a page", web_ + "share.png", {}, "image/png"},
        {"bytes that are not text", web_ + "latin.html", {}, "readable"},
        {"nobody listening", nobody, {}, ""},
        {"another scheme, with a token", "ftp://127.0.0.1/index.html?token=tok3n5ecret", {}, "unsupported"},
        {"nesting past the bound", web_, deep, "deeply"},
        {"nesting past the bound in a large page", web_, misnested, "deeply"},
        {"an HTML string over the bound", web_, std::string(WebView::kMaxPageBytes + 1, 'a'), "larger"},
    };
    for (const Case& c : cases) {
        auto view = WebView::create({0, 20, 320, 548});
        auto seen = std::make_shared<Browsing>();
        view->setDelegate(seen);
        window->addSubview(view);
        web = view;
        if (c.html.empty())
            view->loadRequest({c.url});
        else
            view->loadHTMLString(c.html, c.url);
        settle();
        ASSERT_EQ(seen->failures.size(), 1u) << c.what;
        EXPECT_EQ(seen->finished, 0) << c.what;
        EXPECT_NE(seen->failures[0].find(c.reason), std::string::npos) << c.what << ": " << seen->failures[0];
        EXPECT_EQ(view->failure(), seen->failures[0]) << c.what;
        EXPECT_EQ(view->failure().find("tok3n5ecret"), std::string::npos) << c.what;  // said on the terminal too
        EXPECT_EQ(view->displayedText(), std::string(WebView::kFailureHeadline) + "\n原因见终端") << c.what;
        EXPECT_TRUE(view->pageText().empty()) << c.what;
        view->removeFromSuperview();
    }

    // Within the bound, deep nesting is drawn.
    std::string nested = "<p>表层</p>";
    for (int i = 0; i < 300; ++i) nested += "<div style=\"padding-left:1px\">";
    nested += "深处的文字";
    web->loadHTMLString(nested, web_);
    settle();
    EXPECT_NE(web->pageText().find("深处的文字"), std::string::npos);
}

// Chinese text breaks by the Unicode rules: closing punctuation stays at the end of the line
// with the character before it, opening punctuation at the start with the one after it, at
// every width.
TEST_F(WebViewPageTest, ChinesePunctuationNeverStartsALine) {
    const std::string text = "<p>您好！司机已接单，正在赶来（约三分钟）。请在路边等候，不要走远；"
                             "上车后请系好安全带。“祝您一路顺风”，途卡与您同行、一起出发：谢谢！</p>";
    const std::string closing[] = {"，", "。", "！", "、", "；", "：", "）", "”"};
    const std::string opening[] = {"（", "“"};
    auto endsWith = [](const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    for (int width = 80; width <= 320; width += 6) {
        std::string error;
        auto page = WebPage::create(text, web_, &error);
        ASSERT_NE(page, nullptr) << error;
        page->layout(static_cast<float>(width), 548);
        std::vector<std::string> lines = page->lines();
        ASSERT_GT(lines.size(), 1u) << width;
        for (const std::string& line : lines) {
            for (const std::string& mark : closing) EXPECT_NE(line.rfind(mark, 0), 0u) << width << ": " << line;
            for (const std::string& mark : opening) EXPECT_FALSE(endsWith(line, mark)) << width << ": " << line;
        }
    }

    web->loadHTMLString("<html><head><title>标点</title></head><body style=\"font-size:17px;padding:4px\">"
                        "<h3>接驾提醒</h3>" + text +
                        "<p>“分享活动”，可在“我的”页面找到。每完成一单，即可抽奖一次；中奖后请在七日内领取（过期作废）。</p>"
                        "</body></html>",
                        web_);
    settle();
    ASSERT_EQ(browsing->finished, 1);
    PixelBuffer px = render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    ASSERT_TRUE(render::writePng(px, dir + "/example-webview-punctuation.png"));
}

// A page's pictures stay within their bounds: no more than kMaxImages are asked for, and
// pictures past kMaxImageBytes of decoded pixels are not shown while the page shows the rest.
TEST_F(WebViewPageTest, APageShowsThePicturesThatFitItsBudget) {
    // Eight pictures of 4096 x 1024 (16 MiB each decoded): two fit.
    std::string html = "<p>大图</p>";
    for (int i = 0; i < 8; ++i) html += "<img src=\"large/" + std::to_string(i) + ".png\" width=\"40\">";
    web->loadHTMLString(html, web_);
    settle();
    ASSERT_EQ(browsing->finished, 1);
    std::size_t asked = 0;
    for (int i = 0; i < 8; ++i) asked += server.requests("large/" + std::to_string(i) + ".png").size();
    EXPECT_EQ(asked, 8u);
    EXPECT_EQ(web->pageImageBytes(), 2 * 4096u * 1024 * 4);
    EXPECT_LE(web->pageImageBytes(), WebPage::kMaxImageBytes);
    EXPECT_NE(web->pageText().find("大图"), std::string::npos);

    // A hundred pictures: the first kMaxImages are asked for.
    html = "<p>小图</p>";
    for (int i = 0; i < 100; ++i) html += "<img src=\"share.png?" + std::to_string(i) + "\" width=\"4\">";
    web->loadHTMLString(html, web_);
    settle();
    ASSERT_EQ(browsing->finished, 2);
    EXPECT_EQ(server.requests("share.png").size(), WebPage::kMaxImages);
    EXPECT_EQ(web->pageImageBytes(), WebPage::kMaxImages * 200 * 200 * 4);
}

// A large page is made and laid out in the page process; a picture that arrives lays it out again there.
TEST_F(WebViewPageTest, ALargePageIsLaidOutOffTheMainThread) {
    std::string html = "<img src=\"activity/1001/banner.png\" style=\"width:100%\">";
    for (int i = 1; i <= 3000; ++i) html += "<p>第" + std::to_string(i) + "段文字</p>";
    web->loadHTMLString(html, web_);
    EXPECT_TRUE(web->isLoading());
    settle();
    ASSERT_EQ(browsing->finished, 1);
    EXPECT_NE(web->pageText().find("第3000段文字"), std::string::npos);
    EXPECT_EQ(web->pageImageBytes(), 640u * 240 * 4);
    // The banner, 320 wide at its proportions, pushes the text down by its height.
    const float height = web->scrollView()->contentSize().height;
    EXPECT_GT(height, 3000 * 16);
    PixelBuffer px = render::renderScreen(2);
    EXPECT_GT(inkIn(px, {0, 20, 320, 110}), 20000);  // the banner is drawn
}

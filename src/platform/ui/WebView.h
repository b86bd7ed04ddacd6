#pragma once
// A web view: it fetches pages over the HTTP client's page queue (http and https, at most
// kMaxPageBytes), reads their text off the main thread and hands them to the page process
// (PageProcess.h), whose page engine (HTML and CSS; no scripts) lays them out and draws the part
// shown in its scroll view. Its pictures are fetched over the pictures' queue (http and https,
// at most ImageDecoder::kMaxBytes each, WebPage::kMaxImages a page; their bytes take the page
// process's room for pictures waiting as they arrive, and past it go on to disk within a budget)
// and handed over as they came, to be decoded there; a picture the process does not take is left
// out with one log line, and closing the page cancels them. Each view's transfers are a group of
// their own (HttpClient.h): a view's stuck transfers never hold up another's; a page or picture
// from which nothing came for kStallSeconds, or less than kSlowestRate a second over as long,
// ends with that reason.
// The page process gets the page's address without its token; a picture it names that carries
// the token's value is not fetched. A load (a request, an HTML string or data with a base
// address, or a link the page follows, a tapped one included) is first offered to the
// delegate, which may refuse it; an accepted load starts at once (did-start) and ends on a
// later turn of the run loop: did-finish once the page is drawn, did-fail when the fetch failed
// or the page cannot be drawn. A failed load leaves the page shown before; a view that showed
// nothing shows that it failed (the reason goes to stderr). Scripts are not run: they are
// recorded and their results are what a test set, else "".
//
// Tests may decide how loads end instead (setLoadResponder): nothing is fetched then, a
// finished load draws the HTML it was given, and a load may wait for finishLoad or failLoad.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/PageProcess.h"
#include "platform/ui/WebPage.h"

namespace plat {

class HttpRequest;
class WebPageView;
class WebView;

struct UrlRequest {
    UrlRequest(std::string url = {}, std::string mainDocumentUrl = {})
        : url(std::move(url)), mainDocumentUrl(std::move(mainDocumentUrl)) {}
    std::string url;
    // The address of the page the request belongs to (the request's own when empty).
    std::string mainDocumentUrl;
    const std::string& mainDocument() const { return mainDocumentUrl.empty() ? url : mainDocumentUrl; }
};

enum class WebViewNavigationType { LinkClicked = 0, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoad(WebView&, const UrlRequest&, WebViewNavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoad(WebView&, const std::string& /*error*/) {}
};

// How a test ends a load.
struct WebLoadOutcome {
    enum class Kind { Finish, Fail, Wait } kind = Kind::Finish;
    std::string error;  // Fail
    std::string title;  // Finish: the page's title (else the <title> of loaded HTML)
};

class WebView : public View {
public:
    // A larger page fails its load.
    static constexpr std::size_t kMaxPageBytes = WebPage::kMaxBytes;
    static constexpr double kTimeout = 30.0;
    // A page or picture from which nothing came for this long ends, saying so.
    static constexpr double kStallSeconds = 10.0;
    static constexpr double kSlowestRate = 1024;  // bytes a second
    // Test seam: the stall time for transfers started from now on (kStallSeconds again when
    // given it); a test that holds a reply across real seconds of other work sets it longer.
    static void setStallSeconds(double seconds);
    // Pictures that came are handed over with those still coming, waiting at most this long.
    static constexpr double kGatherImagesSeconds = 0.1;
    static std::shared_ptr<WebView> create(const Rect& frame = {});
    explicit WebView(Key, const Rect& frame = {});
    ~WebView() override;
    const char* className() const override { return "WebView"; }

    std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<WebViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }

    void loadRequest(const UrlRequest& request);
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    void loadData(const Data& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseUrl);
    // The page follows a link: relative addresses resolve against the page's address.
    void clickLink(const std::string& href, WebViewNavigationType type = WebViewNavigationType::LinkClicked);
    void stopLoading();

    bool isLoading() const { return loading_; }
    // The request shown (or being loaded), the loaded HTML and the page's title.
    const UrlRequest& request() const { return request_; }
    const std::string& html() const { return *html_; }
    const std::string& title() const { return title_; }
    // What the page shows: its text as laid out, and its links with their frames in this
    // view's coordinates (as scrolled now). Empty while no page is drawn.
    std::string pageText() const;
    std::vector<WebPage::Link> links() const;
    // The decoded pixels of the pictures the shown page accepted (in the page process).
    std::size_t pageImageBytes() const { return layout_ ? layout_->imageBytes : 0; }
    // Why the last load failed while no page was shown, else empty: said on stderr whole; the
    // view shows a headline and a short line instead (failureShown(), two lines).
    const std::string& failure() const { return failure_; }
    std::string failureShown() const;
    static constexpr const char* kFailureHeadline = "网页无法打开";

    // Runs a script: recorded; answers the result set for it, else "".
    std::string stringByEvaluatingJavaScript(const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
    void setScriptResult(const std::string& script, std::string result) { results_[script] = std::move(result); }

    // Ends the load under way: the page given (or fetched) is drawn, or the load fails when it
    // cannot be. Tests call them for a load that waits.
    void finishLoad(std::string title = {});
    void failLoad(std::string error);
    // Decides how every load ends (tests); unset: pages are fetched and drawn.
    static void setLoadResponder(std::function<WebLoadOutcome(const UrlRequest&)> responder);
    // A reply's text as UTF-8: as it came when it is UTF-8, else converted from the charset the
    // content type (or, for HTML, the page's start) declares; nullopt when neither reads.
    static std::optional<std::string> textOfReply(const std::string& body, const std::string& contentType, bool isHtml);
    // The address without its "token" parameters (the passenger's credential), which is what
    // the page process gets as its base; their values (as written and decoded) go to values.
    static std::string withoutSecrets(const std::string& url, std::vector<std::string>* values = nullptr);
    // A picture whose address holds a token value of at least this length is not fetched.
    static constexpr std::size_t kShortestSecret = 4;
    // "scheme://host/dir/" + relative, as a browser resolves a link.
    static std::string resolve(const std::string& base, const std::string& href);

    std::string displayedText() const override {
        if (!failure_.empty()) return failureShown();
        return title_.empty() ? request_.url : title_;
    }
    void layoutSubviews() override;
    void didMoveToSuperview() override { layoutSubviews(); }
    void draw(GraphicsContext& context, const Rect& rect) override;

protected:
    // Finishes a web view made by a subclass's create (its page view and scroll view).
    static void setUp(const std::shared_ptr<WebView>& made);

private:
    void start(const UrlRequest& request, std::optional<std::string> html, WebViewNavigationType type);
    void fetch(unsigned long id);
    void fetched(unsigned long id, const std::shared_ptr<HttpRequest>& request);
    void pageReady(std::uint64_t page, PageLayout layout, std::string title, Size laidOutFor);
    void show(std::uint64_t page, PageLayout layout, Size laidOutFor);
    void applyLayout(PageLayout layout);
    void lost(const std::string& why);
    void placePage();
    void relayout();
    void loadImages(const std::vector<std::string>& urls);
    void fetchImages();
    void imageFetched(std::uint64_t page, const std::string& url, const std::shared_ptr<HttpRequest>& request);
    void handOverImages(bool waited);
    static void pictureRefused();
    void waitForRoom(const std::string& url);
    static void roomCameBack();

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    UrlRequest request_;
    // Shared with the page process's client, which keeps it to load the page again.
    std::shared_ptr<const std::string> html_ = std::make_shared<const std::string>();
    std::string title_, pendingTitle_;
    // What the page showed before the load in progress (a failed load leaves it).
    UrlRequest shownRequest_;
    std::shared_ptr<const std::string> shownHtml_ = html_;
    std::string shownTitle_;
    // The shown page in the page process (0: none) and its layout; the page being loaded.
    std::uint64_t page_ = 0, loadingPage_ = 0;
    std::shared_ptr<const PageLayout> layout_;
    bool layingOut_ = false, layoutAgain_ = false;
    std::set<std::string> askedImages_;
    std::deque<std::string> imageQueue_;  // asked for, not yet fetched
    bool toldTooManyImages_ = false;
    std::map<std::string, std::shared_ptr<HttpRequest>> imageFetches_;  // of the shown page
    std::vector<std::string> imageStartOrder_;  // their addresses as they were started
    std::vector<PageProcess::Picture> fetchedImages_;  // fetched, not yet handed over
    bool handOverDue_ = false;
    std::vector<std::string> roomRefused_;  // refused room, asked again once room comes back
    void cancelImages();
    std::shared_ptr<WebPageView> pageView_;
    std::shared_ptr<HttpRequest> fetching_;
    std::string failure_;
    void showFailure(std::string why);
    float laidOutWidth_ = 0;
    bool loading_ = false;
    unsigned long loadId_ = 0;
    std::vector<std::string> scripts_;
    std::map<std::string, std::string> results_;
};

using WebViewPtr = std::shared_ptr<WebView>;

}  // namespace plat

#pragma once
// A stand-in for a web view: it keeps the address it shows and follows the loading protocol,
// without fetching or rendering pages. A load (a request, an HTML string or data with a base
// address, or a link the page follows) is first offered to the delegate, which may refuse it;
// an accepted load starts at once (did-start) and ends on the next turn of the run loop:
// did-finish, or did-fail when the load responder says so; it may also wait for finishLoad or
// failLoad. Scripts are recorded; their results are what a test set, else "". The renderer
// shows the address and the page's title.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/ScrollView.h"

namespace plat {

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

// How the stand-in ends a load.
struct WebLoadOutcome {
    enum class Kind { Finish, Fail, Wait } kind = Kind::Finish;
    std::string error;  // Fail
    std::string title;  // Finish: the page's title (else the <title> of loaded HTML)
};

class WebView : public View {
public:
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
    const std::string& html() const { return html_; }
    const std::string& title() const { return title_; }

    // Runs a script: recorded; answers the result set for it, else "".
    std::string stringByEvaluatingJavaScript(const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
    void setScriptResult(const std::string& script, std::string result) { results_[script] = std::move(result); }

    // Ends a load that waits (tests).
    void finishLoad(std::string title = {});
    void failLoad(std::string error);
    // Decides how every load ends (tests); unset: every load finishes.
    static void setLoadResponder(std::function<WebLoadOutcome(const UrlRequest&)> responder);

    // "scheme://host/dir/" + relative, as a browser resolves a link.
    static std::string resolve(const std::string& base, const std::string& href);

    std::string displayedText() const override { return title_.empty() ? request_.url : title_; }
    void layoutSubviews() override;
    void didMoveToSuperview() override { layoutSubviews(); }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    void start(const UrlRequest& request, std::string html, WebViewNavigationType type);

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    UrlRequest request_;
    std::string html_, title_, pendingTitle_;
    // What the page showed before the load in progress (a failed load leaves it).
    UrlRequest shownRequest_;
    std::string shownHtml_, shownTitle_;
    bool loading_ = false;
    unsigned long loadId_ = 0;
    std::vector<std::string> scripts_;
    std::map<std::string, std::string> results_;
};

using WebViewPtr = std::shared_ptr<WebView>;

}  // namespace plat

#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <glib.h>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/WebPageView.h"

namespace plat {
namespace {

std::function<WebLoadOutcome(const UrlRequest&)>& responder() {
    static std::function<WebLoadOutcome(const UrlRequest&)> r;
    return r;
}

auto& imageLoaderHook() {
    static auto& hook = Hook<void(const std::string&, std::function<void(ImagePtr)>)>::make();
    return hook;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string titleOf(const std::string& html) {
    std::string l = lower(html);
    auto open = l.find("<title>");
    if (open == std::string::npos) return {};
    open += 7;
    auto close = l.find("</title>", open);
    if (close == std::string::npos) return {};
    return html.substr(open, close - open);
}

bool hasScheme(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s) {
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-') return false;
    }
    return false;
}

std::string schemeOf(const std::string& url) {
    if (!hasScheme(url)) return {};
    return lower(url.substr(0, url.find(':')));
}

std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// The charset a reply or its page declares, lower case; empty when none is.
std::string declaredCharset(const std::string& contentType, const std::string& body) {
    auto from = [](const std::string& text) -> std::string {
        std::string l = lower(text);
        auto at = l.find("charset=");
        if (at == std::string::npos) return {};
        at += 8;
        while (at < l.size() && (l[at] == '"' || l[at] == '\'')) ++at;
        // A charset's name ends at a quote, a separator, a space or a control character.
        auto end = at;
        while (end < l.size() && static_cast<unsigned char>(l[end]) > ' ' &&
               std::string_view("\"';>/").find(l[end]) == std::string_view::npos)
            ++end;
        return l.substr(at, end - at);
    };
    std::string c = from(contentType);
    if (c.empty()) c = from(body.substr(0, 2048));
    return c;
}

// The page's text as UTF-8: as it came when it is UTF-8, else converted from the charset it
// declares; nullopt when neither works.
std::optional<std::string> pageTextOf(const std::string& body, const std::string& charset) {
    if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii") {
        if (isValidUtf8(body)) return body;
        return std::nullopt;
    }
    gsize written = 0;
    GError* error = nullptr;
    gchar* converted = g_convert(body.data(), static_cast<gssize>(body.size()), "UTF-8", charset.c_str(), nullptr,
                                 &written, &error);
    if (error) g_error_free(error);
    if (!converted) return std::nullopt;
    std::string out(converted, written);
    g_free(converted);
    // iconv passes what it cannot judge through unchanged (UTF-8 under another spelling lets
    // bytes past U+10FFFF through); what comes out must be text all the same.
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> WebView::textOfReply(const std::string& body, const std::string& contentType, bool isHtml) {
    return pageTextOf(body, declaredCharset(lower(contentType), isHtml ? body : std::string()));
}

std::shared_ptr<WebView> WebView::create(const Rect& frame) {
    auto w = std::make_shared<WebView>(Key{}, frame);
    setUp(w);
    return w;
}

void WebView::setUp(const std::shared_ptr<WebView>& w) {
    std::weak_ptr<WebView> weak = w;
    w->pageView_ = WebPageView::create([weak](const std::string& href) {
        if (auto self = weak.lock()) self->clickLink(href);
    });
    w->scrollView_->addSubview(w->pageView_);
    w->layoutSubviews();
}

WebView::WebView(Key, const Rect& frame) : View(Key{}, frame) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
    scrollView_ = ScrollView::create(bounds());
    scrollView_->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
}

WebView::~WebView() {
    if (fetching_) fetching_->cancel();
}

void WebView::setLoadResponder(std::function<WebLoadOutcome(const UrlRequest&)> r) { responder() = std::move(r); }

void WebView::setImageLoader(ImageLoader loader) { imageLoaderHook().set(std::move(loader)); }

std::string WebView::resolve(const std::string& base, const std::string& href) {
    if (hasScheme(href) || base.empty()) return href;
    auto schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return href;
    if (href.rfind("//", 0) == 0) return base.substr(0, schemeEnd + 1) + href;
    auto hostEnd = base.find_first_of("/?#", schemeEnd + 3);
    std::string origin = base.substr(0, hostEnd);
    if (href.empty()) return base;
    if (href[0] == '/') return origin + href;
    std::string page = base.substr(0, base.find('#'));
    if (href[0] == '#') return page + href;
    if (href[0] == '?') return page.substr(0, page.find('?')) + href;
    std::string path = hostEnd == std::string::npos ? "/" : page.substr(hostEnd, page.find('?') - hostEnd);
    if (path.empty() || path[0] != '/') path = "/" + path;
    return origin + path.substr(0, path.rfind('/') + 1) + href;
}

void WebView::loadRequest(const UrlRequest& request) { start(request, std::nullopt, WebViewNavigationType::Other); }

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    start({baseUrl.empty() ? "about:blank" : baseUrl, {}}, html, WebViewNavigationType::Other);
}

void WebView::loadData(const Data& data, const std::string& mimeType, const std::string&, const std::string& baseUrl) {
    std::string type = lower(mimeType);
    std::string text = stringFromData(data);
    std::string html = type == "text/html" ? text : type == "text/plain" ? "<pre>" + escapeHtml(text) + "</pre>" : "";
    start({baseUrl.empty() ? "about:blank" : baseUrl, {}}, html, WebViewNavigationType::Other);
}

void WebView::clickLink(const std::string& href, WebViewNavigationType type) {
    std::string url = resolve(request_.url, href);
    start({url, url}, std::nullopt, type);
}

void WebView::start(const UrlRequest& request, std::optional<std::string> html, WebViewNavigationType type) {
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock(); d && !d->webViewShouldStartLoad(*this, request, type)) return;
    if (fetching_) {
        fetching_->cancel();
        fetching_.reset();
    }
    if (!loading_) {
        shownRequest_ = request_;
        shownHtml_ = html_;
        shownTitle_ = title_;
    }
    unsigned long id = ++loadId_;
    request_ = request;
    html_ = html.value_or(std::string());
    pendingTitle_ = titleOf(html_);
    loading_ = true;
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this);
    if (loadId_ != id) return;  // the delegate started another load

    std::weak_ptr<View> weak = weak_from_this();
    auto later = [weak, id](std::function<void(WebView&)> step) {
        RunLoop::main().post([weak, id, step = std::move(step)] {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (self && self->loadId_ == id && self->loading_) step(*self);
        });
    };
    if (responder()) {
        WebLoadOutcome outcome = responder()(request);
        if (outcome.kind == WebLoadOutcome::Kind::Wait) return;
        later([outcome](WebView& self) {
            if (outcome.kind == WebLoadOutcome::Kind::Fail)
                self.failLoad(outcome.error);
            else
                self.finishLoad(outcome.title);
        });
        return;
    }
    std::string scheme = schemeOf(request.url);
    if (html || request.url == "about:blank") {
        later([](WebView& self) { self.finishLoad(); });
    } else if (scheme == "http" || scheme == "https") {
        fetch(id);
    } else {
        std::string error = "unsupported address: " + request.url.substr(0, 200);
        later([error](WebView& self) { self.failLoad(error); });
    }
}

void WebView::fetch(unsigned long id) {
    auto request = HttpRequest::create(request_.url);
    request->setTimeout(kTimeout);
    request->setMaxResponseBytes(kMaxPageBytes);
    std::weak_ptr<View> weak = weak_from_this();
    request->setCompletionBlock([weak, id](const HttpRequestPtr& r) {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->fetched(id, r);
    });
    request->setFailedBlock([weak, id](const HttpRequestPtr& r) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->loadId_ != id) return;
        self->fetching_.reset();
        HttpError error = r->error();
        self->failLoad(error.replyTooLarge ? "the page is larger than " + std::to_string(kMaxPageBytes) + " bytes"
                                           : error.message.empty() ? "the page did not arrive" : error.message);
    });
    fetching_ = request;
    // The download queue: a page that fails never reaches the server client's error handling.
    HttpClient::downloads().start(request);
}

void WebView::fetched(unsigned long id, const HttpRequestPtr& r) {
    if (loadId_ != id || !loading_) return;
    fetching_.reset();
    int status = r->responseStatusCode();
    if (status < 200 || status > 299) return failLoad("the server answered " + std::to_string(status));
    std::string type = lower(r->responseHeader("Content-Type").value_or("text/html"));
    std::string mime = type.substr(0, type.find(';'));
    mime.erase(std::remove_if(mime.begin(), mime.end(), [](unsigned char c) { return std::isspace(c); }), mime.end());
    bool isHtml = mime == "text/html" || mime == "application/xhtml+xml" || mime.empty();
    if (!isHtml && mime != "text/plain") return failLoad("the page cannot be shown (" + mime.substr(0, 100) + ")");
    auto text = textOfReply(r->responseString(), type, isHtml);
    if (!text) return failLoad("the page is not readable text");
    html_ = isHtml ? std::move(*text) : "<pre>" + escapeHtml(*text) + "</pre>";
    pendingTitle_ = titleOf(html_);
    finishLoad();
}

void WebView::finishLoad(std::string title) {
    if (!loading_) return;
    auto keep = weak_from_this().lock();
    if (html_.size() > kMaxPageBytes) return failLoad("the page is larger than " + std::to_string(kMaxPageBytes) + " bytes");
    if (html_.size() < kBackgroundPageBytes) {
        std::string error;
        auto page = WebPage::create(html_, request_.url, &error);
        if (!page) return failLoad(error);
        page->layout(bounds().width(), bounds().height());
        if (page->layoutFailed()) return failLoad(WebPage::kTooLongToLayOut);
        return pageReady(std::move(page), std::move(title), false);
    }
    // A large page is parsed and laid out on a worker; the main thread gets it ready to draw.
    std::weak_ptr<View> weak = weak_from_this();
    const unsigned long id = loadId_;
    const Size size = bounds().size;
    runInBackground([weak, id, html = html_, url = request_.url, size, title = std::move(title)] {
        std::string error;
        auto page = WebPage::create(html, url, &error);
        if (page) page->layout(size.width, size.height);
        if (page && page->layoutFailed()) {
            page.reset();
            error = WebPage::kTooLongToLayOut;
        }
        RunLoop::main().post([weak, id, page, error, title] {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self || self->loadId_ != id || !self->loading_) return;
            if (!page) return self->failLoad(error);
            self->pageReady(page, title, true);
        });
    });
}

void WebView::pageReady(std::shared_ptr<WebPage> page, std::string title, bool large) {
    loading_ = false;
    if (fetching_) {
        fetching_->cancel();
        fetching_.reset();
    }
    std::string pageTitle = page->title().empty() ? pendingTitle_ : page->title();
    title_ = title.empty() ? pageTitle : std::move(title);
    failure_.clear();
    largePage_ = large;
    shownPageHtml_ = large ? html_ : std::string();
    show(std::move(page));
    scrollView_->setContentOffset(scrollView_->minContentOffset());
    setNeedsDisplay();
    loadImages();
    if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::failLoad(std::string error) {
    if (!loading_) return;
    auto keep = weak_from_this().lock();
    loading_ = false;
    ++loadId_;
    if (fetching_) {
        fetching_->cancel();
        fetching_.reset();
    }
    request_ = shownRequest_;
    html_ = shownHtml_;
    title_ = shownTitle_;
    if (!page_) failure_ = error.empty() ? "the page could not be loaded" : error;
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, error);
}

void WebView::stopLoading() {
    if (!loading_) return;
    loading_ = false;
    ++loadId_;
    if (fetching_) {
        fetching_->cancel();
        fetching_.reset();
    }
    request_ = shownRequest_;
    html_ = shownHtml_;
    title_ = shownTitle_;
}

void WebView::show(std::shared_ptr<WebPage> page) {
    page_ = std::move(page);
    ++pageGeneration_;
    pageImages_.clear();
    askedImages_.clear();
    rebuildAgain_ = false;
    pageView_->setPage(page_);
    laidOutWidth_ = 0;
    if (page_ && page_->size().width > 0) {
        // Laid out already (on the worker for a large page), at the width it had then.
        laidOutWidth_ = bounds().width();
        placePage();
        if (page_->laidOutWidth() != bounds().width()) relayout();
        return;
    }
    relayout();
}

void WebView::placePage() {
    Size size = page_->size();
    pageView_->setFrame({0, 0, size.width, size.height});
    scrollView_->setContentSize(size);
    pageView_->setNeedsDisplay();
}

void WebView::relayout() {
    if (!page_) {
        pageView_->setFrame({});
        scrollView_->setContentSize({});
        return;
    }
    Rect b = bounds();
    laidOutWidth_ = b.width();
    if (largePage_) return rebuild();
    page_->layout(b.width(), b.height());
    if (page_->layoutFailed()) {
        // A picture or a width made the page too much to lay out: it can no longer be drawn.
        page_.reset();
        pageView_->setPage(nullptr);
        failure_ = WebPage::kTooLongToLayOut;
        pageView_->setFrame({});
        scrollView_->setContentSize({});
        setNeedsDisplay();
        return;
    }
    placePage();
}

void WebView::rebuild() {
    if (rebuilding_) {
        rebuildAgain_ = true;
        return;
    }
    rebuilding_ = true;
    // The shown page stays with the main thread: the worker makes and lays out a copy with the
    // pictures that have arrived, which then takes its place.
    std::weak_ptr<View> weak = weak_from_this();
    const unsigned long generation = pageGeneration_;
    const Size size = bounds().size;
    runInBackground([weak, generation, size, html = shownPageHtml_, url = page_->baseUrl(), images = pageImages_] {
        std::string error;
        auto page = WebPage::create(html, url, &error);
        if (page) {
            for (const auto& [address, image] : images) page->setImage(address, image);
            page->layout(size.width, size.height);
            if (page->layoutFailed()) page.reset();  // the page laid out before stays
        }
        RunLoop::main().post([weak, generation, page] {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self) return;
            self->rebuilding_ = false;
            if (self->pageGeneration_ != generation || !self->page_) return;
            if (page) {
                Point offset = self->scrollView_->contentOffset();
                self->page_ = page;
                self->pageView_->setPage(page);
                self->placePage();
                Point most = self->scrollView_->maxContentOffset();
                self->scrollView_->setContentOffset(
                    {std::min(offset.x, std::max(0.0f, most.x)), std::min(offset.y, std::max(0.0f, most.y))});
            }
            if (self->rebuildAgain_) {
                self->rebuildAgain_ = false;
                self->rebuild();
            }
        });
    });
}

void WebView::loadImages() {
    if (!page_) return;
    auto loader = imageLoaderHook().get();
    std::vector<std::string> urls = page_->takeImageRequests();
    if (!loader) return;
    std::weak_ptr<View> weak = weak_from_this();
    const unsigned long generation = pageGeneration_;
    for (const std::string& url : urls) {
        if (!askedImages_.insert(url).second) continue;
        loader(url, [weak, generation, url](ImagePtr image) {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self || !self->page_ || self->pageGeneration_ != generation) return;
            if (!self->page_->setImage(url, image)) return;
            self->pageImages_[url] = image;
            Point offset = self->scrollView_->contentOffset();
            self->relayout();
            Point most = self->scrollView_->maxContentOffset();
            self->scrollView_->setContentOffset({std::min(offset.x, std::max(0.0f, most.x)),
                                                 std::min(offset.y, std::max(0.0f, most.y))});
            self->loadImages();
        });
    }
}

std::string WebView::pageText() const { return page_ ? page_->text() : std::string(); }

std::vector<WebPage::Link> WebView::links() const {
    std::vector<WebPage::Link> out;
    if (!page_) return out;
    Point offset = scrollView_->contentOffset();
    Rect origin = scrollView_->frame();
    for (WebPage::Link link : page_->links()) {
        link.frame = {link.frame.x() - offset.x + origin.x(), link.frame.y() - offset.y + origin.y(),
                      link.frame.width(), link.frame.height()};
        out.push_back(std::move(link));
    }
    return out;
}

std::string WebView::stringByEvaluatingJavaScript(const std::string& script) {
    scripts_.push_back(script);
    auto it = results_.find(script);
    return it == results_.end() ? std::string() : it->second;
}

void WebView::layoutSubviews() {
    if (weak_from_this().expired()) return;
    if (scrollView_->superview().get() != this) {
        scrollView_->setFrame(bounds());
        insertSubview(scrollView_, 0);
    }
    if (page_ && bounds().width() != laidOutWidth_) relayout();
}

void WebView::draw(GraphicsContext& ctx, const Rect&) {
    if (page_ || failure_.empty()) return;
    // Nothing was shown before the failed load: say so where the page would be.
    Rect b = bounds();
    TextStyle style;
    style.font = Font::boldSystem(17);
    style.color = Color::rgb(80, 80, 80);
    style.alignment = TextAlignment::Center;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    ctx.drawText("网页无法打开", {b.x() + 16, b.y() + b.height() / 2 - 40, b.width() - 32, 24}, style);
    style.font = Font::system(13);
    style.color = Color::rgb(140, 140, 140);
    ctx.drawText(failure_, {b.x() + 16, b.y() + b.height() / 2 - 8, b.width() - 32, 60}, style);
}

}  // namespace plat

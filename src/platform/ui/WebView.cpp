#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <glib.h>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/WebPageView.h"

namespace plat {
namespace {

std::function<WebLoadOutcome(const UrlRequest&)>& responder() {
    static std::function<WebLoadOutcome(const UrlRequest&)> r;
    return r;
}

// Set and read on the main thread only.
double& stallSeconds() {
    static double seconds = WebView::kStallSeconds;
    return seconds;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Where a lower-case needle is in text, in any case; npos when not. No lower-cased copy of a
// page's whole text on the main thread.
std::size_t findAnyCase(const std::string& text, std::string_view needle, std::size_t from = 0) {
    if (from > text.size()) return std::string::npos;
    auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(), needle.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it == text.end() ? std::string::npos : static_cast<std::size_t>(it - text.begin());
}

std::string titleOf(const std::string& html) {
    auto open = findAnyCase(html, "<title>");
    if (open == std::string::npos) return {};
    open += 7;
    auto close = findAnyCase(html, "</title>", open);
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

// Room for a picture's bytes while they arrive: the page process's room for pictures waiting,
// and past it its budget on disk.
class PictureRoom final : public ReplyRoom {
public:
    // refused: on the transfers' thread, once a picture is refused room in memory.
    PictureRoom(std::shared_ptr<PageProcess> process, std::uint64_t page, void (*refused)())
        : process_(std::move(process)), page_(page), refused_(refused) {}
    bool take(const void*, std::size_t bytes, std::size_t) override {
        if (process_->reservePicture(page_, bytes)) return true;
        refused_();
        return false;
    }
    void giveBack(std::size_t bytes) override { process_->releasePicture(page_, bytes); }
    bool takeDisk(std::size_t bytes) override { return process_->reservePictureOnDisk(page_, bytes); }
    void giveBackDisk(std::size_t bytes) override { process_->releasePictureOnDisk(page_, bytes); }

private:
    const std::shared_ptr<PageProcess> process_;
    const std::uint64_t page_;
    void (*const refused_)();
};

// Views holding pictures that came, to be handed over with those still coming (main thread).
std::vector<std::weak_ptr<View>>& gatheringViews() {
    static auto* views = new std::vector<std::weak_ptr<View>>();
    return *views;
}

// Views with pictures refused room, asked again once room came back (main thread).
std::vector<std::weak_ptr<View>>& viewsWaitingForRoom() {
    static auto* views = new std::vector<std::weak_ptr<View>>();
    return *views;
}

// A parameter that carries the passenger's credential (added for the operator's own hosts).
bool isSecretParameter(std::string_view item) {
    return lower(percentDecoded(item.substr(0, item.find('=')))) == "token";
}

}  // namespace

std::string WebView::withoutSecrets(const std::string& url, std::vector<std::string>* values) {
    const auto hash = url.find('#');
    const std::string beforeHash = url.substr(0, hash);
    const auto query = beforeHash.find('?');
    if (query == std::string::npos) return url;
    std::string kept;
    bool found = false;
    std::size_t at = query + 1;
    while (at <= beforeHash.size()) {
        auto end = beforeHash.find('&', at);
        if (end == std::string::npos) end = beforeHash.size();
        const std::string_view item = std::string_view(beforeHash).substr(at, end - at);
        if (isSecretParameter(item)) {
            found = true;
            if (values && item.find('=') != std::string_view::npos) {
                const std::string_view value = item.substr(item.find('=') + 1);
                values->emplace_back(value);
                if (std::string decoded = percentDecoded(value); decoded != value) values->push_back(std::move(decoded));
            }
        } else if (!item.empty()) {
            if (!kept.empty()) kept += '&';
            kept += item;
        }
        at = end + 1;
    }
    if (!found) return url;
    return beforeHash.substr(0, query) + (kept.empty() ? std::string() : "?" + kept) +
           (hash == std::string::npos ? std::string() : url.substr(hash));
}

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
    w->pageView_->setOnLost([weak](const std::string& why) {
        if (auto self = weak.lock()) self->lost(why);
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
    cancelImages();
    // The pages go with the view; a page process that was never needed is not started for it.
    if (page_ || loadingPage_) {
        auto process = PageProcess::shared();
        if (page_) process->drop(page_);
        if (loadingPage_) process->drop(loadingPage_);
    }
}

void WebView::setLoadResponder(std::function<WebLoadOutcome(const UrlRequest&)> r) { responder() = std::move(r); }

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
    html_ = std::make_shared<const std::string>(html.value_or(std::string()));
    pendingTitle_ = titleOf(*html_);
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
        // Said on the terminal too: without the passenger's token.
        std::string error = "unsupported address: " + withoutSecrets(request.url).substr(0, 200);
        later([error](WebView& self) { self.failLoad(error); });
    }
}

void WebView::setStallSeconds(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) stallSeconds() = seconds;
}

void WebView::fetch(unsigned long id) {
    auto request = HttpRequest::create(request_.url);
    request->setTimeout(kTimeout);
    request->setStallTimeout(stallSeconds());
    request->setSlowestRate(kSlowestRate, stallSeconds());
    request->setTransferGroup(reinterpret_cast<std::uintptr_t>(this));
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
        self->failLoad(error.headersTooLarge
                           ? "the reply's headers are larger than " + std::to_string(ReplyHeaders::kMaxBytes) + " bytes"
                       : error.replyTooLarge ? "the page is larger than " + std::to_string(kMaxPageBytes) + " bytes"
                       : error.message.empty() ? "the page did not arrive"
                                               : error.message);
    });
    fetching_ = request;
    // The page queue: a page never waits behind pictures, and one that fails never reaches the
    // server client's error handling.
    HttpClient::pages().start(request);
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
    // The page's text is read off the main thread: a large page's bytes cost it no wait.
    std::weak_ptr<View> weak = weak_from_this();
    runInBackground([weak, id, body = r->takeResponseData(), type, isHtml]() mutable {
        auto text = textOfReply(std::string(body.begin(), body.end()), type, isHtml);
        Data().swap(body);
        std::optional<std::string> html;
        if (text) html = isHtml ? std::move(*text) : "<pre>" + escapeHtml(*text) + "</pre>";
        std::string title = html ? titleOf(*html) : std::string();
        RunLoop::main().post([weak, id, html = std::move(html), title = std::move(title)]() mutable {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self || self->loadId_ != id || !self->loading_) return;
            if (!html) return self->failLoad("the page is not readable text");
            self->html_ = std::make_shared<const std::string>(std::move(*html));
            self->pendingTitle_ = std::move(title);
            self->finishLoad();
        });
    });
}

void WebView::finishLoad(std::string title) {
    if (!loading_) return;
    auto keep = weak_from_this().lock();
    if (html_->size() > kMaxPageBytes) return failLoad("the page is larger than " + std::to_string(kMaxPageBytes) + " bytes");
    // The page process parses and lays the page out; the load ends when it answers.
    auto process = PageProcess::shared();
    if (loadingPage_) process->drop(loadingPage_);
    // A page of the operator's hosts never shares a process with another host's.
    const std::uint64_t page = loadingPage_ = process->newPage(process->siteOf(request_.url));
    std::weak_ptr<View> weak = weak_from_this();
    const unsigned long id = loadId_;
    const Size size = bounds().size;
    // The page process never holds the passenger's credential: it gets the address without it
    // (relative addresses resolve the same); the view keeps the whole one for its own requests.
    process->load(page, html_, withoutSecrets(request_.url), size,
                  [weak, id, page, size, title = std::move(title)](std::optional<PageLayout> layout, std::string error) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->loadId_ != id || !self->loading_ || self->loadingPage_ != page) {
            PageProcess::shared()->drop(page);
            return;
        }
        self->loadingPage_ = 0;
        if (!layout) return self->failLoad(error);
        self->pageReady(page, std::move(*layout), title, size);
    });
}

void WebView::pageReady(std::uint64_t page, PageLayout layout, std::string title, Size laidOutFor) {
    loading_ = false;
    if (fetching_) {
        fetching_->cancel();
        fetching_.reset();
    }
    std::string pageTitle = layout.title.empty() ? pendingTitle_ : layout.title;
    title_ = title.empty() ? pageTitle : std::move(title);
    failure_.clear();
    show(page, std::move(layout), laidOutFor);
    scrollView_->setContentOffset(scrollView_->minContentOffset());
    setNeedsDisplay();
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
    if (loadingPage_) PageProcess::shared()->drop(loadingPage_);
    loadingPage_ = 0;
    request_ = shownRequest_;
    html_ = shownHtml_;
    title_ = shownTitle_;
    if (error.empty()) error = "the page could not be loaded";
    if (!page_) showFailure(error);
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
    if (loadingPage_) PageProcess::shared()->drop(loadingPage_);
    loadingPage_ = 0;
    request_ = shownRequest_;
    html_ = shownHtml_;
    title_ = shownTitle_;
}

namespace {
void noteLeftOut(const PageLayout& layout) {
    if (!layout.refusal.empty()) std::fprintf(stderr, "plat: part of the page is not shown: %s\n", layout.refusal.c_str());
}
}  // namespace

void WebView::show(std::uint64_t page, PageLayout layout, Size laidOutFor) {
    noteLeftOut(layout);
    if (page_ && page_ != page) PageProcess::shared()->drop(page_);
    cancelImages();
    page_ = page;
    askedImages_.clear();
    // Pictures the page process let go with the page (more than it keeps) come again.
    std::weak_ptr<View> weak = weak_from_this();
    PageProcess::shared()->setFetchAgain(page, [weak, page](std::vector<std::string> urls) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->page_ != page) return;
        for (const std::string& url : urls) self->askedImages_.erase(url);
        self->loadImages(urls);
    });
    toldTooManyImages_ = false;
    layoutAgain_ = false;
    layingOut_ = false;
    std::vector<std::string> urls = std::move(layout.imageRequests);
    layout_ = std::make_shared<const PageLayout>(std::move(layout));
    pageView_->setPage(page_, layout_);
    laidOutWidth_ = laidOutFor.width;
    placePage();
    if (laidOutWidth_ != bounds().width()) relayout();
    loadImages(urls);
}

void WebView::applyLayout(PageLayout layout) {
    noteLeftOut(layout);
    Point offset = scrollView_->contentOffset();
    std::vector<std::string> urls = std::move(layout.imageRequests);
    layout_ = std::make_shared<const PageLayout>(std::move(layout));
    pageView_->setPage(page_, layout_);
    placePage();
    Point most = scrollView_->maxContentOffset();
    scrollView_->setContentOffset({std::min(offset.x, std::max(0.0f, most.x)), std::min(offset.y, std::max(0.0f, most.y))});
    loadImages(urls);
}

void WebView::lost(const std::string& why) {
    // The page process can no longer lay out or draw the page: the view says why.
    if (page_) PageProcess::shared()->drop(page_);
    cancelImages();
    page_ = 0;
    layout_.reset();
    pageView_->setPage(0, nullptr);
    pageView_->setFrame({});
    scrollView_->setContentSize({});
    showFailure(why.empty() ? "the page could not be loaded" : why);
    setNeedsDisplay();
}

void WebView::showFailure(std::string why) {
    // The view has room for a short line in the client's language; the reason, with its fix,
    // is said whole where the person who can mend it looks.
    std::fprintf(stderr, "plat: the web page is not shown: %s\n", why.c_str());
    failure_ = std::move(why);
}

std::string WebView::failureShown() const {
    if (failure_.empty()) return {};
    // PageProcess's reasons for a page program it will not start (missing or refused).
    const bool program = failure_.rfind("the page program is ", 0) == 0;
    return std::string(kFailureHeadline) + "\n" + (program ? "网页程序未能运行，原因和解决办法见终端" : "原因见终端");
}

void WebView::placePage() {
    Size size = layout_ ? layout_->size : Size{};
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
    laidOutWidth_ = bounds().width();
    if (layingOut_) {
        layoutAgain_ = true;
        return;
    }
    layingOut_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    const std::uint64_t page = page_;
    PageProcess::shared()->layout(page, bounds().size, [weak, page](std::optional<PageLayout> layout, std::string error) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->page_ != page) return;
        self->layingOut_ = false;
        if (!layout && !error.empty()) return self->lost(error);
        // No reason: the page stays laid out as it was.
        if (layout) self->applyLayout(std::move(*layout));
        if (self->layoutAgain_) {
            self->layoutAgain_ = false;
            self->relayout();
        }
    });
}

void WebView::loadImages(const std::vector<std::string>& urls) {
    if (!page_) return;
    // What the page process names cannot carry the credential of the page's address.
    std::vector<std::string> secrets;
    withoutSecrets(request_.url, &secrets);
    withoutSecrets(shownRequest_.url, &secrets);
    std::erase_if(secrets, [](const std::string& s) { return s.size() < kShortestSecret; });
    for (const std::string& url : urls) {
        const std::string scheme = schemeOf(url);
        if ((scheme != "http" && scheme != "https") || askedImages_.count(url)) continue;
        if (std::any_of(secrets.begin(), secrets.end(), [&](const std::string& s) { return url.find(s) != std::string::npos; })) {
            askedImages_.insert(url);
            std::fprintf(stderr, "plat: a picture of the page is not fetched: its address carries the page's token\n");
            continue;
        }
        // The page's own bound holds over all its answers, not only each one.
        if (askedImages_.size() >= WebPage::kMaxImages) {
            if (!toldTooManyImages_)
                std::fprintf(stderr, "plat: the page asks for more than %zu pictures; the rest are not fetched\n",
                             WebPage::kMaxImages);
            toldTooManyImages_ = true;
            break;
        }
        askedImages_.insert(url);
        imageQueue_.push_back(url);
    }
    fetchImages();
}

void WebView::fetchImages() {
    if (!page_) return;
    auto process = PageProcess::shared();
    std::weak_ptr<View> weak = weak_from_this();
    const std::uint64_t page = page_;
    // One room for the page's pictures: their bytes take it only as they arrive.
    auto room = std::make_shared<PictureRoom>(process, page, &WebView::pictureRefused);
    while (!imageQueue_.empty()) {
        const std::string url = std::move(imageQueue_.front());
        imageQueue_.pop_front();
        auto request = HttpRequest::create(url);
        request->setTimeout(kTimeout);
        request->setStallTimeout(stallSeconds());
        request->setSlowestRate(kSlowestRate, stallSeconds());
        request->setTransferGroup(reinterpret_cast<std::uintptr_t>(this));
        request->setReplyRoom(room);
        request->setMaxResponseBytes(ImageDecoder::kMaxBytes);
        request->setCompletionBlock([weak, page, url](const HttpRequestPtr& r) {
            if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->imageFetched(page, url, r);
        });
        request->setFailedBlock([weak, page, url](const HttpRequestPtr& r) {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self || self->page_ != page) return;
            self->imageFetches_.erase(url);
            // What it had taken of the room went back with it.
            const HttpError error = r->error();
            if (error.kind == HttpErrorKind::Timeout || error.noRoom)
                std::fprintf(stderr, "plat: the picture of %s is not shown%s: %s\n",
                             url.substr(0, std::min(url.find('?'), std::size_t(200))).c_str(),
                             error.noRoom ? " until room comes back" : "", error.message.c_str());
            if (error.noRoom) self->waitForRoom(url);
            else PageProcess::shared()->pictureNotComing(page, url);
            // A refused transfer gave back what it had taken of the room too.
            if (!viewsWaitingForRoom().empty()) RunLoop::main().post(&WebView::roomCameBack);
            self->handOverImages(false);
        });
        imageFetches_[url] = request;
        imageStartOrder_.push_back(url);
        // The pictures' own queue: a page never waits behind them.
        HttpClient::pagePictures().start(request);
    }
}

void WebView::imageFetched(std::uint64_t page, const std::string& url, const HttpRequestPtr& r) {
    if (page_ != page) return;
    imageFetches_.erase(url);
    // The bytes that came hold their room until the page process has them.
    Data bytes = r->takeResponseData();
    auto onDisk = r->takeSpilledBody();
    const int status = r->responseStatusCode();
    if (status < 200 || status > 299) {
        PageProcess::shared()->releasePicture(page, bytes.size());
        PageProcess::shared()->pictureNotComing(page, url);
        if (!viewsWaitingForRoom().empty()) RunLoop::main().post(&WebView::roomCameBack);
        return handOverImages(false);
    }
    fetchedImages_.push_back({url, std::move(bytes), std::move(onDisk)});
    handOverImages(false);
}

// The pictures that came while others were still coming go to the page process together, in
// one exchange: once none is being fetched, or a moment after the first came, or at once when
// no other picture could come meanwhile (the room for pictures waiting is taken).
void WebView::handOverImages(bool waited) {
    if (fetchedImages_.empty()) return;
    if (!imageFetches_.empty() && !waited && PageProcess::shared()->hasPictureRoom(page_, ImageDecoder::kMaxBytes)) {
        if (!handOverDue_) {
            handOverDue_ = true;
            auto& gathering = gatheringViews();
            std::erase_if(gathering, [](const std::weak_ptr<View>& w) {
                auto view = std::static_pointer_cast<WebView>(w.lock());
                return !view || !view->handOverDue_;
            });
            gathering.push_back(weak_from_this());
            std::weak_ptr<View> weak = weak_from_this();
            RunLoop::main().performAfter(kGatherImagesSeconds, [weak] {
                if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->handOverImages(true);
            }, this, "pictures");
        }
        return;
    }
    RunLoop::main().cancelPerform(this, "pictures");
    handOverDue_ = false;
    std::vector<PageProcess::Picture> pictures = std::move(fetchedImages_);
    fetchedImages_.clear();
    std::weak_ptr<View> weak = weak_from_this();
    const std::uint64_t page = page_;
    PageProcess::shared()->setImages(page, std::move(pictures), ImageDecoder::kMaxBytes,
                                     [weak, page](std::optional<PageLayout> layout, std::string error) {
        // The room their bytes held is free: pictures refused it are asked again.
        roomCameBack();
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->page_ != page) return;
        if (!layout) {
            if (!error.empty()) self->lost(error);
            return;
        }
        // Said here, not again as part of the page left out.
        if (!layout->refusal.empty()) std::fprintf(stderr, "plat: %s\n", layout->refusal.c_str());
        layout->refusal.clear();
        self->applyLayout(std::move(*layout));
    });
}

// Pictures that came hold room while they are gathered: when one is refused room in memory (and
// goes to disk), every view's go at once, whichever view the refused one is for.
void WebView::pictureRefused() {
    RunLoop::main().post([] {
        auto views = std::move(gatheringViews());
        gatheringViews().clear();
        for (const auto& weak : views)
            if (auto view = std::static_pointer_cast<WebView>(weak.lock())) view->handOverImages(true);
    });
}

void WebView::waitForRoom(const std::string& url) {
    if (roomRefused_.empty()) viewsWaitingForRoom().push_back(weak_from_this());
    roomRefused_.push_back(url);
}

// Refused pictures are asked again when room comes back (pictures handed over, a transfer
// ended, or a page's let go); one refused again waits for the next: a refusal frees no room, so
// it never loops. A view whose page finds no room for a picture yet waits on: asking would only
// fetch bytes to throw away.
void WebView::roomCameBack() {
    auto views = std::move(viewsWaitingForRoom());
    viewsWaitingForRoom().clear();
    auto process = PageProcess::shared();
    for (const auto& weak : views) {
        auto view = std::static_pointer_cast<WebView>(weak.lock());
        if (!view || view->roomRefused_.empty()) continue;
        if (!process->hasRoomForAPicture(view->page_)) {
            viewsWaitingForRoom().push_back(weak);
            continue;
        }
        // As many as its transfers take at once: the room that came back is for a few, and
        // those past it would be refused again at once. The rest wait for the next.
        const std::size_t now = std::min(view->roomRefused_.size(), std::size_t(HttpClient::kMaxConcurrent));
        for (std::size_t i = 0; i < now; ++i) view->imageQueue_.push_back(std::move(view->roomRefused_[i]));
        view->roomRefused_.erase(view->roomRefused_.begin(), view->roomRefused_.begin() + std::ptrdiff_t(now));
        if (!view->roomRefused_.empty()) viewsWaitingForRoom().push_back(weak);
        view->fetchImages();
    }
}

void WebView::cancelImages() {
    if (!imageFetches_.empty() || !fetchedImages_.empty()) RunLoop::main().post(&WebView::roomCameBack);
    roomRefused_.clear();
    auto fetches = std::move(imageFetches_);
    imageFetches_.clear();
    imageQueue_.clear();
    // The last started first: those still queued go before a place frees for them. What they
    // had taken of the room goes back with them.
    for (auto url = imageStartOrder_.rbegin(); url != imageStartOrder_.rend(); ++url)
        if (auto it = fetches.find(*url); it != fetches.end()) it->second->cancel();
    imageStartOrder_.clear();
    RunLoop::main().cancelPerform(this, "pictures");
    handOverDue_ = false;
    std::size_t fetched = 0;
    for (const auto& picture : fetchedImages_) fetched += picture.bytes.size();
    fetchedImages_.clear();
    if (page_ && fetched) PageProcess::shared()->releasePicture(page_, fetched);
}

std::string WebView::pageText() const { return layout_ ? layout_->text : std::string(); }

std::vector<WebPage::Link> WebView::links() const {
    std::vector<WebPage::Link> out;
    if (!layout_) return out;
    Point offset = scrollView_->contentOffset();
    Rect origin = scrollView_->frame();
    for (WebPage::Link link : layout_->links) {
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
    const std::string shown = failureShown();
    const std::size_t cut = shown.find('\n');
    ctx.drawText(shown.substr(0, cut), {b.x() + 16, b.y() + b.height() / 2 - 40, b.width() - 32, 24}, style);
    style.font = Font::system(13);
    style.color = Color::rgb(140, 140, 140);
    ctx.drawText(shown.substr(cut + 1), {b.x() + 16, b.y() + b.height() / 2 - 8, b.width() - 32, 60}, style);
}

}  // namespace plat

#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GraphicsContext.h"

namespace plat {
namespace {

std::function<WebLoadOutcome(const UrlRequest&)>& responder() {
    static std::function<WebLoadOutcome(const UrlRequest&)> r;
    return r;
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

}  // namespace

std::shared_ptr<WebView> WebView::create(const Rect& frame) {
    auto w = std::make_shared<WebView>(Key{}, frame);
    w->layoutSubviews();
    return w;
}

WebView::WebView(Key, const Rect& frame) : View(Key{}, frame) {
    setBackgroundColor(Color::white());
    scrollView_ = ScrollView::create(bounds());
    scrollView_->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
}

WebView::~WebView() = default;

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

void WebView::loadRequest(const UrlRequest& request) { start(request, {}, WebViewNavigationType::Other); }

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    start({baseUrl.empty() ? "about:blank" : baseUrl, {}}, html, WebViewNavigationType::Other);
}

void WebView::loadData(const Data& data, const std::string& mimeType, const std::string&, const std::string& baseUrl) {
    std::string html = lower(mimeType) == "text/html" ? stringFromData(data) : std::string();
    start({baseUrl.empty() ? "about:blank" : baseUrl, {}}, html, WebViewNavigationType::Other);
}

void WebView::clickLink(const std::string& href, WebViewNavigationType type) {
    std::string url = resolve(request_.url, href);
    start({url, url}, {}, type);
}

void WebView::start(const UrlRequest& request, std::string html, WebViewNavigationType type) {
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock(); d && !d->webViewShouldStartLoad(*this, request, type)) return;
    if (!loading_) {
        shownRequest_ = request_;
        shownHtml_ = html_;
        shownTitle_ = title_;
    }
    unsigned long id = ++loadId_;
    request_ = request;
    html_ = std::move(html);
    pendingTitle_ = titleOf(html_);
    loading_ = true;
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this);
    WebLoadOutcome outcome = responder() ? responder()(request) : WebLoadOutcome{};
    if (outcome.kind == WebLoadOutcome::Kind::Wait) return;
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().post([weak, id, outcome] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->loadId_ != id) return;
        if (outcome.kind == WebLoadOutcome::Kind::Fail)
            self->failLoad(outcome.error);
        else
            self->finishLoad(outcome.title);
    });
}

void WebView::finishLoad(std::string title) {
    if (!loading_) return;
    auto keep = weak_from_this().lock();
    loading_ = false;
    title_ = title.empty() ? pendingTitle_ : std::move(title);
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::failLoad(std::string error) {
    if (!loading_) return;
    auto keep = weak_from_this().lock();
    loading_ = false;
    request_ = shownRequest_;
    html_ = shownHtml_;
    title_ = shownTitle_;
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, error);
}

void WebView::stopLoading() {
    if (!loading_) return;
    loading_ = false;
    ++loadId_;
    request_ = shownRequest_;
    html_ = shownHtml_;
    title_ = shownTitle_;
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
}

void WebView::draw(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    Rect bar{b.x(), b.y(), b.width(), 28};
    ctx.fillRect(bar, Color::rgb(239, 239, 244));
    ctx.fillRect({bar.x(), bar.maxY() - 0.5f, bar.width(), 0.5f}, Color::rgb(200, 199, 204));
    TextStyle style;
    style.font = Font::system(12);
    style.color = Color::rgb(110, 110, 115);
    style.alignment = TextAlignment::Center;
    style.lineBreakMode = LineBreakMode::TruncateMiddle;
    ctx.drawText(request_.url.empty() ? "about:blank" : request_.url, {bar.x() + 8, bar.y() + 7, bar.width() - 16, 16},
                 style);
    style.font = Font::boldSystem(17);
    style.color = Color::black();
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    std::string shown = loading_ ? "…" : title_;
    ctx.drawText(shown, {b.x() + 16, b.y() + b.height() / 2 - 12, b.width() - 32, b.height() / 2}, style);
}

}  // namespace plat

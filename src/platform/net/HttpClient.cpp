#include "platform/net/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include <curl/curl.h>

#include "platform/foundation/File.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"

namespace plat {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A URL forms only from printable ASCII without the characters that must be escaped in it,
// and every '%' starts an escape.
bool hasUrlCharactersOnly(std::string_view url) {
    constexpr std::string_view forbidden = "\"<>\\^`{|}";
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c <= 0x20 || c >= 0x7f || forbidden.find(static_cast<char>(c)) != forbidden.npos)
            return false;
        if (c == '%' && (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(url[i + 2]))))
            return false;
    }
    return !url.empty();
}

// The owners of libcurl's handles.
template <class T, auto Free>
struct CurlFree {
    void operator()(T* handle) const { Free(handle); }
};
using EasyHandle = std::unique_ptr<CURL, CurlFree<CURL, curl_easy_cleanup>>;
using MultiHandle = std::unique_ptr<CURLM, CurlFree<CURLM, curl_multi_cleanup>>;
using UrlHandle = std::unique_ptr<CURLU, CurlFree<CURLU, curl_url_cleanup>>;
using HeaderList = std::unique_ptr<curl_slist, CurlFree<curl_slist, curl_slist_free_all>>;
using MimeForm = std::unique_ptr<curl_mime, CurlFree<curl_mime, curl_mime_free>>;
using CurlText = std::unique_ptr<char, CurlFree<void, curl_free>>;

void append(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

struct UrlCheck {
    bool valid = false;
    bool loopback = false;
};

// Only http and https URLs with a host are run. The worker's URL handle keeps the parsed URL
// for the transfer.
UrlCheck checkUrl(CURLU* handle, const std::string& url) {
    UrlCheck out;
    if (!handle || !hasUrlCharactersOnly(url)) return out;
    curl_url_set(handle, CURLUPART_URL, nullptr, 0);  // forget the last URL: no relative resolving
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return out;
    char* scheme = nullptr;
    char* host = nullptr;
    const bool parsed = curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const CurlText schemeText(scheme), hostText(host);
    if (parsed) {
        const std::string s = lower(scheme), h = lower(host);
        out.valid = (s == "http" || s == "https") && !h.empty();
        out.loopback = h == "localhost" || h.rfind("127.", 0) == 0 || h == "[::1]";
    }
    return out;
}

std::string contentTypeForFile(const std::string& fileName) {
    static const std::map<std::string, std::string> types = {
        {"zip", "application/zip"},   {"gz", "application/gzip"},  {"json", "application/json"},
        {"txt", "text/plain"},        {"log", "text/plain"},       {"html", "text/html"},
        {"xml", "application/xml"},   {"plist", "application/xml"}, {"png", "image/png"},
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},      {"gif", "image/gif"},
        {"amr", "audio/amr"},         {"wav", "audio/wav"},        {"m4a", "audio/mp4"},
    };
    const auto dot = fileName.rfind('.');
    if (dot != std::string::npos) {
        const auto it = types.find(lower(std::string_view(fileName).substr(dot + 1)));
        if (it != types.end()) return it->second;
    }
    return "application/octet-stream";
}

bool isReadableFile(const std::string& path) {
    if (path.empty() || file::isDirectory(path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// What one transfer collects; held by the worker's run of one request.
struct Reply {
    int status = 0;
    std::string statusLine;
    Data body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::size_t limit = 0;  // bytes of the body
    std::size_t headerBytes = 0;
    bool tooLarge = false;

    // Counts the bytes against their bound; false once they pass it.
    bool take(std::size_t& count, std::size_t bound, std::size_t bytes) {
        if (bytes > bound - std::min(bound, count)) {
            tooLarge = true;
            return false;
        }
        count += bytes;
        return true;
    }
};

// Headers have a fixed bound of their own: no reply of ours comes near it.
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* out = static_cast<Reply*>(userData);
    const std::size_t bytes = size * count;
    std::size_t received = out->body.size();
    if (!out->take(received, out->limit, bytes)) return 0;  // libcurl ends with a write error
    out->body.insert(out->body.end(), data, data + bytes);
    return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* out = static_cast<Reply*>(userData);
    const std::size_t bytes = size * count;
    if (!out->take(out->headerBytes, kMaxHeaderBytes, bytes)) return 0;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response begins (after an interim "100 Continue" too).
        out->statusLine = std::string(line);
        out->headers.clear();
    } else if (const auto colon = line.find(':'); colon != line.npos && colon > 0) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        out->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return bytes;
}

std::string escaped(CURL* easy, const std::string& text) {
    char* e = curl_easy_escape(easy, text.c_str(), static_cast<int>(text.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

HttpError errorFor(CURLcode code, const char* detail, const Reply& reply) {
    if (reply.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return {HttpErrorKind::ConnectionFailed,
                "The reply is larger than allowed (" + std::to_string(reply.limit) + " bytes of body)", true};
    std::string message = curl_easy_strerror(code);
    if (detail && *detail) message += std::string(": ") + detail;
    switch (code) {
        case CURLE_OK: return {};
        case CURLE_OPERATION_TIMEDOUT: return {HttpErrorKind::Timeout, "The request timed out"};
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_READ_ERROR: return {HttpErrorKind::InvalidRequest, message};
        default: return {HttpErrorKind::ConnectionFailed, message};
    }
}

}  // namespace

struct HttpClient::Worker {
    MultiHandle multi{curl_multi_init()};
    EasyHandle easy{curl_easy_init()};  // reset between requests, not remade
    UrlHandle url{curl_url()};
    std::thread thread;
};

// One request's run on a worker: what it sends and what came back.
struct HttpClient::Transfer {
    Reply reply;
    HeaderList headers;
    MimeForm mime;
    std::string form;  // the URL-encoded body, sent from here
    char detail[CURL_ERROR_SIZE] = {};
    HttpError error;
};

std::size_t HttpClient::maxReplyBytes() {
    const auto settings = Settings::current();
    const char* text = settings->maxReplyBytes.c_str();
    if (!*text) return kDefaultMaxReplyBytes;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || text[0] == '-') return kDefaultMaxReplyBytes;
    return static_cast<std::size_t>(value);
}

namespace {

// The clients are never dropped (their workers live as long as the process); a reset of the
// services ends what is under way, with no callback, and empties the hook.
void resetOnServicesReset(HttpClient& client) {
    Services::onReset([&client] {
        client.cancelWhere([](const HttpRequest&) { return true; });
        client.waitUntilIdle();
        client.setFinishingHook({});
    });
}

}  // namespace

HttpClient& HttpClient::shared() {
    static HttpClient client;
    static const bool resettable = (resetOnServicesReset(client), true);
    (void)resettable;
    return client;
}

HttpClient& HttpClient::downloads() {
    static HttpClient client;
    static const bool resettable = (resetOnServicesReset(client), true);
    (void)resettable;
    return client;
}

HttpClient::HttpClient() {
    initCurlOnce();
    // The run loop receives our deliveries; built first, it is destroyed after us.
    RunLoop::main();
}

HttpClient::~HttpClient() {
    std::vector<HttpRequestPtr> left;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        left = operations_;
    }
    for (const auto& request : left) request->cancel();
    workAvailable_.notify_all();
    for (auto& worker : workers_) {
        if (worker->thread.joinable()) worker->thread.join();
    }
}

void HttpClient::start(const HttpRequestPtr& request) {
    if (!request || request->started_.exchange(true)) return;
    {
        std::lock_guard lock(request->mutex_);
        if (request->cancelled_) return;
        request->client_ = this;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (workers_.empty()) {
            for (int i = 0; i < kMaxConcurrent; ++i) {
                auto worker = std::make_unique<Worker>();
                Worker& w = *worker;
                worker->thread = std::thread([this, &w] { workerLoop(w); });
                workers_.push_back(std::move(worker));
            }
        }
        pending_.push_back(request);
        operations_.push_back(request);
    }
    workAvailable_.notify_one();
}

std::vector<HttpRequestPtr> HttpClient::operations() const {
    std::lock_guard lock(mutex_);
    return operations_;
}

std::size_t HttpClient::operationCount() const {
    std::lock_guard lock(mutex_);
    return operations_.size();
}

void HttpClient::cancelWhere(const std::function<bool(const HttpRequest&)>& pick) {
    for (const auto& request : operations()) {
        if (pick(*request)) request->cancel();
    }
}

void HttpClient::setFinishingHook(FinishingHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void HttpClient::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && running_ == 0; });
}

void HttpClient::forget(const HttpRequest* request) {
    std::vector<HttpRequestPtr> dropped;  // released after unlocking
    {
        std::lock_guard lock(mutex_);
        auto take = [&](auto& list) {
            for (auto it = list.begin(); it != list.end();) {
                if (it->get() == request) {
                    dropped.push_back(std::move(*it));
                    it = list.erase(it);
                } else {
                    ++it;
                }
            }
        };
        take(pending_);
        take(operations_);
        if (pending_.empty() && running_ == 0) idle_.notify_all();
    }
}

void HttpClient::workerLoop(Worker& worker) {
    for (;;) {
        HttpRequestPtr request;
        {
            std::unique_lock lock(mutex_);
            workAvailable_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_) return;
            request = std::move(pending_.front());
            pending_.pop_front();
            ++running_;
        }
        run(request, worker);
        // A request cancelled just as it was queued may still be listed.
        if (request->isCancelled()) forget(request.get());
        request.reset();  // idle means the workers hold no request any more
        {
            std::lock_guard lock(mutex_);
            --running_;
            if (pending_.empty() && running_ == 0) idle_.notify_all();
        }
    }
}

void HttpClient::run(const HttpRequestPtr& request, Worker& worker) {
    {
        std::lock_guard lock(request->mutex_);
        if (request->cancelled_) return;
        request->wake_ = worker.multi.get();
    }
    Transfer transfer;
    transfer.error = configure(*request, worker, transfer);
    if (!transfer.error) perform(*request, worker, transfer);
    // The handle forgets this request's options before its header list and form go.
    if (worker.easy) curl_easy_reset(worker.easy.get());
    publish(request, transfer);
}

HttpError HttpClient::configure(const HttpRequest& r, Worker& worker, Transfer& t) {
    const UrlCheck url = checkUrl(worker.url.get(), r.url_);
    if (!url.valid) return {HttpErrorKind::InvalidRequest, "The URL is not a valid http or https URL"};
    if (r.method_ != "GET" && r.method_ != "POST")
        return {HttpErrorKind::InvalidRequest, "Unsupported method " + r.method_};
    for (const auto& part : r.files_) {
        if (!part.bytes && !isReadableFile(part.path))
            return {HttpErrorKind::InvalidRequest, "The file of part \"" + part.name + "\" cannot be read"};
    }
    if (!worker.multi || !worker.easy) return {HttpErrorKind::ConnectionFailed, "No transfer handle"};

    CURL* easy = worker.easy.get();
    curl_easy_setopt(easy, CURLOPT_CURLU, worker.url.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // time-outs must not raise signals
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    if (url.loopback) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    const long ms = std::max(1L, static_cast<long>(std::llround(r.timeout_ * 1000.0)));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);
    // One connection per request.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    append(t.headers, "Connection: close");
    append(t.headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.detail);
    // A request's own bound (picture downloads) can only narrow the client's.
    t.reply.limit = r.maxResponseBytes_ ? std::min(r.maxResponseBytes_, maxReplyBytes()) : maxReplyBytes();
    // A declared length past the bound fails before any byte of the body is taken.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.reply.limit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t.reply);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t.reply);

    if (r.method_ == "POST" && r.postBody_) {
        append(t.headers, "Content-Type: " + r.postBodyType_);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.postBody_->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                         r.postBody_->empty() ? "" : reinterpret_cast<const char*>(r.postBody_->data()));
    } else if (r.method_ == "POST" && !r.files_.empty()) {
        t.mime.reset(curl_mime_init(easy));
        for (const auto& [name, value] : r.fields_) {
            curl_mimepart* part = curl_mime_addpart(t.mime.get());
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.data(), value.size());
        }
        for (const auto& file : r.files_) {
            curl_mimepart* part = curl_mime_addpart(t.mime.get());
            curl_mime_name(part, file.name.c_str());
            std::string fileName = file.fileName;
            if (file.bytes) {
                curl_mime_data(part, reinterpret_cast<const char*>(file.bytes->data()), file.bytes->size());
                if (fileName.empty()) fileName = "file";
            } else {
                curl_mime_filedata(part, file.path.c_str());
                if (fileName.empty()) fileName = file::lastComponent(file.path);
            }
            curl_mime_filename(part, fileName.c_str());
            const std::string type = !file.contentType.empty() ? file.contentType
                                     : file.bytes ? "application/octet-stream"
                                                  : contentTypeForFile(fileName);
            curl_mime_type(part, type.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, t.mime.get());
    } else if (r.method_ == "POST") {
        for (const auto& [name, value] : r.fields_) {
            if (!t.form.empty()) t.form += '&';
            t.form += escaped(easy, name) + '=' + escaped(easy, value);
        }
        append(t.headers, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.form.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.form.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers.get());
    return {};
}

void HttpClient::perform(const HttpRequest& request, Worker& worker, Transfer& t) {
    CURL* easy = worker.easy.get();
    CURLM* multi = worker.multi.get();
    CURLcode result = CURLE_OK;
    curl_multi_add_handle(multi, easy);
    for (;;) {
        if (request.cancelled_) break;
        int stillRunning = 0;
        if (curl_multi_perform(multi, &stillRunning) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (stillRunning == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
            }
            break;
        }
        // cancel() wakes this wait through curl_multi_wakeup.
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, easy);

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    t.reply.status = static_cast<int>(status);
    t.error = errorFor(result, t.detail, t.reply);
    if (t.error) Data().swap(t.reply.body);  // a failed request leaves no partial body
}

void HttpClient::publish(const HttpRequestPtr& request, Transfer& t) {
    {
        std::lock_guard lock(request->mutex_);
        request->wake_ = nullptr;
        if (request->cancelled_) return;
        request->status_ = t.reply.status;
        request->statusLine_ = std::move(t.reply.statusLine);
        request->body_ = std::move(t.reply.body);
        request->headers_ = std::move(t.reply.headers);
        request->error_ = std::move(t.error);
        request->replied_ = true;
    }

    FinishingHook hook;
    {
        std::lock_guard lock(mutex_);
        hook = hook_;
    }
    if (hook) {
        try {
            hook(*request);
        } catch (...) {
            // The hook's failure must not take the worker down.
        }
    }
    RunLoop::main().post([this, request] { deliver(request); });
}

void HttpClient::deliver(const HttpRequestPtr& request) {
    forget(request.get());
    HttpRequest::Callback callback, other;
    std::shared_ptr<HttpRequestDelegate> delegate;
    bool failed = false;
    {
        std::lock_guard lock(request->mutex_);
        if (request->cancelled_ || request->delivered_) return;
        request->delivered_ = true;
        failed = static_cast<bool>(request->error_);
        callback = std::move(failed ? request->onFail_ : request->onComplete_);
        other = std::move(failed ? request->onComplete_ : request->onFail_);
        delegate = request->delegate_.lock();
        request->delegate_.reset();
    }
    if (delegate) {
        if (failed) {
            delegate->requestFailed(request);
        } else {
            delegate->requestFinished(request);
        }
    }
    if (callback) callback(request);
}

}  // namespace plat

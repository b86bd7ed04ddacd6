/*
 * Holds one request's configuration, callbacks and reply, and the room its body uses. Each setter
 * takes effect only while configurable() is true, which ends once started_ is set. HttpClient, a
 * friend, fills the reply fields under mutex_ and then sets replied_. The callbacks and the
 * delegate are stored under mutex_, and cancel() takes them out. The reply getters copy under
 * mutex_, while the JSON is parsed lazily under its own jsonMutex_. Room a body still holds goes
 * back in the destructor, and a SpilledBody gives back its disk room itself.
 */
#include "platform/net/HttpRequest.h"

#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace plat {

Value HttpError::userInfo() const {
    // With no error this returns a null Value rather than an empty dictionary.
    if (kind == HttpErrorKind::None) return nullptr;
    return Value{{"description", message}};
}

HttpRequestPtr HttpRequest::create(std::string url) {
    // The private Key tag keeps construction to create(), so every request is owned by a
    // shared_ptr, which shared_from_this() in startAsynchronous() needs.
    return std::make_shared<HttpRequest>(Key{}, std::move(url));
}

HttpRequest::HttpRequest(Key, std::string url) : url_(std::move(url)) {}

HttpRequest::~HttpRequest() {
    // bodyRoom_ is zero once takeResponseData() has handed the body on, so that room is never
    // given back twice.
    if (room_ && bodyRoom_) room_->giveBack(bodyRoom_);
}

void HttpRequest::setStallTimeout(double seconds) {
    // NaN, infinities and negatives are dropped; 0 is accepted and means no stall bound.
    if (configurable() && std::isfinite(seconds) && seconds >= 0) stallTimeout_ = seconds;
}

void HttpRequest::setSlowestRate(double bytesPerSecond, double seconds) {
    // The two values are checked as a pair, so either failing leaves both unchanged.
    if (!configurable() || !std::isfinite(bytesPerSecond) || !std::isfinite(seconds) || bytesPerSecond < 0 || seconds < 0)
        return;
    slowestRate_ = bytesPerSecond;
    slowestRateSeconds_ = seconds;
}

void HttpRequest::setTransferGroup(std::uintptr_t group) {
    if (configurable()) group_ = group;
}

void HttpRequest::setReplyRoom(std::shared_ptr<ReplyRoom> room) {
    if (configurable()) room_ = std::move(room);
}

void HttpRequest::setMethod(std::string method) {
    if (configurable()) method_ = std::move(method);
}

void HttpRequest::setMaxResponseBytes(std::size_t bytes) {
    if (configurable()) maxResponseBytes_ = bytes;
}

void HttpRequest::setTimeout(double seconds) {
    // No time-out at all is never wanted: a request must end.
    if (configurable() && std::isfinite(seconds) && seconds > 0) timeout_ = seconds;
}

void HttpRequest::setUserInfo(Value info) {
    if (configurable()) userInfo_ = std::move(info);
}

void HttpRequest::setShouldContinueWhenAppEntersBackground(bool flag) {
    if (configurable()) continueInBackground_ = flag;
}

void HttpRequest::addPostValue(std::string name, std::string value) {
    if (!configurable()) return;
    // Fields keep insertion order and repeated names are all kept.
    fields_.emplace_back(std::move(name), std::move(value));
    // Any form content forces POST, overriding an earlier setMethod("GET").
    method_ = "POST";
}

void HttpRequest::addData(std::string name, Data bytes, std::string fileName,
                          std::string contentType) {
    if (!configurable()) return;
    // A part from bytes carries no path; the empty path and the set bytes tell the two kinds
    // apart.
    files_.push_back(Part{std::move(name), std::move(bytes), {}, std::move(fileName),
                          std::move(contentType)});
    method_ = "POST";
}

void HttpRequest::addFile(std::string name, std::string path, std::string fileName,
                          std::string contentType) {
    if (!configurable()) return;
    // Only the path is stored; the file's contents are not read here.
    files_.push_back(Part{std::move(name), std::nullopt, std::move(path), std::move(fileName),
                          std::move(contentType)});
    method_ = "POST";
}

void HttpRequest::setPostBody(Data body, std::string contentType) {
    if (!configurable()) return;
    postBody_ = std::move(body);
    // One header line: a line break would start another header.
    std::erase_if(contentType, [](char c) { return c == '\r' || c == '\n'; });
    postBodyType_ = std::move(contentType);
    method_ = "POST";
}

std::vector<std::string> HttpRequest::filePartNames() const {
    std::vector<std::string> names;
    for (const Part& part : files_) names.push_back(part.name);
    return names;
}

void HttpRequest::setCompletionBlock(Callback fn) {
    std::lock_guard lock(mutex_);
    // After cancel or delivery the callback could never run, so it is not stored and nothing it
    // captures is kept alive.
    if (!cancelled_ && !delivered_) onComplete_ = std::move(fn);
}

void HttpRequest::setFailedBlock(Callback fn) {
    std::lock_guard lock(mutex_);
    if (!cancelled_ && !delivered_) onFail_ = std::move(fn);
}

void HttpRequest::setDelegate(std::weak_ptr<HttpRequestDelegate> delegate) {
    std::lock_guard lock(mutex_);
    if (!cancelled_ && !delivered_) delegate_ = std::move(delegate);
}

void HttpRequest::startAsynchronous() {
    HttpClient::shared().start(shared_from_this());
}

void HttpRequest::cancel() {
    Callback complete, fail;  // released outside the lock: they may own this request's owner
    HttpClient* client = nullptr;
    {
        std::lock_guard lock(mutex_);
        // A second cancel, or a cancel after delivery, returns without touching error_.
        if (cancelled_ || delivered_) return;
        cancelled_ = true;
        // error().code() then reads 4.
        error_ = HttpError{HttpErrorKind::Cancelled, "The request was cancelled"};
        complete = std::move(onComplete_);
        fail = std::move(onFail_);
        delegate_.reset();
        // client_ is copied under the lock; it stays null for a request never started, which then
        // has no transfer to drop.
        client = client_;
    }
    if (!client) return;
    client->forget(this);
    // The transfer is dropped before the next wait of whatever moves it.
    client->wake();
}

bool HttpRequest::isCancelled() const {
    // An atomic read that takes no lock, so it never waits on a holder of mutex_.
    return cancelled_.load();
}

bool HttpRequest::isFinished() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

int HttpRequest::responseStatusCode() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string HttpRequest::responseStatusMessage() const {
    std::lock_guard lock(mutex_);
    return statusLine_;
}

Data HttpRequest::responseData() const {
    std::lock_guard lock(mutex_);
    return body_;
}

Data HttpRequest::takeResponseData() {
    std::lock_guard lock(mutex_);
    bodyRoom_ = 0;  // the body's room goes with it
    return std::exchange(body_, {});
}

// Leaves null behind, so a second call returns null.
std::shared_ptr<const SpilledBody> HttpRequest::takeSpilledBody() {
    std::lock_guard lock(mutex_);
    return std::exchange(spilled_, nullptr);
}

std::shared_ptr<const SpilledBody> SpilledBody::map(int fd, std::size_t size, std::shared_ptr<ReplyRoom> room) {
    // A zero size maps nothing and leaves data null, so the destructor skips munmap.
    void* data = size ? ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : nullptr;
    // fd was handed over, so on failure it is closed here and the disk room taken for it goes
    // back.
    if (data == MAP_FAILED) {
        ::close(fd);
        if (room) room->giveBackDisk(size);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it and new is used.
    return std::shared_ptr<const SpilledBody>(new SpilledBody(fd, data, size, std::move(room)));
}

SpilledBody::~SpilledBody() {
    if (data_) ::munmap(data_, size_);
    ::close(fd_);
    if (room_) room_->giveBackDisk(size_);
}

std::string HttpRequest::responseString() const {
    std::lock_guard lock(mutex_);
    // The bytes are copied as they are, with no UTF-8 check.
    return std::string(body_.begin(), body_.end());
}

const Value& HttpRequest::responseJson() const {
    // A static, so the reference returned before a reply stays valid for the program's life.
    static const Value kNone;
    std::lock_guard jsonLock(jsonMutex_);
    // The lock order is jsonMutex_ then mutex_; once json_ is set, every later call returns it
    // without parsing again.
    if (json_) return *json_;
    {
        std::lock_guard lock(mutex_);
        // Nothing is cached here, so a call after the reply arrives still parses.
        if (!replied_) return kNone;
    }
    // body_ is no longer written once replied_ is set.
    const std::string_view text(reinterpret_cast<const char*>(body_.data()), body_.size());
    std::optional<Value> parsed = parseJson(text);
    // A body of "null" parses, so isJson_ is true while the Value is null.
    isJson_ = parsed.has_value();
    // A failed parse is cached as a null Value, so it is not retried.
    json_ = parsed ? std::move(*parsed) : Value();
    return *json_;
}

bool HttpRequest::responseIsJson() const {
    // Called only to make sure the parse has happened.
    responseJson();
    std::lock_guard jsonLock(jsonMutex_);
    return isJson_;
}

void ReplyHeaders::add(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // A status line replaces the earlier one and clears the fields, so an interim "100 Continue"
    // leaves no fields behind.
    if (line.rfind("HTTP/", 0) == 0) {
        statusLine = std::string(line);
        fields.clear();
    } else if (const auto colon = line.find(':'); colon != line.npos && colon > 0) {
        // Only the value is trimmed: "Content-Type:  text/html " gives ("Content-Type",
        // "text/html").
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        fields.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
}

std::optional<std::string> ReplyHeaders::joined(const std::vector<std::pair<std::string, std::string>>& fields,
                                                std::string_view name) {
    std::optional<std::string> out;
    for (const auto& [key, value] : fields) {
        // The size check keeps a prefix from matching: "Content" does not match "Content-Type".
        if (key.size() != name.size() || strncasecmp(key.data(), name.data(), name.size()) != 0) continue;
        // Appended in place: thousands of repeats stay linear.
        if (out) {
            *out += ", ";
            *out += value;
        } else {
            // The first match is copied as is; later ones append to it.
            out = value;
        }
    }
    return out;
}

std::map<std::string, std::string> ReplyHeaders::joinedAll(
    const std::vector<std::pair<std::string, std::string>>& fields) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : fields) {
        // The names are compared exactly, so "ETag" and "etag" stay separate keys; two
        // "Set-Cookie" lines a and b give "a, b".
        auto [it, inserted] = out.emplace(name, value);
        if (!inserted) {
            it->second += ", ";
            it->second += value;
        }
    }
    return out;
}

std::map<std::string, std::string> HttpRequest::responseHeaders() const {
    std::lock_guard lock(mutex_);
    // Joined into a fresh map under the lock, so the caller's copy never changes afterwards.
    return ReplyHeaders::joinedAll(headers_);
}

std::optional<std::string> HttpRequest::responseHeader(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return ReplyHeaders::joined(headers_, name);
}

HttpError HttpRequest::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace plat

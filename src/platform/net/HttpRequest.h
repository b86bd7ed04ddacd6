#pragma once
// One HTTP request: configured on the caller's thread, run by the shared HttpClient, reported
// at most once on the main thread. The client holds the request until it
// has reported or been cancelled, so a caller may drop its reference after start().
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace plat {

class HttpClient;
class HttpRequest;

// The header block of a reply as it arrives, one line at a time: the last status line (a
// new one after an interim "100 Continue" starts over) and the fields that follow it.
struct ReplyHeaders {
    static constexpr std::size_t kMaxBytes = 256 * 1024;  // no reply of ours comes near it

    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> fields;

    // A line with or without its line end; a line without a name is skipped.
    void add(std::string_view line);
    // The values of every field of that name (any case) joined by ", "; none when absent.
    static std::optional<std::string> joined(const std::vector<std::pair<std::string, std::string>>& fields,
                                             std::string_view name);
    // Every name with its values joined by ", ".
    static std::map<std::string, std::string> joinedAll(
        const std::vector<std::pair<std::string, std::string>>& fields);
};
using HttpRequestPtr = std::shared_ptr<HttpRequest>;

enum class HttpErrorKind : int {
    None = 0,
    ConnectionFailed = 1,  // no connection, connection lost, unreadable reply
    Timeout = 2,           // the request's time-out passed (callers rely on code 2)
    Cancelled = 4,
    InvalidRequest = 5,    // the URL does not form, a file part cannot be read
};

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::None;
    std::string message;
    bool replyTooLarge = false;    // a ConnectionFailed because the body passed its bound
    bool headersTooLarge = false;  // a ConnectionFailed because the headers passed theirs
    bool noRoom = false;           // a ConnectionFailed because the body had nowhere to go

    int code() const { return static_cast<int>(kind); }
    explicit operator bool() const { return kind != HttpErrorKind::None; }
    // The details as a dictionary: {"description": message}; null when there is no error.
    Value userInfo() const;
};

// Receives the outcome of a request that names it; held weakly, so a delegate that is gone
// is simply not called.
class HttpRequestDelegate {
public:
    virtual ~HttpRequestDelegate() = default;
    virtual void requestFinished(const HttpRequestPtr& request) = 0;
    virtual void requestFailed(const HttpRequestPtr& request) = 0;
};

// Room for replies' bodies, shared by the requests that name it (a web view's pictures): taken
// as a body's bytes arrive, given back by whoever holds them at the end. A body refused room in
// memory goes on into an unlinked file of the sandbox's caches (its bytes so far with it, their
// room given back), within the room's budget on disk; past that it fails, saying so. No
// transfer waits for room.
class ReplyRoom {
public:
    virtual ~ReplyRoom() = default;
    // Any thread. Bytes more for one transfer's body (body names it), which may grow to most
    // bytes in all (its declared length, else its bound). False: no room now.
    virtual bool take(const void* body, std::size_t bytes, std::size_t most) = 0;
    virtual void giveBack(std::size_t bytes) = 0;
    // Any thread. Bytes more of bodies kept on disk; false past the budget (none by default).
    virtual bool takeDisk(std::size_t bytes) { return bytes == 0; }
    virtual void giveBackDisk(std::size_t bytes) { (void)bytes; }
};

// A reply body kept on disk: read through a read-only mapping of its unlinked file; its room on
// disk goes back with it.
class SpilledBody {
public:
    // Maps size bytes of fd (taken over). Null when it cannot be mapped (fd closed, room given back).
    static std::shared_ptr<const SpilledBody> map(int fd, std::size_t size, std::shared_ptr<ReplyRoom> room);
    ~SpilledBody();
    SpilledBody(const SpilledBody&) = delete;
    SpilledBody& operator=(const SpilledBody&) = delete;
    std::span<const char> bytes() const { return {static_cast<const char*>(data_), size_}; }
    std::size_t size() const { return size_; }

private:
    SpilledBody(int fd, void* data, std::size_t size, std::shared_ptr<ReplyRoom> room)
        : fd_(fd), data_(data), size_(size), room_(std::move(room)) {}
    int fd_;
    void* data_;
    std::size_t size_;
    std::shared_ptr<ReplyRoom> room_;
};

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
    struct Key {};

public:
    using Callback = std::function<void(const HttpRequestPtr&)>;
    static constexpr double kDefaultTimeout = 30.0;

    static HttpRequestPtr create(std::string url);
    HttpRequest(Key, std::string url);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Configuration. Changes after start() are ignored.
    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }
    void setMethod(std::string method);  // "GET" or "POST"; form fields and files make a POST
    double timeout() const { return timeout_; }
    void setTimeout(double seconds);  // seconds > 0; other values are ignored
    // A reply body larger than this fails the request (ConnectionFailed); 0: no limit.
    std::size_t maxResponseBytes() const { return maxResponseBytes_; }
    void setMaxResponseBytes(std::size_t bytes);
    // A reply from which nothing came for this long fails (Timeout, saying so); 0: no such bound.
    double stallTimeout() const { return stallTimeout_; }
    void setStallTimeout(double seconds);
    // A reply of which fewer than bytesPerSecond a second came over a span of seconds (headers
    // and body, each span counted on its own) fails (Timeout, saying so): a trickle is a stall.
    // 0: no such bound.
    double slowestRate() const { return slowestRate_; }
    double slowestRateSeconds() const { return slowestRateSeconds_; }
    void setSlowestRate(double bytesPerSecond, double seconds);
    // Requests of one group (a web view's) share a part of their client's transfers: they never
    // take the places another group's requests need. 0: the client's common group.
    std::uintptr_t transferGroup() const { return group_; }
    void setTransferGroup(std::uintptr_t group);
    // The room the reply's body takes while it arrives; the bytes of a body delivered keep
    // theirs (as many as the body holds) until takeResponseData() hands them on, and a request
    // whose body was not taken gives them back as it goes.
    void setReplyRoom(std::shared_ptr<ReplyRoom> room);
    const Value& userInfo() const { return userInfo_; }
    void setUserInfo(Value info);
    // Linux does not suspend the process; the flag is kept for callers that set it.
    bool shouldContinueWhenAppEntersBackground() const { return continueInBackground_; }
    void setShouldContinueWhenAppEntersBackground(bool flag);

    // Form body: URL-encoded while there are only fields, multipart once a file part is added.
    void addPostValue(std::string name, std::string value);
    void addData(std::string name, Data bytes, std::string fileName, std::string contentType);
    // A file part read from path when the request runs. An empty file name means the path's
    // last component; an empty content type is derived from the extension.
    void addFile(std::string name, std::string path, std::string fileName = {},
                 std::string contentType = {});
    // A body sent as given (a JSON text, say) with its content type, in place of any form
    // fields and file parts.
    void setPostBody(Data body, std::string contentType);
    // What the body will carry: the form fields in order, and the names of the file parts.
    const std::vector<std::pair<std::string, std::string>>& postValues() const { return fields_; }
    std::vector<std::string> filePartNames() const;

    // Outcome, on the main thread: completion when the server answered (any status), failure
    // otherwise. Both are released once one of them has run, or on cancel.
    void setCompletionBlock(Callback fn);
    void setFailedBlock(Callback fn);
    void setDelegate(std::weak_ptr<HttpRequestDelegate> delegate);

    // Queues the request on HttpClient::shared(). A second start, or a start after cancel,
    // does nothing.
    void startAsynchronous();

    // After cancel() nothing of this request is reported any more, also when its reply has
    // already arrived; a request whose delivery has begun on the main thread is not stopped.
    void cancel();

    bool isCancelled() const;
    bool isFinished() const;  // completion or failure has been delivered

    // The reply. Status 0 while (or when) no reply came.
    int responseStatusCode() const;
    std::string responseStatusMessage() const;  // the status line, e.g. "HTTP/1.1 404 Not Found"
    Data responseData() const;
    // Moves the body out without a copy, for a caller that hands it on whole (a picture's
    // bytes); the body is empty afterwards. In the completion block, and not with the JSON.
    Data takeResponseData();
    // A body that went on to disk (its memory part is then empty): moved out; null when none.
    std::shared_ptr<const SpilledBody> takeSpilledBody();
    std::string responseString() const;  // the body as UTF-8 text
    // The body as JSON, parsed once on first use from any thread and kept with the request (so
    // a finishing hook and the delivery share one parse). Null while no reply came, or when the
    // body is not JSON or nests deeper than kMaxJsonDepth. Valid as long as the request.
    const Value& responseJson() const;
    // Whether the body parsed as JSON (a body "null" included); parses like responseJson().
    bool responseIsJson() const;
    std::map<std::string, std::string> responseHeaders() const;  // repeated names joined by ", "
    std::optional<std::string> responseHeader(const std::string& name) const;  // any case
    HttpError error() const;

private:
    friend class HttpClient;

    struct Part {
        std::string name;
        std::optional<Data> bytes;  // set for a part from bytes
        std::string path;           // set for a part from a file
        std::string fileName;
        std::string contentType;
    };

    bool configurable() const { return !started_.load(); }

    const std::string url_;
    std::string method_ = "GET";
    double timeout_ = kDefaultTimeout;
    std::size_t maxResponseBytes_ = 0;
    double stallTimeout_ = 0;
    double slowestRate_ = 0, slowestRateSeconds_ = 0;
    std::uintptr_t group_ = 0;
    std::shared_ptr<ReplyRoom> room_;
    Value userInfo_;
    bool continueInBackground_ = false;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<Part> files_;
    std::optional<Data> postBody_;
    std::string postBodyType_;

    mutable std::mutex mutex_;
    std::atomic<bool> started_{false};
    std::atomic<bool> cancelled_{false};
    bool delivered_ = false;
    Callback onComplete_;
    Callback onFail_;
    std::weak_ptr<HttpRequestDelegate> delegate_;
    HttpClient* client_ = nullptr;  // set by start

    bool replied_ = false;  // the reply fields below are set and no longer change

    int status_ = 0;
    std::string statusLine_;
    Data body_;
    std::size_t bodyRoom_ = 0;  // room of room_ the body holds
    std::shared_ptr<const SpilledBody> spilled_;
    std::vector<std::pair<std::string, std::string>> headers_;
    HttpError error_;

    mutable std::mutex jsonMutex_;  // apart from mutex_: a long parse must not hold up cancel()
    mutable std::optional<Value> json_;
    mutable bool isJson_ = false;
};

}  // namespace plat

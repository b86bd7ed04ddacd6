#pragma once
// The process's HTTP client (libcurl): one shared queue that runs at most four requests of a
// group at a time (a group's own share: another group's requests never wait for its places),
// in order, and at most kMostTransfers in all, past which a group with nothing running still
// gets one place (up to kMostFirstPlaces more). The transfers move on in the main run loop's waits (libcurl's multi interface on the
// loop's descriptors), so a request costs no hand-over between threads; start and cancel work
// from any thread. Each of the four places keeps its transfer handle from one request to the
// next; each request still opens its own connection ("Connection: close"). Completion and
// failure are posted to the main run loop; the finishing hook runs first, on the main thread.
//
// A reply body larger than maxReplyBytes() is not kept: the request fails as a lost connection.
// A request with a stall time fails once nothing came for that long, and one with a slowest
// rate once less came over a span of its time; one with room for its reply (ReplyRoom) takes it
// as the bytes come and, refused, goes on into a file on disk (HttpRequest.h): none waits.
//
// The clients of web pages and their pictures move their transfers on a thread of their own
// instead: a reply's bytes are gathered there and reach the main thread once, whole, with its
// delivery (the finishing hook runs on the main thread just before it).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/net/HttpRequest.h"

namespace plat {

class HttpClient {
public:
    static constexpr int kMaxConcurrent = 4;  // of one group
    static constexpr int kMostTransfers = 32;
    static constexpr int kMostFirstPlaces = 32;
    static constexpr std::size_t kDefaultMaxReplyBytes = 4 * 1024 * 1024;
    // The reply size bound: TUKA_MAX_REPLY_BYTES when it is a positive whole number, else the
    // default. Read as each request starts.
    static std::size_t maxReplyBytes();
    // Runs on the main thread for every request that finishes (completion or failure, not a
    // cancelled one) as its transfer ends, before its delivery is posted.
    using FinishingHook = std::function<void(const HttpRequest&)>;

    static HttpClient& shared();
    // A second client for downloads (pictures): its own queue and no finishing hook, so what
    // goes wrong there never reaches the server client's error handling.
    static HttpClient& downloads();
    // A third for web pages, so that a page never waits behind a page's pictures; a fourth for
    // web pages' pictures. Both on their own thread.
    static HttpClient& pages();
    static HttpClient& pagePictures();
    ~HttpClient();  // cancels what is left
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void start(const HttpRequestPtr& request);

    // Requests started and not yet reported or cancelled: queued, running, or with their
    // delivery on the way to the main thread.
    std::vector<HttpRequestPtr> operations() const;
    std::size_t operationCount() const;
    // Walks the queue and cancels every request the predicate picks. The predicate runs on
    // the caller's thread.
    void cancelWhere(const std::function<bool(const HttpRequest&)>& pick);

    void setFinishingHook(FinishingHook hook);

    // Tests: blocks until no request is queued or running (deliveries may still wait on the
    // main run loop). On the main thread it moves the transfers on itself.
    void waitUntilIdle();
    // Tests: whether the client's own thread runs now (it ends after an idle while).
    bool threadRunning() const;

private:
    explicit HttpClient(bool ownThread = false);
    struct Slot;
    struct Transfer;
    class Engine;  // the transfers, driven from the main run loop's waits (or the client's thread)
    class Worker;  // the client's own thread, for one that has it
    void wake();   // whatever moves the transfers looks at the queue again

    static HttpError configure(const HttpRequest& request, Slot& slot, Transfer& transfer);
    // The outcome of a transfer that ended: the hook, then the delivery to the main thread.
    void publish(const HttpRequestPtr& request, Transfer& transfer);
    void deliver(const HttpRequestPtr& request);
    void forget(const HttpRequest* request);  // drops a cancelled request from the queue
    void ended(const HttpRequestPtr& request);  // a request left its place
    // Under mutex_: the first queued request whose group has a free place (counted as running);
    // stale ones met at the front go to stale.
    HttpRequestPtr nextToRun(std::vector<HttpRequestPtr>& stale);
    void settleGroup(std::uintptr_t group);  // under mutex_: forgets a group with nothing left

    friend class HttpRequest;

    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable idle_;
    // Queued in order; a cancelled one stays until it is reached or the stale ones are many
    // (pendingSet_ holds the live ones), so cancelling n requests costs n steps, not n².
    std::deque<HttpRequestPtr> pending_;
    std::unordered_set<const HttpRequest*> pendingSet_;
    std::size_t stalePending_ = 0;
    std::list<HttpRequestPtr> operations_;
    std::unordered_map<const HttpRequest*, std::list<HttpRequestPtr>::iterator> operationIndex_;
    int running_ = 0;
    struct GroupCount {
        int queued = 0, running = 0;
    };
    std::unordered_map<std::uintptr_t, GroupCount> groups_;
    bool stopping_ = false;
    FinishingHook hook_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Worker> worker_;  // ended before the engine
};

}  // namespace plat

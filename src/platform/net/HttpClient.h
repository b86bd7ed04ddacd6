#pragma once
// The process's HTTP client (libcurl): one shared queue that runs at most four requests at a
// time on its own threads. Each worker keeps its transfer handles from one request to the next;
// each request still opens its own connection ("Connection: close"). Completion and failure
// are posted to the main run loop; the finishing hook runs first, on the request's worker thread.
//
// A reply body larger than maxReplyBytes() is not kept: the request fails as a lost connection.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/HttpRequest.h"

namespace plat {

class HttpClient {
public:
    static constexpr int kMaxConcurrent = 4;
    static constexpr std::size_t kDefaultMaxReplyBytes = 4 * 1024 * 1024;
    // The reply size bound: TUKA_MAX_REPLY_BYTES when it is a positive whole number, else the
    // default. Read as each request starts.
    static std::size_t maxReplyBytes();
    // Runs on the request's worker thread for every request that finishes (completion or
    // failure, not a cancelled one), before its delivery is posted to the main thread.
    using FinishingHook = std::function<void(const HttpRequest&)>;

    static HttpClient& shared();
    // A second client for downloads (pictures): its own queue and no finishing hook, so what
    // goes wrong there never reaches the server client's error handling.
    static HttpClient& downloads();
    ~HttpClient();  // cancels what is left and joins the workers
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

    // Tests: blocks until no request is queued or running on a worker (deliveries may still
    // wait on the main run loop).
    void waitUntilIdle();

private:
    HttpClient();
    struct Worker;
    struct Transfer;

    void workerLoop(Worker& worker);
    // One request on a worker: configure the worker's handle, perform the transfer, publish
    // the outcome (hook, then delivery to the main thread).
    void run(const HttpRequestPtr& request, Worker& worker);
    static HttpError configure(const HttpRequest& request, Worker& worker, Transfer& transfer);
    static void perform(const HttpRequest& request, Worker& worker, Transfer& transfer);
    void publish(const HttpRequestPtr& request, Transfer& transfer);
    void deliver(const HttpRequestPtr& request);
    void forget(const HttpRequest* request);  // drops a cancelled request from the queue

    friend class HttpRequest;

    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable idle_;
    std::deque<HttpRequestPtr> pending_;
    std::vector<HttpRequestPtr> operations_;
    int running_ = 0;
    bool stopping_ = false;
    FinishingHook hook_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace plat

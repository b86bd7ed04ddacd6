/*
 * Tests HttpClient and HttpRequest against an in-process cpp-httplib server on loopback. SetUp
 * registers routes that echo a request back as JSON, return fixed error pages, stream a given
 * count of bytes, stall, trickle, or block on a gate until openGate. The gate also counts arrivals
 * and peak concurrency, so tests can see how many transfers the client runs at once. watch()
 * installs completion and failure blocks that copy each outcome into a shared Seen, and tests pump
 * the main RunLoop until it changes, because deliveries are posted to the main thread. TearDown
 * cancels what is left, opens the gate so blocked handlers return, then stops and joins the server
 * thread.
 */
#include "platform/net/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <future>
#include <thread>

#include <httplib.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "support/PlatformTest.h"
#include "platform/foundation/Settings.h"

using namespace plat;

namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so binary parts compare as JSON
// strings. For example "42" (bytes 0x34 0x32) becomes "3432".
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// What the test saw of one request's outcome.
struct Seen {
    // The two counters let a test check that a request reported exactly once, and by which path.
    // onMain starts true and stays true only while every report runs on the main thread.
    int completions = 0;
    int failures = 0;
    bool onMain = true;
    int status = 0;
    std::string statusLine;
    std::string body;
    HttpError error;
};

// Both blocks share one record lambda. They capture the Seen by shared_ptr, so it outlives the
// request, and each report copies status, status line, body and error as they were at that moment.
std::shared_ptr<Seen> watch(const HttpRequestPtr& request) {
    auto seen = std::make_shared<Seen>();
    auto record = [seen](const HttpRequestPtr& r) {
        seen->onMain = seen->onMain && RunLoop::main().isMainThread();
        seen->status = r->responseStatusCode();
        seen->statusLine = r->responseStatusMessage();
        seen->body = r->responseString();
        seen->error = r->error();
    };
    request->setCompletionBlock([seen, record](const HttpRequestPtr& r) {
        ++seen->completions;
        record(r);
    });
    request->setFailedBlock([seen, record](const HttpRequestPtr& r) {
        ++seen->failures;
        record(r);
    });
    return seen;
}

// Returns false after 30 s, so an ASSERT on it fails the test instead of hanging it.
bool pumpUntil(const std::function<bool()>& cond) {
    return RunLoop::main().runUntil(cond, 30.0);
}

// Lets every queued and running request finish and every posted delivery run.
void settle() {
    HttpClient::shared().waitUntilIdle();
    RunLoop::main().runUntilIdle();
}

class HttpClientTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Clock::useReal();
        // Run in one process, a test starts with an empty queue all the same.
        HttpClient::shared().cancelWhere([](const HttpRequest&) { return true; });
        // The test server writes to connections the client dropped.
        std::signal(SIGPIPE, SIG_IGN);
        // A dead proxy in the environment must not catch loopback requests.
        setenv("http_proxy", "http://127.0.0.1:9", 1);
        setenv("HTTP_PROXY", "http://127.0.0.1:9", 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");

        // Reports the method, three headers, the body size, the query and form parameters, and
        // each multipart part as JSON. A header that was not sent comes back as an empty string.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            Value out{{"method", req.method},
                      {"connection", req.get_header_value("Connection")},
                      {"contentType", req.get_header_value("Content-Type")},
                      {"expect", req.get_header_value("Expect")},
                      {"bodySize", req.body.size()},
                      {"params", Value::object()},
                      {"files", Value::object()}};
            // httplib puts query fields and url-encoded form fields in the same params, which is
            // why the POST tests find a URL field and body fields side by side.
            for (const auto& [k, v] : req.params) out["params"][k] = v;
            // Multipart parts, plain fields included, are read from files; each content is
            // hex-encoded so raw bytes survive the JSON.
            for (const auto& [k, f] : req.files)
                out["files"][k] = {{"filename", f.filename},
                                   {"contentType", f.content_type},
                                   {"content", hex(f.content)}};
            res.set_content(out.dump(), "application/json");
        };
        server_.Get("/echo", echo);
        server_.Post("/echo", echo);
        server_.Get("/status/404", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>Not Found</html>", "text/html");
        });
        server_.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("<html>Oops</html>", "text/html");
        });
        // n bytes of "x", with their length declared or in chunks.
        server_.Get("/bytes", [](const httplib::Request& req, httplib::Response& res) {
            // The body length comes from the n query parameter.
            const std::size_t n = std::stoul(req.get_param_value("n"));
            // One 64 KiB block of 'x' is shared by every call of the provider; it stands for any
            // part of the body.
            auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
            if (n == 0) {
                res.set_content("", "text/plain");
            } else if (req.has_param("chunked")) {
                auto sent = std::make_shared<std::size_t>(0);
                res.set_chunked_content_provider("text/plain", [n, chunk, sent](std::size_t, httplib::DataSink& sink) {
                    // Each call sends the smaller of one block and what is left. For n = 3 MiB
                    // that is 48 blocks of 64 KiB, and then done.
                    const std::size_t part = std::min(chunk->size(), n - *sent);
                    // A failed write means the client dropped the connection; returning false ends
                    // the response.
                    if (part > 0 && !sink.write(chunk->data(), part)) return false;
                    *sent += part;
                    if (*sent == n) sink.done();
                    return true;
                });
            } else {
                // With the length declared, httplib calls again until n bytes are sent. The offset
                // is ignored because every byte is the same, and at most one block is written per
                // call.
                res.set_content_provider(n, "text/plain", [chunk](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    (void)offset;
                    return sink.write(chunk->data(), std::min(length, chunk->size()));
                });
            }
        });
        // A kilobyte, then nothing until the gate opens.
        server_.Get("/stalled", [this](const httplib::Request&, httplib::Response& res) {
            // Per-response flag shared by the provider's calls, so only the first call sends the
            // kilobyte.
            auto first = std::make_shared<bool>(true);
            res.set_chunked_content_provider("text/plain", [this, first](std::size_t, httplib::DataSink& sink) {
                if (*first) {
                    *first = false;
                    return sink.write(std::string(1024, 'x').data(), 1024);
                }
                // After the first kilobyte the handler blocks in hold, so the client sees nothing
                // more until the gate opens.
                hold();
                sink.done();
                return true;
            });
        });
        // A byte every 50 ms (20 bytes a second) until the gate opens.
        server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
                // Once the gate is open the trickle ends the body cleanly, so leftover trickle
                // responses do not hold up server shutdown.
                if (gateOpen()) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return sink.write("x", 1);
            });
        });
        // Blocks the handler thread until the gate opens (or 30 s pass), then answers a small JSON
        // body.
        server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            hold();
            res.set_content("{\"held\":1}", "application/json");
        });
        // Enough for every place of the client held at once.
        server_.new_task_queue = [] { return new httplib::ThreadPool(HttpClient::kMostTransfers + 16); };
        // Binding before listening gives the port at once for url(); listening then runs on its
        // own thread.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only ends a server that is already listening.
        for (int i = 0; i < 10000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(server_.is_running());
    }

    void TearDown() override {
        // Skipped only by the test that leaves a request for the client's shutdown at process
        // exit.
        if (!leaveInFlight_) HttpClient::shared().cancelWhere([](const HttpRequest&) { return true; });
        // The gate opens before stop so that handlers blocked in hold or in the stalled provider
        // can return and the server threads can be joined.
        openGate();
        server_.stop();
        if (thread_.joinable()) thread_.join();
        // Hooks capture test locals by reference, so the hook must not outlive the test.
        HttpClient::shared().setFinishingHook(nullptr);
        PlatformTest::TearDown();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // /hold answers only once the gate opens; counts the handlers inside at once.
    void hold() {
        std::unique_lock lock(gateMutex_);
        ++arrived_;
        maxActive_ = std::max(maxActive_, ++active_);
        // The predicate makes a wait that starts after openGate return at once; the 30 s limit
        // keeps a forgotten gate from hanging the server.
        gate_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
        --active_;
    }
    void openGate() {
        std::lock_guard lock(gateMutex_);
        open_ = true;
        gate_.notify_all();
    }
    bool gateOpen() {
        std::lock_guard lock(gateMutex_);
        return open_;
    }
    int arrived() {
        std::lock_guard lock(gateMutex_);
        return arrived_;
    }
    int maxActive() {
        std::lock_guard lock(gateMutex_);
        return maxActive_;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex gateMutex_;
    std::condition_variable gate_;
    bool open_ = false;
    int arrived_ = 0, active_ = 0, maxActive_ = 0;
    bool leaveInFlight_ = false;
};

// Covers a GET: its query reaches the server decoded, it uses a fresh connection, and it is
// delivered on the main thread.
TEST_F(HttpClientTest, GetSendsQueryOnItsOwnConnectionAndCompletesOnMain) {
    // The query is already escaped, so it passes through unchanged and the server decodes it; "d="
    // must arrive as an empty value.
    auto request = HttpRequest::create(url("/echo?a=1&b=x%20y&c=%E5%8C%97&d="));
    auto seen = watch(request);
    request->startAsynchronous();
    ASSERT_TRUE(pumpUntil([&] { return seen->completions == 1; }));

    EXPECT_EQ(seen->failures, 0);
    EXPECT_TRUE(seen->onMain);
    EXPECT_EQ(seen->status, 200);
    EXPECT_EQ(seen->statusLine, "HTTP/1.1 200 OK");
    EXPECT_FALSE(seen->error);
    EXPECT_TRUE(request->isFinished());
    EXPECT_EQ(request->responseHeader("content-type"), "application/json");
    const auto echo = parseJson(seen->body).value();
    EXPECT_EQ(echo["method"], "GET");
    // "Connection: close" on every request shows that none reuses a connection.
    EXPECT_EQ(echo["connection"], "close");
    EXPECT_EQ(echo["params"]["a"], "1");
    EXPECT_EQ(echo["params"]["b"], "x y");
    EXPECT_EQ(echo["params"]["c"], "北");
    EXPECT_EQ(echo["params"]["d"], "");
    // A delivered request is no longer among the client's operations.
    const auto left = HttpClient::shared().operations();
    EXPECT_EQ(std::find(left.begin(), left.end(), request), left.end());
}

TEST_F(HttpClientTest, PostUrlEncodesEveryReservedCharacter) {
    auto request = HttpRequest::create(url("/echo?sig=abc"));
    request->addPostValue("token", "t0k");
    // Every reserved character must be escaped in the body, so the server gets the value back byte
    // for byte.
    request->addPostValue("q", "a&b=c+d/e?f%g h");
    request->addPostValue("city", "北京");
    request->addPostValue("empty", "");
    EXPECT_EQ(request->method(), "POST");
    auto seen = watch(request);
    request->startAsynchronous();
    ASSERT_TRUE(pumpUntil([&] { return seen->completions == 1; }));

    const auto echo = parseJson(seen->body).value();
    EXPECT_EQ(echo["method"], "POST");
    // rfind(prefix, 0) == 0 is a starts-with test, since the header may carry a charset after the
    // type.
    EXPECT_EQ(echo["contentType"].get<std::string>().rfind("application/x-www-form-urlencoded", 0), 0u);
    EXPECT_EQ(echo["params"]["sig"], "abc");
    EXPECT_EQ(echo["params"]["token"], "t0k");
    EXPECT_EQ(echo["params"]["q"], "a&b=c+d/e?f%g h");
    EXPECT_EQ(echo["params"]["city"], "北京");
    EXPECT_EQ(echo["params"]["empty"], "");
}

TEST_F(HttpClientTest, PostMultipartCarriesFieldsAndFileParts) {
    const std::string zipPath = file::join(root(), "TraceLog.zip");
    // The file's bytes begin with a zip signature; the expectations below read the part's filename
    // from the path and its type from the extension.
    ASSERT_TRUE(file::writeAtomic(zipPath, std::string_view("PK\x03\x04zip", 7)));
    // Holds a NUL, 0xff, CRLF and "--", all of which must arrive as raw part content.
    const Data voice = {'#', '!', 'A', 'M', 'R', 0x00, 0xff, '\r', '\n', '-', '-'};

    auto request = HttpRequest::create(url("/echo"));
    request->addPostValue("oid", "42");
    request->addData("__x_voice", voice, "file", "application/octet-stream");
    request->addFile("__x_log", zipPath);
    request->addFile("named", zipPath, "other.bin", "text/plain");
    auto seen = watch(request);
    request->startAsynchronous();
    ASSERT_TRUE(pumpUntil([&] { return seen->completions == 1; }));

    const auto echo = parseJson(seen->body).value();
    EXPECT_EQ(echo["contentType"].get<std::string>().rfind("multipart/form-data", 0), 0u);
    const auto& files = echo["files"];
    // Once any file or data part is added, plain fields are sent as parts too, with an empty
    // filename.
    EXPECT_EQ(files["oid"]["content"], hex("42"));
    EXPECT_EQ(files["oid"]["filename"], "");
    EXPECT_EQ(files["__x_voice"]["filename"], "file");
    EXPECT_EQ(files["__x_voice"]["contentType"], "application/octet-stream");
    EXPECT_EQ(files["__x_voice"]["content"], hex(std::string(voice.begin(), voice.end())));
    EXPECT_EQ(files["__x_log"]["filename"], "TraceLog.zip");
    EXPECT_EQ(files["__x_log"]["contentType"], "application/zip");
    EXPECT_EQ(files["__x_log"]["content"], hex(std::string("PK\x03\x04zip", 7)));
    // Explicit filename and type passed to addFile replace the ones taken from the path.
    EXPECT_EQ(files["named"]["filename"], "other.bin");
    EXPECT_EQ(files["named"]["contentType"], "text/plain");
}

// Checks that each request in a row carries only its own headers and body, and never one left over
// from the request before it.
TEST_F(HttpClientTest, RequestsInTurnSendOnlyTheirOwnHeaders) {
    // One after another, so they run in the same place with its kept handle. A body this size
    // would wait for "100 Continue" if it were not told not to.
    const std::string big(1100 * 1024, 'j');
    // 1100 KiB is far past the 8 KB form limit, so only the typed body and multipart rows carry
    // it.
    const Data bytes(big.begin(), big.end());
    const std::string field(4096, 'k');  // the test server takes forms up to 8 KB
    struct Case {
        const char* name;
        std::function<void(HttpRequest&)> setUp;
        const char* method;
        const char* contentType;  // the start of the header; "" when none is sent
        std::size_t bodyAtLeast;    // bytes the server keeps whole (it takes a multipart body apart)
    };
    const Case cases[] = {
        {"typed body", [&](HttpRequest& r) { r.setPostBody(bytes, "application/json"); }, "POST", "application/json",
         big.size()},
        {"query only", [](HttpRequest&) {}, "GET", "", 0},
        {"form", [&](HttpRequest& r) { r.addPostValue("k", field); }, "POST",
         "application/x-www-form-urlencoded; charset=utf-8", field.size()},
        {"multipart", [&](HttpRequest& r) { r.addData("f", bytes, "f.bin", "application/octet-stream"); }, "POST",
         "multipart/form-data; boundary=", 0},
        {"query only again", [](HttpRequest&) {}, "GET", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = HttpRequest::create(url("/echo?q=1"));
        c.setUp(*request);
        auto seen = watch(request);
        request->startAsynchronous();
        // Waits for either callback, so a failure ends the wait at once; the next line then
        // requires that it was a completion.
        ASSERT_TRUE(pumpUntil([&] { return seen->completions + seen->failures == 1; }));
        ASSERT_EQ(seen->completions, 1);
        const auto parsed = parseJson(seen->body);
        ASSERT_TRUE(parsed) << seen->status << " " << seen->body.substr(0, 200);
        const Value& echo = *parsed;
        EXPECT_EQ(echo["method"], c.method);
        EXPECT_EQ(echo["connection"], "close");
        // An empty Expect header shows that no request asked for "100 Continue".
        EXPECT_EQ(echo["expect"], "");
        const std::string type = echo["contentType"].get<std::string>();
        if (*c.contentType) {
            EXPECT_EQ(type.rfind(c.contentType, 0), 0u) << type;
        } else {
            EXPECT_EQ(type, "");
        }
        // A lower bound, since the multipart row's body size is not counted whole by the server.
        EXPECT_GE(echo["bodySize"].get<std::size_t>(), c.bodyAtLeast);
        if (std::string(c.method) == "GET") {
            EXPECT_EQ(echo["bodySize"], 0);
        }
    }
}

// A 404 or 500 is a completion, not a failure: its error is empty, and the hook and the delivery
// both see the same status, line and body.
TEST_F(HttpClientTest, ErrorStatusesCompleteAndReachTheHook) {
    struct Case {
        const char* path;
        int status;
        const char* statusLine;
        const char* body;
    };
    for (const Case& c : {Case{"/status/404", 404, "HTTP/1.1 404 Not Found", "<html>Not Found</html>"},
                          Case{"/status/500", 500, "HTTP/1.1 500 Internal Server Error", "<html>Oops</html>"}}) {
        SCOPED_TRACE(c.path);
        std::mutex m;
        int hookStatus = 0;
        std::string hookLine, hookBody;
        // Replaced on each iteration. It writes locals under a mutex that the checks below also
        // take.
        HttpClient::shared().setFinishingHook([&](const HttpRequest& r) {
            std::lock_guard lock(m);
            hookStatus = r.responseStatusCode();
            hookLine = r.responseStatusMessage();
            hookBody = r.responseString();
        });
        auto request = HttpRequest::create(url(c.path));
        auto seen = watch(request);
        request->startAsynchronous();
        ASSERT_TRUE(pumpUntil([&] { return seen->completions == 1; }));
        EXPECT_EQ(seen->failures, 0);
        EXPECT_EQ(seen->status, c.status);
        EXPECT_EQ(seen->statusLine, c.statusLine);
        EXPECT_EQ(seen->body, c.body);
        EXPECT_FALSE(seen->error);
        std::lock_guard lock(m);
        EXPECT_EQ(hookStatus, c.status);
        EXPECT_EQ(hookLine, c.statusLine);
        EXPECT_EQ(hookBody, c.body);
    }
}

// A timed-out request fails once, with the Timeout kind; a late reply changes nothing.
TEST_F(HttpClientTest, TimeOutFailsExactlyOnceWithItsOwnKind) {
    std::atomic<int> hookCalls{0};
    std::atomic<int> hookCode{0};
    HttpClient::shared().setFinishingHook([&](const HttpRequest& r) {
        ++hookCalls;
        hookCode = r.error().code();
    });
    auto request = HttpRequest::create(url("/hold"));
    // New requests start with a 30 s timeout.
    EXPECT_EQ(request->timeout(), 30.0);
    request->setTimeout(0.3);
    request->setTimeout(0);  // ignored: a request must end
    EXPECT_EQ(request->timeout(), 0.3);
    auto seen = watch(request);
    request->startAsynchronous();
    // /hold does not answer before the gate opens, so only the 0.3 s timeout can end this request.
    ASSERT_TRUE(pumpUntil([&] { return seen->failures == 1; }));

    EXPECT_EQ(seen->error.kind, HttpErrorKind::Timeout);
    // The Timeout kind reports code() 2, and its userInfo is not null.
    EXPECT_EQ(seen->error.code(), 2);
    EXPECT_FALSE(seen->error.userInfo().is_null());
    EXPECT_EQ(seen->status, 0);
    EXPECT_EQ(seen->body, "");
    EXPECT_TRUE(seen->onMain);
    // The late reply that arrives after the gate opens must bring no second report and no second
    // hook call.
    openGate();
    settle();
    EXPECT_EQ(seen->failures, 1);
    EXPECT_EQ(seen->completions, 0);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(hookCode, 2);
}

// Requests that can never be sent fail with their own error kind, and each failure reaches the
// hook once.
TEST_F(HttpClientTest, RequestsThatCannotRunFailWithTheirKind) {
    // A bound socket that does not listen refuses connections.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // Binding without listening gives a port on which a connection is refused.
    const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

    std::atomic<int> hookCalls{0};
    HttpClient::shared().setFinishingHook([&](const HttpRequest&) { ++hookCalls; });
    struct Case {
        std::string url;
        HttpErrorKind kind;
        bool missingFile = false;
    };
    // Each row is a URL the client must reject, or a refused port, with the kind of failure
    // expected. The missingFile row adds a file part whose path does not exist.
    const std::vector<Case> cases = {
        {refused, HttpErrorKind::ConnectionFailed},
        {url("/echo?a=b c"), HttpErrorKind::InvalidRequest},
        {url("/echo?city=北京"), HttpErrorKind::InvalidRequest},
        {url("/echo?p=%zz"), HttpErrorKind::InvalidRequest},
        {url("/echo?x={1}"), HttpErrorKind::InvalidRequest},
        {"file:///etc/passwd", HttpErrorKind::InvalidRequest},
        {"not a url", HttpErrorKind::InvalidRequest},
        {"", HttpErrorKind::InvalidRequest},
        {url("/echo"), HttpErrorKind::InvalidRequest, true},
        // Never resolved against a URL run before in the same place.
        {"/echo", HttpErrorKind::InvalidRequest},
        {"echo?a=1", HttpErrorKind::InvalidRequest},
    };
    // The hook runs for these failures too, once each, so the expected count grows by one per row.
    int expectedHooks = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = HttpRequest::create(c.url);
        if (c.missingFile) request->addFile("__x_log", file::join(root(), "missing.zip"));
        auto seen = watch(request);
        request->startAsynchronous();
        ASSERT_TRUE(pumpUntil([&] { return seen->failures == 1; }));
        // Settling after the failure shows that no second report follows.
        settle();
        EXPECT_EQ(seen->failures, 1);
        EXPECT_EQ(seen->completions, 0);
        EXPECT_EQ(seen->error.kind, c.kind);
        EXPECT_EQ(seen->body, "");
        EXPECT_EQ(hookCalls, ++expectedHooks);
    }
    close(fd);
}

// Cancelling a request the server has already received brings no delivery and no hook call, even
// once the reply comes.
TEST_F(HttpClientTest, CancelWhileTheServerAnswersReportsNothing) {
    std::atomic<int> hookCalls{0};
    HttpClient::shared().setFinishingHook([&](const HttpRequest&) { ++hookCalls; });
    auto request = HttpRequest::create(url("/hold"));
    auto seen = watch(request);
    request->startAsynchronous();
    // Waiting for the server's handler makes the cancel hit a transfer that is already under way.
    ASSERT_TRUE(pumpUntil([&] { return arrived() == 1; }));

    // cancel takes effect before it returns: the flag, the Cancelled error and the operation count
    // all change at once.
    request->cancel();
    EXPECT_TRUE(request->isCancelled());
    EXPECT_EQ(request->error().kind, HttpErrorKind::Cancelled);
    EXPECT_EQ(HttpClient::shared().operationCount(), 0u);
    openGate();
    settle();
    EXPECT_EQ(seen->completions + seen->failures, 0);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_FALSE(request->isFinished());
    // Starting it again is a no-op; the second settle confirms that nothing is reported.
    request->startAsynchronous();  // a cancelled request never runs again
    settle();
    EXPECT_EQ(seen->completions + seen->failures, 0);
}

// A reply already in but not yet delivered is dropped when cancelWhere matches its request.
TEST_F(HttpClientTest, CancelByWalkingTheQueueStopsADeliveryOnItsWay) {
    auto tagged = HttpRequest::create(url("/echo?n=1"));
    tagged->setUserInfo(Value{{"tag", 7}});
    auto other = HttpRequest::create(url("/echo?n=2"));
    other->setUserInfo(Value{{"tag", 8}});
    auto untagged = HttpRequest::create(url("/echo?n=3"));
    auto seenTagged = watch(tagged), seenOther = watch(other), seenUntagged = watch(untagged);
    for (const auto& r : {tagged, other, untagged}) r->startAsynchronous();

    // The replies are in; their deliveries wait on the main loop.
    HttpClient::shared().waitUntilIdle();
    EXPECT_EQ(HttpClient::shared().operationCount(), 3u);
    EXPECT_EQ(tagged->responseStatusCode(), 200);
    // The is_object check keeps a request with no userInfo from matching; value("tag", 0) gives 0
    // when there is no tag.
    HttpClient::shared().cancelWhere([](const HttpRequest& r) {
        const auto& info = r.userInfo();
        return info.is_object() && info.value("tag", 0) == 7;
    });
    // The cancel removes the tagged request at once, before the loop runs.
    EXPECT_EQ(HttpClient::shared().operationCount(), 2u);
    RunLoop::main().runUntilIdle();

    EXPECT_EQ(seenTagged->completions + seenTagged->failures, 0);
    EXPECT_EQ(seenOther->completions, 1);
    EXPECT_EQ(seenUntagged->completions, 1);
    EXPECT_EQ(HttpClient::shared().operationCount(), 0u);
}

// Five held requests: only kMaxConcurrent reach the server, and the fifth waits for a free place.
// maxActive confirms the peak never went higher.
TEST_F(HttpClientTest, NeverMoreThanFourRequestsInFlight) {
    std::vector<std::shared_ptr<Seen>> seen;
    for (int i = 0; i < 5; ++i) {
        auto request = HttpRequest::create(url("/hold"));
        seen.push_back(watch(request));
        request->startAsynchronous();
    }
    ASSERT_TRUE(pumpUntil([&] { return arrived() == 4; }));
    openGate();
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(seen.begin(), seen.end(), [](auto& s) { return s->completions == 1; });
    }));
    EXPECT_EQ(arrived(), 5);
    EXPECT_EQ(maxActive(), HttpClient::kMaxConcurrent);
}

// Cancelled requests still queued are skipped or swept (each cancel a step, not a walk of the
// queue), never delivered; the rest are.
TEST_F(HttpClientTest, CancellingManyQueuedRequestsDeliversOnlyTheRest) {
    // First every place is filled with held requests, so all 3000 that follow stay queued while
    // they are cancelled.
    std::vector<HttpRequestPtr> held;
    for (int i = 0; i < HttpClient::kMaxConcurrent; ++i) {
        held.push_back(HttpRequest::create(url("/hold")));
        held.back()->startAsynchronous();
    }
    ASSERT_TRUE(pumpUntil([&] { return arrived() == HttpClient::kMaxConcurrent; }));
    std::vector<HttpRequestPtr> queued;
    std::vector<std::string> order;
    // Of 3000 queued requests, 1499 odd ones are cancelled right after starting and 1498 even ones
    // in a second pass, leaving indices 0, 1700 and 2999. The count is then kMaxConcurrent held
    // plus those 3.
    for (int i = 0; i < 3000; ++i) {
        queued.push_back(HttpRequest::create(url("/echo?n=" + std::to_string(i))));
        const bool kept = i == 0 || i == 1700 || i == 2999;
        // Only a completion block is set; order records which indices were delivered, and is only
        // touched on the main thread.
        queued.back()->setCompletionBlock([&order, i](const HttpRequestPtr&) { order.push_back(std::to_string(i)); });
        queued.back()->startAsynchronous();
        if (!kept && i % 2) queued.back()->cancel();  // while the rest are still queued
    }
    for (int i = 0; i < 3000; i += 2)
        if (i != 0 && i != 1700) queued[static_cast<std::size_t>(i)]->cancel();
    EXPECT_EQ(HttpClient::shared().operationCount(), std::size_t(HttpClient::kMaxConcurrent) + 3);
    openGate();
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 3; }));
    settle();
    // The three kept requests run side by side, so their order is not fixed.
    std::sort(order.begin(), order.end());  // they run side by side
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1700", "2999"}));
    EXPECT_EQ(HttpClient::shared().operationCount(), 0u);
}

// start() and cancel() on another thread reach the main loop while it waits.
TEST_F(HttpClientTest, StartAndCancelFromAnotherThreadReachTheWaitingLoop) {
    // Five held requests, started from another thread while the main loop waits in pumpUntil.
    std::vector<HttpRequestPtr> requests;
    std::vector<std::shared_ptr<Seen>> seen;
    for (int i = 0; i < 5; ++i) {
        requests.push_back(HttpRequest::create(url("/hold")));
        seen.push_back(watch(requests.back()));
    }
    std::thread starter([&] {
        for (const auto& r : requests) r->startAsynchronous();
    });
    // Reaching four arrivals shows that starts from the other thread woke the waiting loop.
    ASSERT_TRUE(pumpUntil([&] { return arrived() == 4; }));
    starter.join();
    // Every place is taken: the cancel frees one for the fifth request.
    std::thread canceller([&] { requests[0]->cancel(); });
    ASSERT_TRUE(pumpUntil([&] { return arrived() == 5; }));
    canceller.join();
    openGate();
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(seen.begin() + 1, seen.end(), [](auto& s) { return s->completions == 1; });
    }));
    // The cancelled first request is never reported.
    EXPECT_EQ(seen[0]->completions + seen[0]->failures, 0);
}

// The finishing hook runs on the main thread, and before the completion block.
TEST_F(HttpClientTest, FinishingHookRunsOnMainBeforeDelivery) {
    std::atomic<bool> hookOnMain{false};
    std::atomic<int> hookCalls{0};
    HttpClient::shared().setFinishingHook([&](const HttpRequest&) {
        hookOnMain = RunLoop::main().isMainThread();
        ++hookCalls;
    });
    auto request = HttpRequest::create(url("/echo"));
    // -1 marks that no delivery has happened yet; the block stores the hook count seen at delivery
    // time.
    int hooksBeforeCompletion = -1;
    request->setCompletionBlock([&](const HttpRequestPtr&) { hooksBeforeCompletion = hookCalls; });
    request->startAsynchronous();
    ASSERT_TRUE(pumpUntil([&] { return hooksBeforeCompletion >= 0; }));
    EXPECT_EQ(hooksBeforeCompletion, 1);
    EXPECT_TRUE(hookOnMain);
}

// The bound comes from the maxReplyBytes setting, read as text. With "1000", 1000 bytes fit and
// 1001 fail, declared or chunked. An empty value or one with no number falls back to the default,
// so 3 MiB fits and 5 MiB fails. "1 KiB" means 1024.
TEST_F(HttpClientTest, ReplyBodyPastTheBoundFailsAsALostConnection) {
    std::atomic<int> hookCalls{0};
    HttpClient::shared().setFinishingHook([&](const HttpRequest&) { ++hookCalls; });
    struct Case {
        const char* bound;  // TUKA_MAX_REPLY_BYTES
        std::size_t bytes;
        bool chunked;
        bool fits;
    };
    const Case cases[] = {
        {"1000", 1000, false, true},  {"1000", 1001, false, false},
        {"1000", 1000, true, true},   {"1000", 1001, true, false},
        {"1000", 0, false, true},     {"", 3u << 20, true, true},  // the default bound is 4 MiB
        {"abc", 5u << 20, true, false},  // no number: the default
        {"1 KiB", 1024, false, true}, {"1 KiB", 1025, true, false},  // with the README's units
        {"", 5u << 20, false, false},
    };
    int expectedHooks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound) + " " + std::to_string(c.bytes) + (c.chunked ? " chunked" : ""));
        // The setting is changed before each request is created.
        plat::Settings::update([&](plat::Settings& s) { s.maxReplyBytes = c.bound; });
        auto request = HttpRequest::create(url("/bytes?n=" + std::to_string(c.bytes) + (c.chunked ? "&chunked=1" : "")));
        auto seen = watch(request);
        request->startAsynchronous();
        ASSERT_TRUE(pumpUntil([&] { return seen->completions + seen->failures == 1; }));
        settle();
        EXPECT_EQ(hookCalls, ++expectedHooks);
        if (c.fits) {
            EXPECT_EQ(seen->completions, 1);
            EXPECT_EQ(seen->body.size(), c.bytes);
        } else {
            EXPECT_EQ(seen->failures, 1);
            // A reply past the bound fails as ConnectionFailed, and its message says it was too
            // large.
            EXPECT_EQ(seen->error.kind, HttpErrorKind::ConnectionFailed);
            EXPECT_NE(seen->error.message.find("larger than allowed"), std::string::npos) << seen->error.message;
            EXPECT_EQ(seen->body, "");
        }
    }
}

// The hook and the completion block must see the same Value object, so it is parsed once. A
// non-JSON body gives null.
TEST_F(HttpClientTest, ReplyJsonIsParsedOnceAndSharedByHookAndDelivery) {
    std::atomic<const Value*> inHook{nullptr};
    HttpClient::shared().setFinishingHook([&](const HttpRequest& r) { inHook = &r.responseJson(); });
    struct Case {
        std::string path;
        bool json;
    };
    for (const Case& c : {Case{"/echo?a=1", true}, Case{"/status/404", false}}) {
        SCOPED_TRACE(c.path);
        auto request = HttpRequest::create(url(c.path));
        // Before any reply, responseJson is null rather than an error.
        EXPECT_TRUE(request->responseJson().is_null());  // no reply yet
        const Value* inDelivery = nullptr;
        request->setCompletionBlock([&](const HttpRequestPtr& r) { inDelivery = &r->responseJson(); });
        request->startAsynchronous();
        ASSERT_TRUE(pumpUntil([&] { return inDelivery != nullptr; }));
        EXPECT_EQ(inDelivery, inHook.load());
        EXPECT_EQ(inDelivery->is_object(), c.json);
        if (c.json) {
            EXPECT_EQ((*inDelivery)["params"]["a"], "1");
        } else {
            EXPECT_TRUE(inDelivery->is_null());
        }
    }
}

// Records the status of each finished request and the error code of each failed one.
class RecordingDelegate : public HttpRequestDelegate {
public:
    void requestFinished(const HttpRequestPtr& r) override { finished.push_back(r->responseStatusCode()); }
    void requestFailed(const HttpRequestPtr& r) override { failed.push_back(r->error().code()); }
    std::vector<int> finished, failed;
};

// A delegate released before delivery is not called and does not keep its request from reporting.
// The kept delegate sees the 404 as finished and the unparseable URL as failure code 5.
TEST_F(HttpClientTest, DelegateIsHeldWeakly) {
    auto kept = std::make_shared<RecordingDelegate>();
    auto gone = std::make_shared<RecordingDelegate>();
    auto first = HttpRequest::create(url("/status/404"));
    first->setDelegate(kept);
    auto second = HttpRequest::create(url("/echo"));
    second->setDelegate(gone);
    auto failing = HttpRequest::create("no url");
    failing->setDelegate(kept);
    for (const auto& r : {first, second, failing}) r->startAsynchronous();
    gone.reset();
    ASSERT_TRUE(pumpUntil([&] { return first->isFinished() && second->isFinished() && failing->isFinished(); }));
    EXPECT_EQ(kept->finished, std::vector<int>{404});
    EXPECT_EQ(kept->failed, std::vector<int>{5});
}

// Both the delivered request and the cancelled one are released once the client is done with them,
// even though each one's block holds a reference to the request itself.
TEST_F(HttpClientTest, RequestOutlivesItsCallerAndIsReleasedAfterReporting) {
    std::weak_ptr<HttpRequest> delivered, cancelled;
    int completions = 0;
    {
        auto request = HttpRequest::create(url("/echo"));
        // The callback owns its request, as callers' callbacks do; reporting breaks the cycle.
        request->setCompletionBlock([request, &completions](const HttpRequestPtr&) { ++completions; });
        request->startAsynchronous();
        delivered = request;

        auto held = HttpRequest::create(url("/hold"));
        // This block also holds its own request; the cancel, not a report, must release it.
        held->setCompletionBlock([held](const HttpRequestPtr&) { ADD_FAILURE() << "cancelled request reported"; });
        held->startAsynchronous();
        cancelled = held;
    }
    // Waits until the echo is delivered and the held request has reached the server, so the cancel
    // below hits a transfer under way.
    ASSERT_TRUE(pumpUntil([&] { return completions == 1 && arrived() == 1; }));
    cancelled.lock()->cancel();
    openGate();
    settle();
    EXPECT_TRUE(delivered.expired());
    EXPECT_TRUE(cancelled.expired());
}

// A request may still be in flight when the process exits.
TEST_F(HttpClientTest, ProcessMayEndWithARequestInFlight) {
    // A listening socket that never accepts: the request stays in flight until exit.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // The kernel completes the connection in the listen backlog, but no one accepts it, so no
    // reply ever comes.
    auto request = HttpRequest::create("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    request->setCompletionBlock([](const HttpRequestPtr&) {});
    request->startAsynchronous();
    request.reset();
    // The client keeps the request after the caller lets go of it.
    EXPECT_EQ(HttpClient::shared().operationCount(), 1u);
    // Tells TearDown not to cancel, so the request is left to the client's shutdown at exit.
    leaveInFlight_ = true;
    // The socket stays open; the client's shutdown at exit cancels the transfer.
}

}  // namespace

// The web pages' clients move their transfers on a thread of their own: a reply is gathered
// while the main loop does not turn, and reaches the main thread once, whole, with its
// delivery. A cancel from the main thread still ends a transfer under way, with no delivery.
TEST_F(HttpClientTest, AClientWithItsOwnThreadGathersRepliesOffTheMainLoop) {
    // Each of these clients has a thread of its own. Its 3 MiB chunked body must arrive whole
    // under a 4 MiB per-request limit while the main loop stays still.
    for (HttpClient* client : {&HttpClient::pages(), &HttpClient::pagePictures()}) {
        auto request = HttpRequest::create(url("/bytes?n=" + std::to_string(3u << 20) + "&chunked=1"));
        request->setMaxResponseBytes(4u << 20);
        auto seen = watch(request);
        client->start(request);
        // The main loop does not turn while another thread waits for the transfer to end.
        auto ended = std::async(std::launch::async, [client] { client->waitUntilIdle(); });
        const bool endedAlone = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(endedAlone) << "the transfer waits for the main loop";
        // Drains the loop if the transfer did not end alone, so a failed expectation does not also
        // hang the test.
        if (!endedAlone) pumpUntil([&] { return ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        // Nothing is delivered yet, because the main loop has not turned.
        EXPECT_EQ(seen->completions + seen->failures, 0);  // delivered on the main thread only
        ASSERT_TRUE(pumpUntil([&] { return seen->completions + seen->failures == 1; }));
        EXPECT_EQ(seen->completions, 1);
        EXPECT_TRUE(seen->onMain);
        EXPECT_EQ(seen->body.size(), 3u << 20);
    }
    HttpClient& client = HttpClient::pagePictures();
    auto held = HttpRequest::create(url("/hold"));
    auto heldSeen = watch(held);
    client.start(held);
    // The server's arrival is watched from another thread, since the main loop is not run here.
    auto reached = std::async(std::launch::async, [&] {
        while (arrived() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_EQ(reached.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    held->cancel();
    // The cancelled transfer must end on the client's thread without the main loop turning.
    auto dropped = std::async(std::launch::async, [&client] { client.waitUntilIdle(); });
    EXPECT_EQ(dropped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(client.operationCount(), 0u);
    openGate();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(heldSeen->completions + heldSeen->failures, 0);
}

// The own thread ends after an idle while and the next request starts it again, also when the
// request comes as the thread ends (no idle while at all).
TEST_F(HttpClientTest, AClientsOwnThreadEndsWhenIdleAndStartsAgainForTheNextRequest) {
    // Restores the global idle-worker lifetime even when an assertion returns early.
    struct Lifetime {
        double was = OperationQueue::idleWorkerLifetime();
        ~Lifetime() { OperationQueue::setIdleWorkerLifetime(was); }
    } lifetime;
    HttpClient& client = HttpClient::pages();
    // With 0.01 s the thread ends between requests. With 0 it ends right after each one, so the
    // next start comes as it ends.
    for (const double seconds : {0.01, 0.0}) {
        OperationQueue::setIdleWorkerLifetime(seconds);
        for (int i = 0; i < 5; ++i) {
            auto request = HttpRequest::create(url("/bytes?n=1000"));
            auto seen = watch(request);
            client.start(request);
            ASSERT_TRUE(pumpUntil([&] { return seen->completions + seen->failures == 1; }));
            EXPECT_EQ(seen->completions, 1);
            EXPECT_EQ(seen->body.size(), 1000u);
            if (seconds == 0) continue;
            // Waits up to 20 s for the thread to end after its idle while.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (client.threadRunning() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_FALSE(client.threadRunning());
        }
    }
}

// Each group of requests has places of its own: a group whose requests hang holds up neither
// another group's nor the common ones, and within a group no more than four run at once.
TEST_F(HttpClientTest, AGroupsStuckRequestsHoldUpNoOtherGroup) {
    std::vector<std::shared_ptr<Seen>> stuck;
    for (int i = 0; i < 6; ++i) {
        auto request = HttpRequest::create(url("/hold"));
        request->setTransferGroup(1);
        stuck.push_back(watch(request));
        request->startAsynchronous();
    }
    ASSERT_TRUE(pumpUntil([&] { return arrived() == 4; }));
    // Group 2 and group 0 (no group) must each still complete while group 1 is stuck.
    for (std::uintptr_t group : {std::uintptr_t(2), std::uintptr_t(0)}) {
        auto other = HttpRequest::create(url("/echo"));
        other->setTransferGroup(group);
        auto seen = watch(other);
        other->startAsynchronous();
        EXPECT_TRUE(pumpUntil([&] { return seen->completions == 1; })) << group;
    }
    EXPECT_EQ(arrived(), 4);  // the stuck group's others wait for its own places
    openGate();
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(stuck.begin(), stuck.end(), [](auto& s) { return s->completions == 1; });
    }));
    // The peak of requests held at once equals the per-group limit.
    EXPECT_EQ(maxActive(), HttpClient::kMaxConcurrent);
}

// Once the places in all are taken by groups' stuck requests, a group with nothing running still
// gets one (and only one), and a stuck group gets no more.
TEST_F(HttpClientTest, AGroupWithNothingRunningGetsAPlaceWhenAllAreTaken) {
    HttpClient& client = HttpClient::pagePictures();
    // Each group gets kMaxConcurrent + 1 held requests, so it fills its own places and queues one
    // more. Across all groups the held ones reach kMostTransfers.
    const int groups = HttpClient::kMostTransfers / HttpClient::kMaxConcurrent;
    std::vector<std::shared_ptr<Seen>> stuck;
    for (int group = 1; group <= groups; ++group) {
        for (int i = 0; i <= HttpClient::kMaxConcurrent; ++i) {
            auto request = HttpRequest::create(url("/hold"));
            request->setTransferGroup(static_cast<std::uintptr_t>(group));
            stuck.push_back(watch(request));
            client.start(request);
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return arrived() == HttpClient::kMostTransfers; }));
    std::vector<std::shared_ptr<Seen>> others;
    // A new group with nothing running sends two held requests; only the first gets a place beyond
    // kMostTransfers.
    for (int i = 0; i < 2; ++i) {
        auto first = HttpRequest::create(url("/hold"));
        first->setTransferGroup(static_cast<std::uintptr_t>(groups + 1));
        others.push_back(watch(first));
        client.start(first);
    }
    ASSERT_TRUE(pumpUntil([&] { return arrived() == HttpClient::kMostTransfers + 1; }));
    // A third group's echo also completes while every place is taken; it does not count in arrived
    // or maxActive, which only count /hold handlers.
    auto echo = HttpRequest::create(url("/echo"));
    echo->setTransferGroup(static_cast<std::uintptr_t>(groups + 2));
    auto echoSeen = watch(echo);
    client.start(echo);
    EXPECT_TRUE(pumpUntil([&] { return echoSeen->completions == 1; }));
    EXPECT_EQ(arrived(), HttpClient::kMostTransfers + 1);  // the new group's second waits
    EXPECT_EQ(maxActive(), HttpClient::kMostTransfers + 1);
    // Once the gate opens, every queued request, the waiting second one included, must complete.
    openGate();
    stuck.insert(stuck.end(), others.begin(), others.end());
    EXPECT_TRUE(pumpUntil([&] {
        return std::all_of(stuck.begin(), stuck.end(), [](auto& s) { return s->completions == 1; });
    }));
}

// A reply from which nothing came for its stall time fails, saying so: whether nothing came at
// all or it stopped after its first bytes; so does one that trickles below its slowest rate. One
// whose bytes go on arriving does not.
TEST_F(HttpClientTest, AReplyFromWhichNothingComesForItsStallTimeFails) {
    struct Case {
        const char* path;
        double stall, rate, rateSeconds;
        const char* said;
    };
    // /hold sends nothing, and /stalled goes quiet after its first kilobyte. /trickle sends a byte
    // every 50 ms, about 20 bytes a second, far below 1024, and never waits 0.3 s.
    const Case cases[] = {
        {"/hold", 0.3, 0, 0, "Nothing came from the server for 0.3 s"},
        {"/stalled", 0.3, 0, 0, "Nothing came from the server for 0.3 s"},
        // Far below the rate, and never still for its stall time.
        {"/trickle", 0, 1024, 0.5, "Less than 1024 bytes a second came from the server for 0.5 s"},
    };
    // The same limits must hold on the shared client and on a client with its own thread.
    for (HttpClient* client : {&HttpClient::shared(), &HttpClient::pagePictures()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            auto request = HttpRequest::create(url(c.path));
            request->setStallTimeout(c.stall);
            request->setSlowestRate(c.rate, c.rateSeconds);
            auto seen = watch(request);
            client->start(request);
            ASSERT_TRUE(pumpUntil([&] { return seen->failures + seen->completions == 1; }));
            EXPECT_EQ(seen->failures, 1);
            EXPECT_EQ(seen->error.kind, HttpErrorKind::Timeout);
            EXPECT_EQ(seen->error.message, c.said);
            EXPECT_EQ(seen->body, "");
        }
        // A 3 MiB body that keeps flowing meets the 5 s stall limit and the 1024 bytes a second
        // rate, so it completes.
        auto flowing = HttpRequest::create(url("/bytes?n=" + std::to_string(3u << 20) + "&chunked=1"));
        flowing->setStallTimeout(5);
        flowing->setSlowestRate(1024, 5);
        auto seen = watch(flowing);
        client->start(flowing);
        ASSERT_TRUE(pumpUntil([&] { return seen->failures + seen->completions == 1; }));
        EXPECT_EQ(seen->completions, 1);
        EXPECT_EQ(seen->body.size(), 3u << 20);
    }
    openGate();
}

namespace {
// Room that counts what is taken, in memory up to its size and on disk up to its budget.
class CountedRoom final : public ReplyRoom {
public:
    // size is the memory the room grants and disk the budget on disk, both in bytes.
    CountedRoom(std::size_t size, std::size_t disk) : size_(size), disk_(disk) {}
    bool take(const void*, std::size_t bytes, std::size_t most) override {
        std::lock_guard lock(mutex_);
        // lastMost_ keeps the bound passed with the latest take, so the test can see what the
        // client declared.
        lastMost_ = most;
        // Refuses any take that would pass the size. For example, with 1.5 MiB taken, the next 64
        // KiB block is refused.
        if (taken_ + bytes > size_) return false;
        taken_ += bytes;
        // most_ is the peak of memory taken at once.
        most_ = std::max(most_, taken_);
        return true;
    }
    void giveBack(std::size_t bytes) override {
        std::lock_guard lock(mutex_);
        taken_ -= bytes;
    }
    bool takeDisk(std::size_t bytes) override {
        std::lock_guard lock(mutex_);
        // Refuses bytes that would go past the disk budget.
        if (onDisk_ + bytes > disk_) return false;
        onDisk_ += bytes;
        return true;
    }
    void giveBackDisk(std::size_t bytes) override {
        std::lock_guard lock(mutex_);
        onDisk_ -= bytes;
    }
    std::size_t taken() {
        std::lock_guard lock(mutex_);
        return taken_;
    }
    std::size_t onDisk() {
        std::lock_guard lock(mutex_);
        return onDisk_;
    }
    std::size_t most() {
        std::lock_guard lock(mutex_);
        return most_;
    }
    std::size_t lastMost() {
        std::lock_guard lock(mutex_);
        return lastMost_;
    }

private:
    std::mutex mutex_;
    std::size_t size_, disk_;
    std::size_t taken_ = 0, most_ = 0, onDisk_ = 0, lastMost_ = 0;
};
}  // namespace

// Replies' bodies take their room as their bytes arrive (what they declare only bounds it, and
// is said to the room) and never more than is free: a body refused room goes on into a file on
// disk (what came so far with it, its room given back) and is delivered from there, whole; past
// the budget on disk it fails, saying so. None waits. The room goes with a body to whoever
// takes it, and back with a body nobody took, a failure or a cancel.
TEST_F(HttpClientTest, ReplyBodiesPastTheirRoomGoOnToDiskWithinItsBudget) {
    // 1.5 MiB of memory and a 4 MiB disk budget. Each 2 MiB body cannot fit in memory, so it must
    // go to disk.
    HttpClient& client = HttpClient::pagePictures();
    const std::size_t body = 1u << 20;
    auto room = std::make_shared<CountedRoom>(body + body / 2, 4 * body);
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked);
        auto request = HttpRequest::create(url("/bytes?n=" + std::to_string(2 * body) + (chunked ? "&chunked=1" : "")));
        // A 5 s stall timeout gives the disk writes room, so a slow write does not fail the
        // transfer.
        request->setStallTimeout(5);
        request->setReplyRoom(room);
        auto seen = watch(request);
        client.start(request);
        ASSERT_TRUE(pumpUntil([&] { return seen->completions + seen->failures == 1; }));
        ASSERT_EQ(seen->completions, 1);
        // A declared length is passed as the bound; a chunked body has none, so the client's
        // maxReplyBytes is passed instead.
        EXPECT_EQ(room->lastMost(), chunked ? HttpClient::maxReplyBytes() : 2 * body);
        EXPECT_LE(room->most(), body + body / 2);
        // Once the body goes to disk, what it held in memory is given back and the disk count
        // holds all of it.
        EXPECT_EQ(room->taken(), 0u);  // all of it went to disk
        EXPECT_EQ(room->onDisk(), 2 * body);
        EXPECT_TRUE(request->takeResponseData().empty());
        auto onDisk = request->takeSpilledBody();
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(std::string(onDisk->bytes().begin(), onDisk->bytes().end()), std::string(2 * body, 'x'));
        // Releasing the spilled body gives its disk budget back.
        onDisk.reset();
        EXPECT_EQ(room->onDisk(), 0u);
        request.reset();
    }
    // A body that fits keeps its room until taken.
    auto small = HttpRequest::create(url("/bytes?n=" + std::to_string(body)));
    small->setReplyRoom(room);
    auto smallSeen = watch(small);
    client.start(small);
    ASSERT_TRUE(pumpUntil([&] { return smallSeen->completions == 1; }));
    // A 1 MiB body fits in 1.5 MiB, so it stays in memory and nothing is spilled.
    EXPECT_FALSE(small->takeSpilledBody());
    EXPECT_EQ(room->taken(), body);
    EXPECT_EQ(small->takeResponseData().size(), body);
    // Releasing the request after its data was taken does not give the room back, so the test
    // gives it back itself.
    small.reset();
    EXPECT_EQ(room->taken(), body);
    room->giveBack(body);
    // Past the budget on disk: a failure that says so, and every byte given back.
    auto tooMuch = HttpRequest::create(url("/bytes?n=" + std::to_string(6 * body) + "&chunked=1"));
    tooMuch->setReplyRoom(room);
    auto tooMuchSeen = watch(tooMuch);
    client.start(tooMuch);
    ASSERT_TRUE(pumpUntil([&] { return tooMuchSeen->failures == 1; }));
    EXPECT_TRUE(tooMuch->error().noRoom);
    EXPECT_NE(tooMuch->error().message.find("No room for the reply's body"), std::string::npos);
    EXPECT_EQ(room->taken(), 0u);
    EXPECT_EQ(room->onDisk(), 0u);
    // A cancel gives back what came, in memory and on disk.
    auto big = HttpRequest::create(url("/bytes?n=" + std::to_string(3 * body) + "&chunked=1"));
    big->setReplyRoom(room);
    auto bigSeen = watch(big);
    client.start(big);
    ASSERT_TRUE(pumpUntil([&] { return room->onDisk() > 0 || bigSeen->completions > 0; }));
    big->cancel();
    // The client is waited on from another thread, so the cancelled transfer ends without the main
    // loop turning.
    auto dropped = std::async(std::launch::async, [&client] { client.waitUntilIdle(); });
    EXPECT_EQ(dropped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    big.reset();
    EXPECT_TRUE(pumpUntil([&] { return room->taken() == 0 && room->onDisk() == 0; }));
    // A failure gives back what it took.
    auto failing = HttpRequest::create(url("/stalled"));
    failing->setStallTimeout(0.3);
    failing->setReplyRoom(room);
    auto failingSeen = watch(failing);
    client.start(failing);
    ASSERT_TRUE(pumpUntil([&] { return failingSeen->failures == 1; }));
    EXPECT_EQ(room->taken(), 0u);
    EXPECT_EQ(room->onDisk(), 0u);
    openGate();
}

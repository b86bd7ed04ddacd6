// One request at a time against a local server: the client's HTTP client (its queue, a worker
// that keeps its handles, the reply's delivery to the main run loop) next to a minimal libcurl
// program (one easy handle, a blocking perform). Both send the same GET with
// "Connection: close", so each opens a connection per request as the client does.
//
// After the runs the program prints minimal/client of the real times (the client's share of
// the minimal program's request rate; the medians with --benchmark_repetitions=N).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "support/TimesReporter.h"

namespace {

// A reply the size of an order's status.
const std::string kReply = [] {
    std::string out = R"({"errno":0,"errmsg":"","status":3,"driver":{"name":")";
    out.append(900, 'x');
    return out + "\"}}";
}();

class Server {
public:
    Server() {
        server_.Get("/status", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kReply, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/status"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

Server& server() {
    static Server s;
    return s;
}

void BM_HttpClientOneAtATime(benchmark::State& state) {
    const std::string url = server().url();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bool done = false;
        auto request = plat::HttpRequest::create(url);
        request->setMethod("GET");
        request->setCompletionBlock([&](const plat::HttpRequestPtr& r) {
            bytes += r->responseData().size();
            done = true;
        });
        request->setFailedBlock([&](const plat::HttpRequestPtr&) { done = true; });
        plat::HttpClient::shared().start(request);
        plat::RunLoop::main().runUntil([&] { return done; }, 10.0);
    }
    if (bytes != kReply.size() * state.iterations()) state.SkipWithError("a request failed");
}
BENCHMARK(BM_HttpClientOneAtATime)->UseRealTime()->Unit(benchmark::kMicrosecond);

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_MinimalLibcurl(benchmark::State& state) {
    const std::string url = server().url();
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Connection: close");
    std::string body;
    std::size_t bytes = 0;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(easy) == CURLE_OK) bytes += body.size();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    if (bytes != kReply.size() * state.iterations()) state.SkipWithError("a request failed");
}
BENCHMARK(BM_MinimalLibcurl)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    plat::RunLoop::main().adoptCurrentThread();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    tuka::bench::TimesReporter reporter(tuka::bench::TimesReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double client = reporter.time("BM_HttpClientOneAtATime/real_time"),
                 minimal = reporter.time("BM_MinimalLibcurl/real_time");
    if (client > 0 && minimal > 0)
        std::printf("client request rate / minimal libcurl rate: %.2f\n", minimal / client);
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}

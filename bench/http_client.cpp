// One request at a time against a local server: the client's HTTP client (its queue, places
// that keep their handles, the reply's delivery to the main run loop) next to a minimal libcurl
// program (one easy handle, a blocking perform). Both send the same GET with
// "Connection: close", so each opens a connection per request as the client does.
//
// The server runs in a child process, so the processor time and the voluntary switches (each
// wait of a thread that ended) counted per request are the sending side's alone.
//
// After the runs the program prints minimal/client of the real times (the client's share of
// the minimal program's request rate; the medians with --benchmark_repetitions=N) and both
// sides' switches per request.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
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

// The server's process: started before this process makes any thread.
class Server {
public:
    Server() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            httplib::Server server;
            server.Get("/status", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(kReply, "application/json");
            });
            const int port = server.bind_to_any_port("127.0.0.1");
            if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
            close(fds[1]);
            server.listen_after_bind();
            _exit(0);
        }
        close(fds[1]);
        if (read(fds[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
        close(fds[0]);
    }
    ~Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/status"; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

Server* server_ = nullptr;
Server& server() { return *server_; }

// Voluntary switches of every thread of this process so far.
double voluntarySwitches() {
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::FILE* f = std::fopen((task.path() / "status").c_str(), "r");
        if (!f) continue;
        char line[256];
        double n = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "voluntary_ctxt_switches: %lf", &n) == 1) total += n;
        std::fclose(f);
    }
    return total;
}

double processCpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

struct PerRequest {
    double switches = 0, cpuUs = 0;
};
std::map<std::string, PerRequest>& perRequest() {
    static std::map<std::string, PerRequest> m;
    return m;
}

// Counts the sending side's switches and processor time over a benchmark's whole run.
class Counting {
public:
    Counting(benchmark::State& state, std::string name)
        : state_(state), name_(std::move(name)), switches_(voluntarySwitches()), cpu_(processCpuSeconds()) {}
    ~Counting() {
        const double n = double(std::max<benchmark::IterationCount>(state_.iterations(), 1));
        PerRequest p{(voluntarySwitches() - switches_) / n, (processCpuSeconds() - cpu_) / n * 1e6};
        state_.counters["switches_per_req"] = p.switches;
        state_.counters["cpu_us_per_req"] = p.cpuUs;
        perRequest()[name_] = p;
    }

private:
    benchmark::State& state_;
    std::string name_;
    double switches_, cpu_;
};

void BM_HttpClientOneAtATime(benchmark::State& state) {
    const std::string url = server().url();
    std::size_t bytes = 0;
    plat::HttpClient::shared();  // made before the counting starts
    Counting counting(state, "client");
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
BENCHMARK(BM_HttpClientOneAtATime)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
    Counting counting(state, "minimal");
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(easy) == CURLE_OK) bytes += body.size();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    if (bytes != kReply.size() * state.iterations()) state.SkipWithError("a request failed");
}
BENCHMARK(BM_MinimalLibcurl)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    Server theServer;
    server_ = &theServer;
    plat::RunLoop::main().adoptCurrentThread();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    tuka::bench::TimesReporter reporter(tuka::bench::TimesReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double client = reporter.time("BM_HttpClientOneAtATime/real_time"),
                 minimal = reporter.time("BM_MinimalLibcurl/real_time");
    if (client > 0 && minimal > 0)
        std::printf("client request rate / minimal libcurl rate: %.2f\n", minimal / client);
    if (perRequest().count("client") && perRequest().count("minimal"))
        std::printf("voluntary switches per request: client %.2f, minimal %.2f; CPU per request: client %.0f us, "
                    "minimal %.0f us (%.2fx)\n",
                    perRequest()["client"].switches, perRequest()["minimal"].switches, perRequest()["client"].cpuUs,
                    perRequest()["minimal"].cpuUs, perRequest()["client"].cpuUs / perRequest()["minimal"].cpuUs);
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}

// One request at a time against a local server, five ways, in alternating rounds
// (support/Rounds.h) so that the shared machine's load falls on all of them alike:
//
//   minimal        a minimal libcurl program: one easy handle, a blocking perform
//   minimal_parse  the same, and the reply parsed with the client's JSON library (nlohmann)
//   minimal_reader the same, and the reply parsed with the client's own reader (plat::parseJson)
//   transport      the client's HTTP client: its queue, places that keep their handles, the
//                  transfers moved on in the main run loop's waits, the delivery on that loop
//   call           the whole client call TKApiAccess::getNearByDriversByLat: parameters
//                  signed into the URL, sent, the network-error hook, the reply parsed once
//                  and read into its model, the delegate told
//
// All five send the very URL the client signs for the taxis near the service centre, with
// "Connection: close" (a connection per request, as the client opens), and get the reply the
// dev server makes for it. The server runs in a child process, so the process's CPU time
// counted per request is the sending side's alone.
//
// After the runs the program prints, per variant, the real and CPU time per request and the
// voluntary switches per request, and the client's rate and CPU as shares of the minimal
// program's: transport against minimal, call against minimal_parse and against minimal_reader
// (median and range of the ratios taken within each round).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Operations.h"
#include "app/installServices.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "support/Rounds.h"
#include "support/ThrowawayHome.h"

namespace {

constexpr int kRequestsPerRound = 100;
constexpr float kLat = 39.9042f, kLng = 116.4074f;

// The taxis near a point as the dev server's operation answers.
std::string nearbyDriversReply() {
    tuka::dev::World world;
    tuka::dev::OperationTable table;
    tuka::dev::addTripOperations(table);
    tuka::dev::RecordedRequest request;
    request.method = "p_nearbydrivers";
    request.query = {{"lat", std::to_string(kLat)}, {"lng", std::to_string(kLng)}};
    request.signatureValid = true;
    tuka::dev::Call call{request, world};
    return table.at(request.method).run(call).dump();
}

// The server's process, started before this process makes any thread: every GET gets the reply.
class Server {
public:
    explicit Server(const std::string& reply) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            httplib::Server server;
            server.Get(".*", [&reply](const httplib::Request&, httplib::Response& res) {
                res.set_content(reply, "application/json");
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
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

struct Setup {
    std::string reply;
    std::string url;  // the signed URL the client sends
};
Setup& setup() {
    static Setup s;
    return s;
}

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

class CountSwitches {
public:
    explicit CountSwitches(benchmark::State& state) : state_(state), start_(voluntarySwitches()) {}
    ~CountSwitches() {
        state_.counters["switches"] = benchmark::Counter(voluntarySwitches() - start_, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    double start_;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

enum class Parse { None, Library, Reader };

void minimal(benchmark::State& state, Parse parse) {
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Connection: close");
    std::string body;
    std::size_t bytes = 0, drivers = 0;
    curl_easy_setopt(easy, CURLOPT_URL, setup().url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    {
        CountSwitches counting(state);
        for (auto _ : state) {
            body.clear();
            if (curl_easy_perform(easy) != CURLE_OK) continue;
            bytes += body.size();
            if (parse == Parse::Library) drivers += nlohmann::json::parse(body, nullptr, false)["drivers"].size();
            if (parse == Parse::Reader)
                if (auto value = plat::parseJson(body)) drivers += (*value)["drivers"].size();
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    if (bytes != setup().reply.size() * state.iterations() || (parse != Parse::None && drivers == 0))
        state.SkipWithError("a request failed");
}

void transport(benchmark::State& state) {
    std::size_t bytes = 0;
    CountSwitches counting(state);
    for (auto _ : state) {
        bool done = false;
        auto request = plat::HttpRequest::create(setup().url);
        request->setMethod("GET");
        request->setCompletionBlock([&](const plat::HttpRequestPtr& r) {
            bytes += r->responseData().size();
            done = true;
        });
        request->setFailedBlock([&](const plat::HttpRequestPtr&) { done = true; });
        plat::HttpClient::shared().start(request);
        plat::RunLoop::main().runUntil([&] { return done; }, 10.0);
    }
    if (bytes != setup().reply.size() * state.iterations()) state.SkipWithError("a request failed");
}

class Delegate : public TKApiAccessDelegate {
public:
    void tkApiAccessGetNearByDriversModel(TKApiAccess&, Ptr<TKNearByDriversModel> model) override {
        done = true;
        if (model && !model->list().empty()) ++read;
    }
    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&, int) override { done = true; }
    bool done = false;
    std::size_t read = 0;
};

void call(benchmark::State& state) {
    auto delegate = std::make_shared<Delegate>();
    auto api = std::make_shared<TKApiAccess>(delegate);
    {
        CountSwitches counting(state);
        for (auto _ : state) {
            delegate->done = false;
            api->getNearByDriversByLat(kLat, kLng);
            plat::RunLoop::main().runUntil([&] { return delegate->done; }, 10.0);
        }
    }
    if (delegate->read != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a call failed");
}

// The URL the client signs for the call, taken from the request it starts.
std::string signedUrl() {
    auto delegate = std::make_shared<Delegate>();
    auto api = std::make_shared<TKApiAccess>(delegate);
    api->getNearByDriversByLat(kLat, kLng);
    const auto started = plat::HttpClient::shared().operations();
    const std::string url = started.empty() ? std::string() : started.front()->url();
    plat::RunLoop::main().runUntil([&] { return delegate->done; }, 10.0);
    return delegate->read == 1 ? url : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    setup().reply = nearbyDriversReply();
    Server server(setup().reply);
    // The client's requests go to the server above, from a sandbox of its own.
    setenv("TUKA_API_BASE", (server.base() + "/api/v2").c_str(), 1);
    const tuka::bench::ThrowawayHome home;
    plat::RunLoop::main().adoptCurrentThread();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    installServices();
    setup().url = signedUrl();
    int status = 0;
    if (setup().url.empty()) {
        std::fprintf(stderr, "the client's call did not read the server's reply\n");
        status = 1;
    } else {
        // Short rounds, many of them: each ratio compares runs a second or less apart.
        const int rounds = tuka::bench::roundsFromArgs(argc, argv, 15);
        benchmark::Initialize(&argc, argv);
        tuka::bench::Rounds all;
        all.add("nearby", {{"minimal", [](benchmark::State& s) { minimal(s, Parse::None); }},
                           {"minimal_parse", [](benchmark::State& s) { minimal(s, Parse::Library); }},
                           {"minimal_reader", [](benchmark::State& s) { minimal(s, Parse::Reader); }},
                           {"transport", transport},
                           {"call", call}});
        all.registerAll(rounds, [](benchmark::internal::Benchmark* b) {
            b->Iterations(kRequestsPerRound)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
        });
        tuka::bench::RoundsReporter real(tuka::bench::RoundsReporter::Clock::Real);
        benchmark::RunSpecifiedBenchmarks(&real);
        using R = tuka::bench::RoundsReporter;
        std::printf("\n%d requests a round, %d rounds; median (range) over the rounds\n", kRequestsPerRound, rounds);
        std::printf("%-14s %-20s %-20s %-20s\n", "variant", "real us/request", "CPU us/request", "switches/request");
        for (const char* v : {"minimal", "minimal_parse", "minimal_reader", "transport", "call"})
            std::printf("%-14s %-20s %-20s %-20s\n", v, R::show(real.time("nearby", v), "%.0f").c_str(),
                        R::show(real.cpuTime("nearby", v), "%.0f").c_str(),
                        R::show(real.counter("nearby", v, "switches"), "%.2f").c_str());
        std::printf("\nratios taken within each round, median (range):\n");
        std::printf("transport: rate %s of the minimal program's, CPU %s\n",
                    R::show(real.rateShare("nearby", "transport", "minimal"), "%.2fx").c_str(),
                    R::show(real.cpuRatio("nearby", "transport", "minimal"), "%.2fx").c_str());
        std::printf("call:      rate %s of the minimal program's with its parse, CPU %s\n",
                    R::show(real.rateShare("nearby", "call", "minimal_parse"), "%.2fx").c_str(),
                    R::show(real.cpuRatio("nearby", "call", "minimal_parse"), "%.2fx").c_str());
        std::printf("call:      rate %s of the minimal program's with the same reader, CPU %s\n",
                    R::show(real.rateShare("nearby", "call", "minimal_reader"), "%.2fx").c_str(),
                    R::show(real.cpuRatio("nearby", "call", "minimal_reader"), "%.2fx").c_str());
        benchmark::Shutdown();
    }
    plat::HttpClient::shared().waitUntilIdle();
    plat::RunLoop::main().runUntilIdle();
    curl_global_cleanup();
    return status;
}

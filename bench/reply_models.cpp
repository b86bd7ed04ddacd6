// What reading a reply into its model costs next to parsing its JSON text alone, for three
// replies the client reads all the time, each as the dev server sends it: an order's status once
// a driver took it, the taxis near the service centre (each gets a signed photo link made), and
// the configuration with its cities.
//
//   library   the JSON text parsed by the JSON library, nothing more (the floor the client's
//             reader is held to)
//   reader    the text parsed by the client's reader as a reply is (depth bound), nothing more
//   model     the text parsed as a reply is and read into its model
//   delivery  what a finished request does: its body bytes parsed once, the network-error hook's
//             check and the model, with the reply handed on by reference
//
// The four run in alternating rounds (support/Rounds.h), timed by the thread's CPU; after the
// runs the program prints reader/library, model/reader and delivery/reader for each reply, the
// median and range of the ratios taken within each round.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Operations.h"
#include "platform/foundation/Value.h"
#include "support/Rounds.h"
#include "support/ThrowawayHome.h"

namespace {

// The dev server's operations called in-process, as its request handler calls them.
class Server {
public:
    Server() {
        tuka::dev::addAccountOperations(table_);
        tuka::dev::addConfigOperations(table_);
        tuka::dev::addOrderOperations(table_);
        tuka::dev::addTripOperations(table_);
    }

    nlohmann::json call(const std::string& method, std::map<std::string, std::string> query = {}) {
        tuka::dev::RecordedRequest request;
        request.method = method;
        request.query = std::move(query);
        request.signatureValid = true;
        tuka::dev::Call call{request, world_};
        return table_.at(method).run(call);
    }

    std::string orderStatusReply() {
        const std::string phone = "13800138000";
        call("p_getsmscode", {{"phone", phone}});
        const std::string token =
            call("p_login", {{"phone", phone}, {"code", world_.smsCode}}).value("token", std::string());
        const auto [lat, lng] = world_.serviceCentre();
        const std::string oid = call("p_neworder", {{"token", token}, {"input", "1"}, {"tip", "5"},
                                                    {"lat", std::to_string(lat)}, {"lng", std::to_string(lng)},
                                                    {"from", "北京站"}, {"to", "首都机场T3航站楼"}})
                                    .value("oid", std::string());
        // Polled until a driver has it, as the waiting page does.
        nlohmann::json status;
        for (int poll = 0; poll < 20; ++poll) {
            status = call("p_getorderstatus", {{"oid", oid}});
            if (status.contains("driver")) break;
        }
        return status.dump();
    }

    std::string nearbyDriversReply() {
        const auto [lat, lng] = world_.serviceCentre();
        return call("p_nearbydrivers", {{"lat", std::to_string(lat)}, {"lng", std::to_string(lng)}}).dump();
    }

    std::string configReply() { return call("p_getconfig").dump(); }

private:
    tuka::dev::World world_;
    tuka::dev::OperationTable table_;
};

struct Reply {
    const char* name;
    std::string text;
    void (*model)(const plat::Value&);
};

const Reply& reply(int which) {
    static Server server;
    static const Reply replies[] = {
        {"order_status", server.orderStatusReply(),
         [](const plat::Value& v) { benchmark::DoNotOptimize(TKOrderStatusModel::parseDataFromJson(v)); }},
        {"nearby_drivers", server.nearbyDriversReply(),
         [](const plat::Value& v) { benchmark::DoNotOptimize(TKNearByDriversModel::parseDataFromJson(v)); }},
        {"config", server.configReply(),
         [](const plat::Value& v) { benchmark::DoNotOptimize(TKConfigModel::parseDataFromJson(v)); }},
    };
    return replies[which];
}

void library(benchmark::State& state, int which) {
    const Reply& r = reply(which);
    for (auto _ : state) benchmark::DoNotOptimize(plat::Value::parse(r.text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.text.size()));
}

void reader(benchmark::State& state, int which) {
    const Reply& r = reply(which);
    for (auto _ : state) benchmark::DoNotOptimize(plat::parseJson(r.text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.text.size()));
}

void model(benchmark::State& state, int which) {
    const Reply& r = reply(which);
    for (auto _ : state) {
        const plat::Value v = plat::parseJson(r.text).value_or(plat::Value());
        r.model(v);
    }
}

void delivery(benchmark::State& state, int which) {
    const Reply& r = reply(which);
    const plat::Data body = plat::dataFromString(r.text);  // as a finished request holds it
    for (auto _ : state) {
        const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
        const std::optional<plat::Value> parsed = plat::parseJson(text);
        const bool unreadable = !parsed;  // the hook's check reads the same parse
        benchmark::DoNotOptimize(unreadable);
        static const plat::Value kUnreadable;
        r.model(parsed ? *parsed : kUnreadable);  // by reference, as the delivery hands it on
    }
}

// The models must read what the replies carry, or the figures measure keys nobody reads.
bool repliesRead() {
    const plat::Value status = plat::parseJson(reply(0).text).value_or(plat::Value());
    const plat::Value nearby = plat::parseJson(reply(1).text).value_or(plat::Value());
    const plat::Value config = plat::parseJson(reply(2).text).value_or(plat::Value());
    const auto statusModel = TKOrderStatusModel::parseDataFromJson(status);
    const auto nearbyModel = TKNearByDriversModel::parseDataFromJson(nearby);
    const auto configModel = TKConfigModel::parseDataFromJson(config);
    const bool read = statusModel && statusModel->driver() && nearbyModel && !nearbyModel->list().empty() &&
                      nearbyModel->list().size() == nearby["drivers"].size() && configModel &&
                      configModel->cityListModel() && !configModel->cityListModel()->list().empty() &&
                      configModel->cityListModel()->list().size() == config["city"].size();
    if (!read) std::fprintf(stderr, "a model did not read its reply as the dev server sends it\n");
    return read;
}

}  // namespace

int main(int argc, char** argv) {
    // Model reading touches settings and the keychain: keep them in a sandbox of our own.
    const tuka::bench::ThrowawayHome home;

    if (!repliesRead()) return 1;

    const int rounds = tuka::bench::roundsFromArgs(argc, argv, 9);
    benchmark::Initialize(&argc, argv);
    tuka::bench::Rounds all;
    for (int i = 0; i < 3; ++i)
        all.add(reply(i).name, {{"library", [i](benchmark::State& s) { library(s, i); }},
                                {"reader", [i](benchmark::State& s) { reader(s, i); }},
                                {"model", [i](benchmark::State& s) { model(s, i); }},
                                {"delivery", [i](benchmark::State& s) { delivery(s, i); }}});
    all.registerAll(rounds, [](benchmark::internal::Benchmark* b) { b->MinTime(0.1); });
    tuka::bench::RoundsReporter reporter(tuka::bench::RoundsReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using R = tuka::bench::RoundsReporter;
    std::printf("\nthread CPU per parse, median (range) over %d rounds; ratios taken within each round\n", rounds);
    std::printf("%-15s %6s %-20s %-20s %-20s %-20s %-18s %-18s %-18s\n", "reply", "bytes", "library ns", "reader ns",
                "model ns", "delivery ns", "reader/library", "model/reader", "delivery/reader");
    for (int i = 0; i < 3; ++i) {
        const std::string g = reply(i).name;
        std::printf("%-15s %6zu %-20s %-20s %-20s %-20s %-18s %-18s %-18s\n", g.c_str(), reply(i).text.size(),
                    R::show(reporter.time(g, "library"), "%.0f").c_str(), R::show(reporter.time(g, "reader"), "%.0f").c_str(),
                    R::show(reporter.time(g, "model"), "%.0f").c_str(),
                    R::show(reporter.time(g, "delivery"), "%.0f").c_str(),
                    R::show(reporter.ratio(g, "reader", "library"), "%.2f").c_str(),
                    R::show(reporter.ratio(g, "model", "reader"), "%.2f").c_str(),
                    R::show(reporter.ratio(g, "delivery", "reader"), "%.2f").c_str());
    }
    benchmark::Shutdown();
    return 0;
}

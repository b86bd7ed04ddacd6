// What reading a reply into its model costs next to parsing its JSON text alone, for three
// replies the client reads all the time: an order's status with its driver, 80 nearby taxis
// without photo links (each gets a signed link made), and the configuration with 10 cities.
//
//   raw       the JSON text parsed, nothing more
//   model     the text parsed as a reply is (depth bound) and read into its model
//   delivery  what a finished request does: its body bytes parsed once, the network-error hook's
//             check and the model, with the reply handed on by reference
//
// After the runs the program prints model/raw and delivery/raw of the CPU times for each reply
// (the medians with --benchmark_repetitions=N).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Value.h"
#include "support/TimesReporter.h"

namespace {

std::string orderStatusReply() {
    return R"({"errno":0,"errmsg":"","status":3,"driver_num":12,"timeout":180,)"
           R"("pos":{"lat":39.98412,"lng":116.30751,"time":5,"distance":2.36},)"
           R"("driver":{"did":"100231","name":"王师傅","company":"北京银建出租汽车公司","identity":"110105198001011234",)"
           R"("card":"京B·T1234","lat":39.98412,"lng":116.30751,"level":4.8,"avatar_url":"http://img.tukataxi.cn/d/100231.jpg",)"
           R"("cnt_order":1532,"cnt_good_cmt":1490,"phone":"13911112222"},)"
           R"("coupon":{"coupon_id":"c-88","pay_order_title":"本单可用优惠券","pay_order_subtitle":"最高抵扣10元","is_pay":1,)"
           R"("paying":0,"is_timeout":0,"timeout":600,"formula":[{"min":0,"max":20,"pay":5},{"min":20,"max":50,"pay":10}]},)"
           R"("share":{"show_sharebutton":1,"activityid":"a-17","weixin_share_title":"途卡打车","weixin_share_content":"一起来打车",)"
           R"("weixin_share_url":"http://www.tukataxi.cn/s/a-17","weixin_share_pic":"http://img.tukataxi.cn/s.png"}})";
}

std::string nearbyDriversReply() {
    std::string out = R"({"errno":0,"errmsg":"","drivers":[)";
    for (int i = 0; i < 80; ++i) {
        char driver[320];
        std::snprintf(driver, sizeof driver,
                      R"(%s{"did":"%d","name":"司机%d","company":"北京银建出租汽车公司","card":"京B·T%04d",)"
                      R"("lat":%.6f,"lng":%.6f,"level":4.%d,"cnt_order":%d,"cnt_good_cmt":%d,"phone":"139%08d"})",
                      i ? "," : "", 100000 + i, i, i, 39.9 + i * 0.0007, 116.3 + i * 0.0009, i % 10, 500 + i,
                      480 + i, i);
        out += driver;
    }
    return out + "]}";
}

std::string configReply() {
    std::string out = R"({"errno":0,"errmsg":"","version":"20140601","poll_interval":3,"coor_interval":9,"is_use_um":1,)"
                      R"("commany":"途卡科技有限公司|地址:北京市海淀区中关村大街1号|网址:www.tukataxi.cn|电话:400-000-0000",)"
                      R"("complaint_tip":["黑车","多收费","绕路","态度恶劣","其他投诉理由"],)"
                      R"("comment_tip":"——这次服务还满意吗？","wait_tip":"——车将到，请到路边等待","audio_time":"13",)"
                      R"("IOS_app_comment_url":"http://www.tukataxi.cn/review",)"
                      R"("recall_tip":{"ontime":["手气不好，再试一把~","人品用光？再来一把~","事不过三，这回一定行~"],"pre":"预约已发出"},)"
                      R"("share":{"wb":{"title":"途卡打车","detail":"叫车不用等","pic_url":"http://img.tukataxi.cn/wb.png"}},)"
                      R"("orderover_title":"取消原因","orderover_tip_id":[{"id":1,"title":"司机迟到"},{"id":2,"title":"行程有变"},)"
                      R"({"id":3,"title":"叫到别的车"}],"citylist":[)";
    const char* names[] = {"北京", "上海", "广州", "深圳", "杭州", "南京", "天津", "成都", "武汉", "西安"};
    for (int i = 0; i < 10; ++i) {
        char city[400];
        std::snprintf(city, sizeof city,
                      R"(%s{"c_id":"%d","c_name":"%s","c_lat":%.4f,"c_lng":%.4f,"call_type":1,"call_msg":"正在为您呼叫%s的出租车",)"
                      R"("tip_title":"加价","tip":[0,5,10,15,20],"v":"%d"})",
                      i ? "," : "", 10 + i, names[i], 30.0 + i, 110.0 + i, names[i], i);
        out += city;
    }
    return out + "]}";
}

struct Reply {
    const char* name;
    std::string text;
    void (*model)(const plat::Value&);
};

const Reply& reply(int which) {
    static const Reply replies[] = {
        {"order_status", orderStatusReply(),
         [](const plat::Value& v) { benchmark::DoNotOptimize(TKOrderStatusModel::parseDataFromJson(v)); }},
        {"nearby_80_drivers", nearbyDriversReply(),
         [](const plat::Value& v) { benchmark::DoNotOptimize(TKNearByDriversModel::parseDataFromJson(v)); }},
        {"config_10_cities", configReply(),
         [](const plat::Value& v) { benchmark::DoNotOptimize(TKConfigModel::parseDataFromJson(v)); }},
    };
    return replies[which];
}

void raw(benchmark::State& state) {
    const Reply& r = reply(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(plat::Value::parse(r.text));
    state.SetLabel(r.name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.text.size()));
}

void model(benchmark::State& state) {
    const Reply& r = reply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const plat::Value v = plat::parseJson(r.text).value_or(plat::Value());
        r.model(v);
    }
    state.SetLabel(r.name);
}

void delivery(benchmark::State& state) {
    const Reply& r = reply(static_cast<int>(state.range(0)));
    const plat::Data body = plat::dataFromString(r.text);  // as a finished request holds it
    for (auto _ : state) {
        const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
        const std::optional<plat::Value> parsed = plat::parseJson(text);
        const bool unreadable = !parsed;  // the hook's check reads the same parse
        benchmark::DoNotOptimize(unreadable);
        static const plat::Value kUnreadable;
        r.model(parsed ? *parsed : kUnreadable);  // by reference, as the delivery hands it on
    }
    state.SetLabel(r.name);
}


}  // namespace

int main(int argc, char** argv) {
    // Model reading touches settings and the keychain: keep them in a sandbox of our own.
    char root[] = "/tmp/tuka-bench-XXXXXX";
    if (!::mkdtemp(root)) return 1;
    plat::Sandbox::setRoot(root);

    benchmark::Initialize(&argc, argv);
    // Each reply's three runs back to back, so a busy machine shifts them alike.
    for (int i = 0; i < 3; ++i) {
        benchmark::RegisterBenchmark("raw", raw)->Arg(i);
        benchmark::RegisterBenchmark("model", model)->Arg(i);
        benchmark::RegisterBenchmark("delivery", delivery)->Arg(i);
    }
    tuka::bench::TimesReporter reporter(tuka::bench::TimesReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-20s %10s %10s %10s %8s %8s\n", "reply", "raw ns", "model ns", "deliv ns", "model/raw",
                "deliv/raw");
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        const double r = reporter.time("raw/" + n), m = reporter.time("model/" + n),
                     d = reporter.time("delivery/" + n);
        if (r <= 0) continue;
        std::printf("%-20s %10.0f %10.0f %10.0f %8.2fx %8.2fx\n", reply(i).name, r, m, d, m / r, d / r);
    }
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}

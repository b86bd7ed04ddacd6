#include "World.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <openssl/rand.h>

#include "Signing.h"

namespace tuka::dev {

namespace {

constexpr double kMetresPerDegree = 111320.0;
constexpr double kPi = 3.14159265358979323846;
// Where the free taxis stand around a position, in metres north and east of it.
constexpr double kTaxiOffsets[][2] = {{320, 210}, {-410, 380}, {560, -270}, {-230, -690}, {820, 530}, {-880, -140}};
// A taxi covers 500 m a minute in town.
constexpr double kMetresPerMinute = 500;

std::pair<double, double> moved(double lat, double lng, double north, double east) {
    return {lat + north / kMetresPerDegree, lng + east / (kMetresPerDegree * std::cos(lat * kPi / 180))};
}

double number(const nlohmann::json& value, double fallback) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        try {
            return std::stod(value.get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return fallback;
}

Driver driver(std::string did, std::string name, std::string company, std::string card, std::string phone,
              double level, int orders, int good) {
    Driver d{std::move(did), std::move(name), std::move(company), std::move(card), std::move(phone), level,
             orders, good, {}};
    d.comments = {
        {{"passenger_phone", "139****2211"}, {"comment_level", "5"}, {"comment_time", "2026-11-30 18:42"},
         {"comment_txt", "师傅很准时，车里很干净"}},
        {{"passenger_phone", "186****0937"}, {"comment_level", "4"}, {"comment_time", "2026-11-21 08:15"},
         {"comment_txt", "路线熟悉"}},
    };
    return d;
}

}  // namespace

World::World() {
    config = {
        {"version", "1"},
        {"poll_interval", 3},
        {"coor_interval", 9},
        {"audio_time", "13"},
        {"is_use_um", 0},
        {"city",
         {{{"c_id", "1"},
           {"c_name", "北京"},
           {"c_lat", 39.915},
           {"c_lng", 116.404},
           {"call_type", 0},
           {"tip", {0, 5, 10}},
           {"tip_title", "加小费"}}}},
    };
    drivers = {
        driver("D1001", "王建国", "北京银建出租汽车公司", "京B·T2356", "13910001001", 4.9, 1280, 1102),
        driver("D1002", "李明", "北京首汽出租汽车公司", "京B·T5821", "13910001002", 4.8, 962, 801),
        driver("D1003", "张伟", "北京金建出租汽车公司", "京B·T3390", "13910001003", 4.7, 655, 540),
        driver("D1004", "刘洋", "北京新月联合汽车公司", "京B·T7712", "13910001004", 4.9, 1510, 1388),
        driver("D1005", "陈刚", "北京北汽出租汽车公司", "京B·T1168", "13910001005", 4.6, 420, 331),
        driver("D1006", "赵磊", "北京祥龙出租汽车公司", "京B·T9025", "13910001006", 4.8, 877, 760),
        driver("D1007", "孙强", "北京银建出租汽车公司", "京B·T4473", "13910001007", 4.5, 301, 230),
        driver("D1008", "周勇", "北京首汽出租汽车公司", "京B·T6680", "13910001008", 4.7, 733, 612),
    };
}

std::string World::issueToken(const std::string& phone) {
    unsigned char random[16];
    std::string token;
    do {
        if (RAND_bytes(random, sizeof random) != 1) return {};
        token = sha1Hex(std::string_view(reinterpret_cast<const char*>(random), sizeof random))
                    .substr(0, 32);
    } while (tokens.count(token));
    tokens[token] = phone;
    return token;
}

bool World::receiveSms(const std::string& from, const std::string& to, const std::string& body) {
    if (from.empty() || to != kSmsUpNumber) return false;
    auto waiting = smsUpWaiting.find(body);
    if (waiting == smsUpWaiting.end()) return false;
    sentCodes[from] = waiting->second;
    smsUpWaiting.erase(waiting);
    return true;
}

std::string World::phoneOf(const std::string& token) const {
    auto it = tokens.find(token);
    return it == tokens.end() ? std::string() : it->second;
}

// ---- Orders ----

Order& World::addOrder(Order order) {
    order.seq = nextOrder_++;
    order.oid = std::to_string(880000 + order.seq);
    if (order.time.empty()) order.time = nowText();
    order.reached = static_cast<int>(taxisAround(order.lat, order.lng).size());
    return orders[order.oid] = std::move(order);
}

Order* World::findOrder(const std::string& oid) {
    auto it = orders.find(oid);
    return it == orders.end() ? nullptr : &it->second;
}

Driver* World::findDriver(const std::string& did) {
    for (auto& d : drivers)
        if (d.did == did) return &d;
    return nullptr;
}

void World::poll(Order& order) {
    ++order.polls;
    if (order.status == Order::kTaken) {
        if (order.polls - order.takenAtPoll >= std::max(1, arriveAfterPolls)) order.status = Order::kArrived;
        return;
    }
    if (order.status != Order::kWaiting) return;
    if (takeAtPoll > 0 && order.polls >= takeAtPoll) {
        for (const auto& d : drivers) {
            if (isBusy(d.did)) continue;
            order.driverId = d.did;
            order.status = Order::kTaken;
            order.takenAtPoll = order.polls;
            order.timedOut = false;
            return;
        }
    }
    if (timeoutAtPoll > 0 && order.polls >= timeoutAtPoll) order.timedOut = true;
}

bool World::isBusy(const std::string& did) const {
    return std::any_of(orders.begin(), orders.end(), [&did](const auto& entry) {
        const Order& o = entry.second;
        return o.driverId == did && (o.status == Order::kTaken || o.status == Order::kArrived);
    });
}

void World::waitAgain(Order& order, int tip) {
    order.tip = tip;
    order.reached = static_cast<int>(taxisAround(order.lat, order.lng).size());
    order.polls = 0;
    order.timedOut = false;
}

void World::board(Order& order) {
    if (order.status == Order::kAboard) return;
    order.status = Order::kAboard;
    if (Driver* d = findDriver(order.driverId)) ++d->orders;
}

void World::end(Order& order) {
    order.status = Order::kEnded;
}

std::pair<double, double> World::taxiPosition(const Order& order) const {
    double share = 0;  // of the way still to go
    if (order.status == Order::kTaken) {
        const int steps = std::max(1, arriveAfterPolls);
        share = std::max(0.0, 1.0 - double(order.polls - order.takenAtPoll) / steps);
    }
    // The taxi comes from the north-east.
    return moved(order.lat, order.lng, 0.6 * approachMetres * share, 0.8 * approachMetres * share);
}

nlohmann::json World::statusOf(const Order& order) const {
    nlohmann::json reply = {{"status", order.status}, {"timeout", order.timedOut ? 1 : 0}};
    reply["driver_num"] = order.reached;
    auto d = std::find_if(drivers.begin(), drivers.end(), [&order](const Driver& x) { return x.did == order.driverId; });
    if (d == drivers.end()) return reply;

    const bool onTheWay = order.status == Order::kTaken || order.status == Order::kArrived;
    const auto [lat, lng] = taxiPosition(order);
    reply["driver"] = driverJson(*d, onTheWay ? std::optional(std::pair(lat, lng)) : std::nullopt);
    reply["coupon"] = couponOf(order);
    if (onTheWay) {
        const double metres = distanceMetres(order.lat, order.lng, lat, lng);
        // The GPS position lies a little south-west of the map's.
        reply["pos"] = {{"lat", lat},
                        {"lng", lng},
                        {"lat_0", lat - 0.0013},
                        {"lng_0", lng - 0.0062},
                        {"distance", std::round(metres / 100) / 10},
                        {"time", static_cast<int>(std::lround(metres / kMetresPerMinute))},
                        {"real_distance_enabled", realDistanceEnabled}};
    }
    return reply;
}

nlohmann::json World::taxisAround(double lat, double lng) const {
    nlohmann::json list = nlohmann::json::array();
    if (!(lat > 0.1 && lng > 0.1)) return list;
    size_t slot = 0;
    for (const auto& d : drivers) {
        if (slot == std::size(kTaxiOffsets)) break;
        if (isBusy(d.did)) continue;
        list.push_back(driverJson(d, moved(lat, lng, kTaxiOffsets[slot][0], kTaxiOffsets[slot][1])));
        ++slot;
    }
    return list;
}

nlohmann::json World::driverJson(const Driver& d, std::optional<std::pair<double, double>> at) const {
    nlohmann::json json = {{"did", d.did},     {"name", d.name},         {"company", d.company},
                           {"card", d.card},   {"phone", d.phone},       {"level", d.level},
                           {"cnt_order", d.orders}, {"cnt_good_cmt", d.goodComments}};
    if (at) {
        json["lat"] = at->first;
        json["lng"] = at->second;
    }
    return json;
}

nlohmann::json World::couponOf(const Order& order) const {
    // Amounts in fen: 3 yuan off a fare below 20 yuan, 5 yuan from 20 yuan on.
    return {{"is_pay", order.paid ? 1 : 0},
            {"is_timeout", 0},
            {"coupon_id", "CP" + order.oid},
            {"paying", "支付中..."},
            {"pay", "微信支付"},
            {"formula", {{{"min", 0}, {"max", 2000}, {"coupon", 300}}, {{"min", 2000}, {"max", -1}, {"coupon", 500}}}},
            {"timeout", "支付已超时，请直接付现金给司机"},
            {"pay_order_title", "本次车费"},
            {"pay_order_subtitle", "微信支付立减"}};
}

std::pair<double, double> World::serviceCentre() const {
    if (config.is_object() && config.contains("city") && config["city"].is_array()) {
        for (const auto& city : config["city"]) {
            if (!city.is_object()) continue;
            const double lat = number(city.value("c_lat", nlohmann::json()), 0);
            const double lng = number(city.value("c_lng", nlohmann::json()), 0);
            if (lat > 0.1 && lng > 0.1) return {lat, lng};
        }
    }
    return {39.915, 116.404};
}

const nlohmann::json* World::cityNear(double lat, double lng) const {
    if (!config.is_object() || !config.contains("city") || !config["city"].is_array()) return nullptr;
    const nlohmann::json* best = nullptr;
    double bestMetres = 100000;
    for (const auto& city : config["city"]) {
        if (!city.is_object()) continue;
        const double metres = distanceMetres(lat, lng, number(city.value("c_lat", nlohmann::json()), 0),
                                             number(city.value("c_lng", nlohmann::json()), 0));
        if (metres <= bestMetres) {
            best = &city;
            bestMetres = metres;
        }
    }
    return best;
}

double World::distanceMetres(double lat1, double lng1, double lat2, double lng2) {
    const double r = 6378700;
    const double p1 = lat1 * kPi / 180, p2 = lat2 * kPi / 180;
    const double dp = p2 - p1, dl = (lng2 - lng1) * kPi / 180;
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * r * std::asin(std::min(1.0, std::sqrt(a)));
}

std::string World::nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace tuka::dev

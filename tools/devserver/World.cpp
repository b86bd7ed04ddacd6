/*
 * Holds the development server's simulated state: client config, a fixed set of drivers, login
 * tokens, SMS codes and orders, and moves each order through its statuses. An order's behaviour
 * comes from planOf, which prefers a plan attached from the scenario when the order was added and
 * otherwise uses the world's defaults. poll and expireOrders call advance, which takes a free
 * driver, expires the order or marks arrival. Driver availability is not stored but derived by
 * isBusy from the orders, so taxisAround and freeDriver scan the order map. setDefaultClock must
 * run before a World is built, and setScenario before orders are added, for either to take effect.
 */
#include "World.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <numbers>

#include <openssl/rand.h>

#include "Signing.h"
#include "StreetRoute.h"

namespace tuka::dev {

namespace {

// Where the free taxis stand around a position, in metres north and east of it.
constexpr double kTaxiOffsets[][2] = {{320, 210}, {-410, 380}, {560, -270}, {-230, -690}, {820, 530}, {-880, -140}};
// A taxi covers 500 m a minute in town.
constexpr double kMetresPerMinute = 500;

// Reads a config value that may be a JSON number or a numeric string, e.g. "39.915" gives 39.915.
// Any other type, or a string stod rejects, gives fallback.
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

// Picked by comment index modulo eight, so every eighth seeded comment has empty text.
const char* const kCommentTexts[] = {"师傅很准时，车里很干净", "路线熟悉", "服务态度好", "开车很稳",
                                     "到得很快", "", "师傅很热情，帮忙放行李", "车内没有异味"};

// Comments of the last weeks, newest first, with their times in seconds since 1970.
Driver driver(double worldNow, std::string did, std::string name, std::string company, std::string card,
              std::string phone, double level, int orders, int good) {
    // goodComments starts from the given count, not from the seeded comments below.
    Driver d{std::move(did), std::move(name), std::move(company), std::move(card), std::move(phone), level,
             orders, good, {}};
    const auto now = static_cast<long long>(worldNow);
    // Builds 23 comments, newest first: comment i is 5 + 19*i hours old, so i = 0 is five hours
    // back and i = 22 is 423 hours back. Stars are 3 when i % 5 == 3, otherwise 5 for even i and 4
    // for odd i. The masked number for i = 0 is "130****0211".
    for (int i = 0; i < 23; ++i) {
        char masked[16];
        std::snprintf(masked, sizeof masked, "1%02d****%04d", 30 + (i * 7) % 60, (i * 1307 + 211) % 10000);
        d.comments.push_back({{"passenger_phone", masked},
                              {"comment_level", std::to_string(i % 5 == 3 ? 3 : 5 - i % 2)},
                              {"comment_time", std::to_string(now - 3600 * (5 + 19 * i))},
                              {"comment_txt", kCommentTexts[i % std::size(kCommentTexts)]}});
    }
    return d;
}

// Function-local statics, so the shared default clock and its lock exist before any World is
// built.
std::mutex& defaultClockMutex() {
    static std::mutex m;
    return m;
}

std::function<double()>& defaultClock() {
    static std::function<double()> clock;
    return clock;
}

}  // namespace

void World::setDefaultClock(std::function<double()> c) {
    std::lock_guard lock(defaultClockMutex());
    defaultClock() = std::move(c);
}

World::World() {
    {
        std::lock_guard lock(defaultClockMutex());
        // Each World copies the default clock once here, so later setDefaultClock calls only
        // affect worlds built afterwards.
        clock = defaultClock();
    }
    config = {
        {"version", "1"},
        {"poll_interval", 3},
        {"coor_interval", 9},
        {"audio_time", "13"},
        {"is_use_um", 0},
        {"wait_tip", "——车将到，请到路边等待"},
        {"comment_tip", "——这次服务还满意吗？"},
        {"complaint_tip", {"黑车", "多收费", "绕路", "态度恶劣", "其他投诉理由"}},
        {"orderover_title", "没有上车？告诉我们原因吧。"},
        {"orderover_tip_id",
         {{{"id", "30:31:32:33"}, {"title", "与司机达成一致，取消订单:投诉司机没来接我:已不需要用车:司机要求加价"}}}},
        {"recall_tip",
         {{"ontime", {"手气不好，再试一把~", "附近司机都在忙，加点小费试试？", "换个说法，司机更容易听懂"}},
          {"pre", "暂时没有司机接单，加点小费再等等吧"}}},
        {"commany", "途卡出行（北京）科技有限公司|地址:北京市朝阳区建国路88号|客服电话:4008-123-456|邮箱:help@tukataxi.cn"},
        {"share", {{"wb", {{"title", "途卡一下，马上出发"}, {"detail", "我在用途卡打车，说一声就能叫到出租车，你也试试！"}}}}},
        {"city",
         {{{"c_id", "1"}, {"c_name", "北京"}, {"c_lat", 39.915}, {"c_lng", 116.404}, {"call_type", 0},
           {"call_msg", ""}, {"tip", {0, 5, 10}}, {"tip_title", "加小费"}},
          {{"c_id", "2"}, {"c_name", "上海"}, {"c_lat", 31.2304}, {"c_lng", 121.4737}, {"call_type", 1},
           {"call_msg", "上海暂时只能文字叫车，请输入您要去的地方"}, {"tip", {0, 3, 5, 8}}, {"tip_title", "加点小费"}},
          {{"c_id", "3"}, {"c_name", "广州"}, {"c_lat", 23.1291}, {"c_lng", 113.2644}, {"call_type", 2},
           {"call_msg", "广州推荐文字叫车，说出目的地也可以"}, {"tip", {0, 10, 20}}, {"tip_title", "小费"}}}},
    };
    // Runs after config is assigned, because that assignment would otherwise drop the share
    // picture and rating URLs written here.
    setSelfBase("http://127.0.0.1");
    // Built after the clock is copied, because driver() stamps the seeded comments with now().
    // List order decides which free taxi fills which slot in taxisAround and which driver a
    // history entry gets.
    drivers = {
        driver(now(), "D1001", "王建国", "北京银建出租汽车公司", "京B·T2356", "13910001001", 4.9, 1280, 1102),
        driver(now(), "D1002", "李明", "北京首汽出租汽车公司", "京B·T5821", "13910001002", 4.8, 962, 801),
        driver(now(), "D1003", "张伟", "北京金建出租汽车公司", "京B·T3390", "13910001003", 4.7, 655, 540),
        driver(now(), "D1004", "刘洋", "北京新月联合汽车公司", "京B·T7712", "13910001004", 4.9, 1510, 1388),
        driver(now(), "D1005", "陈刚", "北京北汽出租汽车公司", "京B·T1168", "13910001005", 4.6, 420, 331),
        driver(now(), "D1006", "赵磊", "北京祥龙出租汽车公司", "京B·T9025", "13910001006", 4.8, 877, 760),
        driver(now(), "D1007", "孙强", "北京银建出租汽车公司", "京B·T4473", "13910001007", 4.5, 301, 230),
        driver(now(), "D1008", "周勇", "北京首汽出租汽车公司", "京B·T6680", "13910001008", 4.7, 733, 612),
    };
}

std::string World::issueToken(const std::string& phone) {
    unsigned char random[16];
    std::string token;
    do {
        // Draws 16 random bytes, hashes them and keeps 32 hex characters, redrawing on a clash
        // with an existing token. If RAND_bytes fails, the empty string is returned and nothing is
        // stored or seeded.
        if (RAND_bytes(random, sizeof random) != 1) return {};
        token = sha1Hex(std::string_view(reinterpret_cast<const char*>(random), sizeof random))
                    .substr(0, 32);
    } while (tokens.count(token));
    tokens[token] = phone;
    // Each new token triggers seedHistory, but that function only acts once per phone.
    seedHistory(phone);
    return token;
}

bool World::receiveSms(const std::string& from, const std::string& to, const std::string& body) {
    // Succeeds only for a message to kSmsUpNumber whose body matches a waiting entry. That entry's
    // value becomes the sender's code and the entry is removed, so a body works once.
    if (from.empty() || to != kSmsUpNumber) return false;
    auto waiting = smsUpWaiting.find(body);
    if (waiting == smsUpWaiting.end()) return false;
    sentCodes[from] = waiting->second;
    smsUpWaiting.erase(waiting);
    return true;
}

std::string World::phoneOf(const std::string& token) const {
    auto it = tokens.find(token);
    // An unknown token maps to the empty string.
    return it == tokens.end() ? std::string() : it->second;
}

void World::setScenario(Scenario s) {
    scenario = std::move(s);
    // merge_patch follows JSON merge patch rules: objects merge key by key, a null removes the
    // key, and arrays such as city are replaced whole.
    if (scenario.config.is_object()) config.merge_patch(scenario.config);
}

void World::setSelfBase(const std::string& base) {
    selfBase = base;
    config["share"]["wb"]["pic_url"] = base + "/web/share.png";
    config["IOS_app_comment_url"] = base + "/web/rate";
}

double World::now() const {
    // A frozen time wins over the injected clock, which wins over the system clock. The result is
    // fractional seconds since the Unix epoch.
    if (frozenNow) return *frozenNow;
    if (clock) return clock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// ---- Orders ----

OrderPlan World::planOf(const Order& order) const {
    // A plan stored on the order wins. Otherwise the world's current defaults are copied, and any
    // fields not copied keep OrderPlan's own defaults. Reservations drop poll-based arrival,
    // because advance uses their departure time instead.
    if (order.plan) return *order.plan;
    OrderPlan plan;
    plan.takeAtPoll = takeAtPoll;
    plan.arriveAfterPolls = arriveAfterPolls;
    plan.timeoutAtPoll = timeoutAtPoll;
    plan.approachMetres = approachMetres;
    plan.refuseCancelAfterTaking = refuseCancelAfterTaking;
    if (order.reservation) plan.arriveAfterPolls = 0;
    return plan;
}

Order& World::addOrder(Order order) {
    // The oid is 880000 plus the running sequence, e.g. seq 5 gives "880005".
    order.seq = nextOrder_++;
    order.oid = std::to_string(880000 + order.seq);
    order.sentAt = now();
    if (order.time.empty()) order.time = timeText(order.sentAt);
    if (order.reservation) {
        // A departure time that does not parse falls back to the sending time.
        order.departAt = parseTime(order.time).value_or(order.sentAt);
        if (scenario.reservation) order.plan = scenario.reservation;
    } else {
        // Real-time order number n (from 0) takes scenario.orders[n]. Once that list runs out,
        // each further order takes scenario.order if it is set.
        const std::size_t nth = static_cast<std::size_t>(realTimeOrders_++);
        if (nth < scenario.orders.size()) {
            order.plan = scenario.orders[nth];
        } else if (scenario.order) {
            order.plan = scenario.order;
        }
    }
    // Reported as driver_num by statusOf: the number of free taxis around the pickup point at
    // sending.
    order.reached = static_cast<int>(taxisAround(order.lat, order.lng).size());
    // Pruning before the insert keeps the map at most kOrderLimit long afterwards. The returned
    // reference stays valid until pruning erases this order.
    pruneOrders();
    const std::string oid = order.oid;
    return orders[oid] = std::move(order);
}

void World::pruneOrders() {
    // Removes the finished order with the lowest seq until there is room for one more. Only when
    // every order is still active does it drop the oldest active one.
    while (orders.size() >= kOrderLimit) {
        auto oldest = orders.end();
        for (auto it = orders.begin(); it != orders.end(); ++it)
            if (!it->second.active() && (oldest == orders.end() || it->second.seq < oldest->second.seq)) oldest = it;
        if (oldest == orders.end()) {
            for (auto it = orders.begin(); it != orders.end(); ++it)
                if (oldest == orders.end() || it->second.seq < oldest->second.seq) oldest = it;
        }
        orders.erase(oldest);
    }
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

Driver* World::freeDriver(const std::string& wanted) {
    // Prefers the wanted driver when he exists and is free, otherwise the first free driver in
    // list order. Returns nullptr when all drivers are busy.
    if (Driver* d = findDriver(wanted); d && !isBusy(d->did)) return d;
    for (auto& d : drivers)
        if (!isBusy(d.did)) return &d;
    return nullptr;
}

void World::poll(Order& order) {
    // The poll is counted before advancing, so every threshold is compared against a count that
    // includes this poll.
    ++order.polls;
    advance(order);
    const OrderPlan plan = planOf(order);
    // Once endAtPoll is reached, the plan forces endStatus, but only upward, since statuses are
    // compared as numbers.
    if (plan.endAtPoll > 0 && order.polls >= plan.endAtPoll && order.status < plan.endStatus) {
        order.status = plan.endStatus;
        // Reaching aboard this way raises the driver's ride count just as board() does.
        if (plan.endStatus == Order::kAboard)
            if (Driver* d = findDriver(order.driverId)) ++d->orders;
    }
}

void World::advance(Order& order) {
    const OrderPlan plan = planOf(order);
    const double t = now();
    if (order.status == Order::kWaiting) {
        // Taking happens when either the poll count or the order's age reaches the plan's
        // threshold, and only if freeDriver finds someone.
        const bool byPoll = plan.takeAtPoll > 0 && order.polls >= plan.takeAtPoll;
        const bool byTime = plan.takeAfterSeconds > 0 && t - order.sentAt >= plan.takeAfterSeconds;
        Driver* d = byPoll || byTime ? freeDriver(plan.driver) : nullptr;
        if (d) {
            order.driverId = d->did;
            order.status = Order::kTaken;
            order.takenAtPoll = order.polls;
            order.takenAt = t;
            order.timedOut = false;
        } else {
            // timedOut alone leaves the order waiting; only expireAfterSeconds actually ends it.
            if (plan.timeoutAtPoll > 0 && order.polls >= plan.timeoutAtPoll) order.timedOut = true;
            // A reservation nobody took runs out after its departure, a real-time order after
            // its last sending.
            const double from = order.reservation ? std::max(order.sentAt, order.departAt) : order.sentAt;
            if (plan.expireAfterSeconds > 0 && t - from >= plan.expireAfterSeconds) {
                order.status = Order::kEnded;
                order.timedOut = true;
                order.expired = true;
            }
            // Returning here keeps a still-waiting order away from the arrival check.
            return;
        }
    }
    if (order.status != Order::kTaken) return;
    bool arrived = false;
    if (order.reservation) {
        arrived = t >= order.departAt;
    } else if (plan.arriveAfterPolls <= 0 && plan.arriveAfterSeconds <= 0) {
        // In the default plan arrival comes one poll after taking, e.g. taken at poll 3, arrived
        // at poll 4. A reservation instead arrives once its departure time has passed, possibly in
        // the same call that took it.
        arrived = order.polls - order.takenAtPoll >= 1;
    } else {
        // Either limit suffices: with arriveAfterPolls 2 and the order taken at poll 3, arrival
        // comes at poll 5, or earlier if arriveAfterSeconds have passed since taking.
        arrived = (plan.arriveAfterPolls > 0 && order.polls - order.takenAtPoll >= plan.arriveAfterPolls) ||
                  (plan.arriveAfterSeconds > 0 && t - order.takenAt >= plan.arriveAfterSeconds);
    }
    if (arrived) order.status = Order::kArrived;
}

// Advances waiting orders without counting a poll, so time-based taking and expiry happen even
// when nobody polls. An order taken here can go on to the arrival check in the same call.
void World::expireOrders() {
    for (auto& [oid, order] : orders)
        if (order.status == Order::kWaiting) advance(order);
}

bool World::isBusy(const std::string& did) const {
    const double t = now();
    // A driver is busy while any of his orders is taken or arrived. This scan runs once per driver
    // in taxisAround.
    return std::any_of(orders.begin(), orders.end(), [this, &did, t](const auto& entry) {
        const Order& o = entry.second;
        if (o.driverId != did || (o.status != Order::kTaken && o.status != Order::kArrived)) return false;
        // A reservation keeps its driver busy only from the time he sets off.
        return !o.reservation || o.status == Order::kArrived || t >= o.departAt - planOf(o).approachSeconds;
    });
}

void World::waitAgain(Order& order, int tip) {
    // Resets the poll count and sending time so the take, timeout and expiry thresholds run afresh
    // from now. The status and any assigned driver stay as they were.
    order.tip = tip;
    order.reached = static_cast<int>(taxisAround(order.lat, order.lng).size());
    order.polls = 0;
    order.timedOut = false;
    order.sentAt = now();
}

void World::board(Order& order) {
    // Repeated boarding is a no-op, so the driver's ride count rises only once.
    if (order.status == Order::kAboard) return;
    order.status = Order::kAboard;
    if (Driver* d = findDriver(order.driverId)) ++d->orders;
}

void World::end(Order& order) {
    order.status = Order::kEnded;
}

double World::remainingMetres(const Order& order) const {
    // Only taken orders report a distance; every other status gives 0.
    if (order.status != Order::kTaken) return 0;
    const OrderPlan plan = planOf(order);
    const double t = now();
    double done = 0;  // share of the way behind the taxi
    if (order.reservation) {
        // A reservation sets off approachSeconds before departure, so 600 s of approach with 300 s
        // left to go gives half the way.
        const double setOff = order.departAt - plan.approachSeconds;
        done = plan.approachSeconds > 0 ? (t - setOff) / plan.approachSeconds : (t >= order.departAt ? 1 : 0);
    } else if (plan.arriveAfterPolls <= 0 && plan.arriveAfterSeconds <= 0) {
        // Default plan: the full distance at the taking poll, 0 one poll later.
        done = order.polls - order.takenAtPoll;
    } else {
        if (plan.arriveAfterPolls > 0) done = double(order.polls - order.takenAtPoll) / plan.arriveAfterPolls;
        if (plan.arriveAfterSeconds > 0) done = std::max(done, (t - order.takenAt) / plan.arriveAfterSeconds);
    }
    // done is clamped to 0..1. For example, approachMetres 2000, arriveAfterPolls 4 and one poll
    // since taking give 0.25 and 1500 m left.
    return plan.approachMetres * (1 - std::clamp(done, 0.0, 1.0));
}

std::pair<double, double> World::taxiPosition(const Order& order) const {
    // StreetRoute is built anew on each call from the pickup point and the plan's approach length,
    // and is given the remaining metres.
    const StreetRoute route({order.lat, order.lng}, planOf(order).approachMetres);
    return route.at(remainingMetres(order));
}

nlohmann::json World::shareOf(const Order& order) const {
    // A null result makes statusOf leave the share key out.
    if (!planOf(order).share) return nullptr;
    return {{"show_sharebutton", 1},
            {"weixin_share_title", "我刚用途卡打到了车"},
            {"weixin_share_content", "说一声就有出租车来接，司机" + std::string(order.driverId.empty() ? "" : "师傅") + "很快就到"},
            {"weibo_share_content", "刚用@途卡打车 叫到了出租车，又快又省心 " + selfBase + "/web/activity/1001"},
            {"share_pic", selfBase + "/web/share.png"},
            {"weixin_share_url", selfBase + "/web/activity/1001"},
            {"weixin_share_pic", selfBase + "/web/share.png"},
            {"activityid", "1001"},
            {"weixin_template", 0},
            {"weixin_share_pic_2", selfBase + "/web/activity/1001/banner.png"}};
}

nlohmann::json World::statusOf(const Order& order) const {
    nlohmann::json reply = {{"status", order.status}, {"timeout", order.timedOut ? 1 : 0}};
    reply["driver_num"] = order.reached;
    auto d = std::find_if(drivers.begin(), drivers.end(), [&order](const Driver& x) { return x.did == order.driverId; });
    // Without a known assigned driver, the reply holds only status, timeout and driver_num.
    if (d == drivers.end()) return reply;

    const bool onTheWay = order.status == Order::kTaken || order.status == Order::kArrived;
    const auto [lat, lng] = taxiPosition(order);
    // The driver's coordinates go out only while the order is taken or arrived.
    reply["driver"] = driverJson(*d, onTheWay ? std::optional(std::pair(lat, lng)) : std::nullopt);
    reply["coupon"] = couponOf(order);
    if (const nlohmann::json share = shareOf(order); !share.is_null()) reply["share"] = share;
    if (order.rated) {
        reply["is_cmt"] = 1;
        reply["cmt_content"] = order.comment;
        reply["score"] = order.score;
    }
    if (onTheWay) {
        // distance is in kilometres with one decimal, and time is in whole minutes at 500 m a
        // minute: 1480 m gives 1.5 and 3.
        const double metres = remainingMetres(order);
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

void World::seedHistory(const std::string& phone) {
    // Turns scenario.history into past orders for a phone. An empty phone or a missing or empty
    // history adds nothing.
    if (phone.empty() || !scenario.history.is_array() || scenario.history.empty()) return;
    // Bounded like the rest of the world: past the limit new passengers start without a past.
    if (seededPhones_.size() >= kOrderLimit || !seededPhones_.insert(phone).second) return;
    const double t = now();
    const int realTimeOrders = realTimeOrders_;  // past orders use up no plan of the scenario
    // The list is newest first; the history lists the last added first.
    for (auto it = scenario.history.rbegin(); it != scenario.history.rend(); ++it) {
        const nlohmann::json& past = *it;
        // slot is the entry's index in history, e.g. 0 for the first entry. It sets how many hours
        // further back the order lies and picks the driver modulo the driver count, so slot 9 with
        // eight drivers gets the second.
        const std::size_t slot = static_cast<std::size_t>(scenario.history.rend() - it) - 1;
        Order order;
        order.phone = phone;
        order.from = past.value("from", std::string("北京站"));
        order.to = past.value("to", std::string());
        order.tip = past.value("tip", 0);
        // days_ago 2 at slot 1 puts the order 49 hours before now.
        const double when = t - 86400.0 * past.value("days_ago", 0) - 3600.0 * static_cast<double>(slot);
        order.time = timeText(when);
        const auto [lat, lng] = serviceCentre();
        order.lat = lat;
        order.lng = lng;
        OrderPlan plan;
        plan.share = past.value("share", true);
        // Switches off poll-based taking and time-based expiry, so advance leaves these orders
        // where they are placed.
        plan.takeAtPoll = 0;
        plan.expireAfterSeconds = 0;
        if (past.value("kind", std::string("done")) == "waiting") {
            order.reservation = true;
            // Taken ones ("1") have their driver already.
            if (past.value("wait_status", 5) != 5) {
                order.status = Order::kTaken;
                order.driverId = drivers[slot % drivers.size()].did;
            }
        } else {
            order.reservation = past.value("reservation", false);
            order.driverId = drivers[slot % drivers.size()].did;
            order.status = past.value("closed", false) ? Order::kEnded : Order::kAboard;
            order.rated = past.value("rated", false);
            order.score = past.value("score", 0);
            order.comment = past.value("comment", std::string());
            order.cmtStyle = past.value("cmt_style", 0);
            // Only rides that ended aboard count as paid.
            order.paid = order.status == Order::kAboard;
        }
        Order& added = addOrder(std::move(order));
        // Set after addOrder, replacing any scenario plan it attached and the departure time it
        // parsed from the whole-second text.
        added.plan = plan;
        added.departAt = when;
    }
    // Restored so the history's addOrder calls use up none of scenario.orders.
    realTimeOrders_ = realTimeOrders;
}

nlohmann::json World::taxisAround(double lat, double lng) const {
    nlohmann::json list = nlohmann::json::array();
    // Coordinates that are not both above 0.1, including NaN, give an empty list.
    if (!(lat > 0.1 && lng > 0.1)) return list;
    size_t slot = 0;
    for (const auto& d : drivers) {
        // Free drivers fill the six offset slots in list order, so at most six taxis appear and
        // busy drivers leave no gap.
        if (slot == std::size(kTaxiOffsets)) break;
        if (isBusy(d.did)) continue;
        list.push_back(driverJson(d, cruisingTaxi({lat, lng}, kTaxiOffsets[slot][0], kTaxiOffsets[slot][1],
                                                  static_cast<int>(slot), now())));
        ++slot;
    }
    return list;
}

nlohmann::json World::driverJson(const Driver& d, std::optional<std::pair<double, double>> at) const {
    nlohmann::json json = {{"did", d.did},     {"name", d.name},         {"company", d.company},
                           {"card", d.card},   {"phone", d.phone},       {"level", d.level},
                           {"cnt_order", d.orders}, {"cnt_good_cmt", d.goodComments}};
    // lat and lng are added only when a position is given.
    if (at) {
        json["lat"] = at->first;
        json["lng"] = at->second;
    }
    return json;
}

// coupon_id repeats the order id, e.g. "CP880005".
nlohmann::json World::couponOf(const Order& order) const {
    // Amounts in fen: 3 yuan off a fare below 20 yuan, 5 yuan from 20 yuan on.
    return {{"is_pay", order.paid ? 1 : 0},
            {"is_timeout", 0},
            {"coupon_id", "CP" + order.oid},
            {"paying", "输入车费，微信支付立减3~5元"},
            {"pay", "立减后实付#元"},
            {"formula", {{{"min", 0}, {"max", 2000}, {"coupon", 300}}, {{"min", 2000}, {"max", -1}, {"coupon", 500}}}},
            {"timeout", "支付已超时，请直接付现金给司机"},
            {"pay_order_title", order.paid ? paidTitle(order.totalFee, order.discountFee) : "车费已支付"},
            {"pay_order_subtitle", order.paid ? paidSubtitle(order.totalFee, order.discountFee) : "感谢使用微信支付"}};
}

std::string yuanText(int fen) {
    char text[32];
    // Formats fen as yuan with two decimals: 1234 gives "12.34" and 5 gives "0.05".
    std::snprintf(text, sizeof text, "%d.%02d", fen / 100, std::abs(fen % 100));
    return text;
}

// The client pays the total fee; the coupon's discount fee comes on top of it to the fare.
std::string paidTitle(int totalFee, int) { return "已支付 " + yuanText(totalFee) + " 元"; }

std::string paidSubtitle(int totalFee, int discountFee) {
    // The fare is shown as total plus discount: 1700 and 300 give a fare of 20.00 and a discount
    // of 3.00.
    return "车费 " + yuanText(totalFee + discountFee) + " 元，微信支付立减 " + yuanText(discountFee) + " 元";
}

std::pair<double, double> World::serviceCentre() const {
    // Picks the first city whose coordinates, given as numbers or numeric strings, are both above
    // 0.1. With none, the fixed fallback point is used.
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
    // Finds the nearest city within 100 km. Ties go to the later city because of <=, and a city
    // lacking coordinates is measured from 0,0. The returned pointer points into config, so it
    // should not be kept across changes to the city list.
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
    // Haversine great-circle distance on a sphere of 6378700 m, about 111.3 km per degree of
    // latitude. The min keeps rounding from passing more than 1 to asin.
    const double r = 6378700;
    const double p1 = lat1 * std::numbers::pi / 180, p2 = lat2 * std::numbers::pi / 180;
    const double dp = p2 - p1, dl = (lng2 - lng1) * std::numbers::pi / 180;
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * r * std::asin(std::min(1.0, std::sqrt(a)));
}

std::string World::nowText() {
    // Uses the system clock rather than now(), so frozen or injected clocks do not affect it.
    return timeText(static_cast<double>(std::time(nullptr)));
}

std::string World::timeText(double seconds) {
    // Converts to local time, truncated to the whole second below, in the same YYYY-MM-DD HH:MM:SS
    // form that parseTime reads.
    const std::time_t when = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<double> World::parseTime(const std::string& text) {
    std::tm local{};
    int used = 0;
    // Exactly six fields must match, and %n must show the whole text was consumed, so trailing
    // characters are refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &local.tm_year, &local.tm_mon, &local.tm_mday,
                    &local.tm_hour, &local.tm_min, &local.tm_sec, &used) != 6 ||
        used != static_cast<int>(text.size()))
        return std::nullopt;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // tm_isdst -1 lets mktime decide daylight saving for the local time. A time mktime cannot
    // represent yields nullopt.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<double>(t);
}

}  // namespace tuka::dev

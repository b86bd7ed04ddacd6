#include <algorithm>
#include <chrono>
#include <cstdio>
#include <tuple>

#include "Operations.h"
#include "Passenger.h"

namespace tuka::dev {

namespace {

// Why an order closed without a ride, as the history gives it when the passenger gave no reason.
constexpr const char* kCancelledUntaken = "您在司机接单前取消了订单";
constexpr const char* kExpiredUntaken = "暂无司机接单，订单已关闭";
constexpr const char* kCancelledTaken = "您已取消订单";
constexpr const char* kClosedByServer = "订单已关闭";

// The passenger's own position when it is one, else the service city's centre, so that a
// taxi's position is always usable.
std::pair<double, double> pickUpPoint(const Call& call, const char* latKey, const char* lngKey) {
    const auto lat = doubleParam(call, latKey), lng = doubleParam(call, lngKey);
    if (validPair(lat, lng)) return {*lat, *lng};
    return call.world.serviceCentre();
}

// The order that a new one replaces: ended with the given type, when it is still running.
void endReplacedOrder(Call& call, const std::string& phone) {
    Order* old = ownOrder(call, phone, "cancel_oid");
    if (!old || !old->active()) return;
    call.world.end(*old);
    old->cancelType = intParam(call, "cancel_type", 0).value_or(0);
}

bool readDate(const std::string& text, int& y, int& m, int& d) {
    int used = 0;
    return std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) == 3 && used == 10;
}

// "H:mm" or "H:mm:ss", hours 0-23.
bool readClock(const std::string& text, int& h, int& min, int& s) {
    int used = 0;
    s = 0;
    const bool withSeconds =
        std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &min, &s, &used) == 3 && used == int(text.size());
    if (!withSeconds) {
        used = 0;
        s = 0;
        if (std::sscanf(text.c_str(), "%2d:%2d%n", &h, &min, &used) != 2 || used != int(text.size())) return false;
    }
    return h >= 0 && h < 24 && min >= 0 && min < 60 && s >= 0 && s < 60;
}

// A departure as "yyyy-MM-dd HH:mm:ss". The client sends the form's words ("今天 8:30:00",
// "明天 ...", "后天 ..."), which count from the day of "apptime"; a full date is taken as it is.
std::optional<std::string> departure(const std::string& time, const std::string& apptime) {
    const size_t space = time.find(' ');
    if (space == std::string::npos) return std::nullopt;
    const std::string day = time.substr(0, space);
    int h = 0, min = 0, s = 0, y = 0, m = 0, d = 0;
    if (!readClock(time.substr(space + 1), h, min, s)) return std::nullopt;

    int ahead = -1;
    if (day == "今天") ahead = 0;
    if (day == "明天") ahead = 1;
    if (day == "后天") ahead = 2;
    if (ahead < 0) {
        if (!readDate(day, y, m, d)) return std::nullopt;
    } else if (!readDate(apptime.substr(0, 10), y, m, d)) {
        if (!readDate(World::nowText().substr(0, 10), y, m, d)) return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day date{year{y}, month{unsigned(m)}, std::chrono::day{unsigned(d)}};
    if (!date.ok()) return std::nullopt;
    const year_month_day when{sys_days{date} + days{ahead > 0 ? ahead : 0}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(when.year()), unsigned(when.month()),
                  unsigned(when.day()), h, min, s);
    return text;
}

// A place as the history lists it: the name, or the address when there is no name.
std::string placeName(const Call& call, const char* nameKey, const char* addressKey) {
    const std::string name = call.param(nameKey);
    return name.empty() ? call.param(addressKey) : name;
}

nlohmann::json doneOrder(const World& world, const Order& order) {
    nlohmann::json json = {{"oid", order.oid},
                           {"from", order.from},
                           {"to", order.to},
                           {"tip", order.tip},
                           {"type", order.reservation ? 1 : 0},
                           {"time", order.time},
                           {"status", order.status},
                           {"close", order.status == Order::kEnded ? 1 : 0},
                           {"is_cmt", order.rated ? 1 : 0},
                           {"cmt_style", order.cmtStyle}};
    if (order.cmtStyle == 1) json["cmt_content"] = order.comment;
    if (order.rated) {
        json["score1"] = std::to_string(order.score);
        json["cmt_content"] = order.comment;
        json["cmt_level"] = std::to_string(order.score) + ":" + std::to_string(order.score) + ":" +
                            std::to_string(order.score);
    }
    if (order.finishReason) {
        json["pcomplainttype"] = *order.finishReason;
        json["pcomplaint"] = order.finishText;
    } else if (order.complaintType) {
        json["pcomplainttype"] = *order.complaintType;
        json["pcomplaint"] = order.complaintText;
    } else if (order.status == Order::kEnded && !order.rated) {
        // Closed without a ride or a word from the passenger: the server says why itself, as the
        // closed-order view shows no line that is only its icon.
        json["pcomplaint"] = order.driverId.empty() ? (order.cancelType ? kCancelledUntaken : kExpiredUntaken)
                                                    : (order.cancelType ? kCancelledTaken : kClosedByServer);
    }
    for (const auto& d : world.drivers) {
        if (d.did != order.driverId) continue;
        json["driver"] = world.driverJson(d, std::nullopt);
        json["coupon"] = world.couponOf(order);
        if (const nlohmann::json share = world.shareOf(order); !share.is_null()) json["share"] = share;
    }
    return json;
}

// A reservation still to be served: 5 while nobody has taken it, 1 once a driver has.
nlohmann::json waitingOrder(const World& world, const Order& order) {
    nlohmann::json json = {{"oid", order.oid},
                           {"from", order.from},
                           {"to", order.to},
                           {"tip", order.tip},
                           {"time", order.time},
                           {"type", "22"},
                           {"status", order.status == Order::kWaiting ? "5" : "1"},
                           {"area", std::to_string(order.area)},
                           {"flat", order.lat},
                           {"flng", order.lng},
                           {"tlat", order.toLat},
                           {"tlng", order.toLng}};
    for (const auto& d : world.drivers) {
        if (d.did != order.driverId) continue;
        json["driver"] = world.driverJson(d, std::nullopt);
        json["coupon"] = world.couponOf(order);
    }
    if (const nlohmann::json share = world.shareOf(order); !share.is_null()) json["share"] = share;
    return json;
}

constexpr int kHistoryPage = 10;

// A ride the passenger gave up after a driver had come out for it: a cancel, or an early end
// whose reason is the passenger's own. The reasons that put it on the driver or on both
// ("与司机达成一致，取消订单", "投诉司机没来接我", "司机要求加价") are no passenger's no-show.
bool passengerMissed(const Order& order) {
    if (order.status != Order::kEnded || order.driverId.empty()) return false;
    if (order.finishReason) return *order.finishReason != 30 && *order.finishReason != 31 && *order.finishReason != 33;
    return order.cancelType.has_value();
}


// An order nobody took waits again with the tip given (a resend, or a reservation kept).
nlohmann::json waitAgain(Call& call) {
    const OwnOrder own = passengerAndOwnOrder(call);
    if (own.refusal) return *own.refusal;
    Order* order = own.order;
    const auto tip = intParam(call, "tip", order->tip);
    if (!tip || *tip < 0) return envelope(err::kBadRequest, "参数错误");
    call.world.advance(*order);
    if (order->status == Order::kTaken || order->status == Order::kArrived) {
        nlohmann::json reply = envelope(err::kOrderTaken, "已有司机接单");
        reply.update(call.world.statusOf(*order));
        return reply;
    }
    if (order->status != Order::kWaiting) return envelope(err::kOrderClosed, "订单已结束");
    call.world.waitAgain(*order, *tip);
    return envelope();
}

}  // namespace

void addOrderOperations(OperationTable& table) {
    // A real-time order: voice (input 0, with the recording) or text (input 1).
    table["p_neworder"] = {Base::Api, Verb::Post, [](Call& call) {
        const std::string phone = passengerOf(call);
        if (phone.empty()) return invalidToken();
        const auto input = intParam(call, "input");
        const auto tip = intParam(call, "tip", 0);
        if (!input || (*input != 0 && *input != 1) || !tip || *tip < 0) return envelope(err::kBadRequest, "参数错误");
        Order order;
        order.phone = phone;
        order.input = *input;
        order.hasVoice = call.request.hasFile("__x_voice");
        if (order.input == 0 && !order.hasVoice) return envelope(err::kBadRequest, "没有收到语音");
        std::tie(order.lat, order.lng) = pickUpPoint(call, "lat", "lng");
        if (const auto lat = doubleParam(call, "tlat"), lng = doubleParam(call, "tlng"); validPair(lat, lng)) {
            order.toLat = *lat;
            order.toLng = *lng;
        }
        order.from = call.param("from");
        order.to = call.param("to");
        order.tip = *tip;
        endReplacedOrder(call, phone);
        const Order& added = call.world.addOrder(std::move(order));
        nlohmann::json reply = envelope();
        reply["oid"] = added.oid;
        return reply;
    }};

    // A reservation: the taxi comes to its start at the departure.
    table["p_preorder"] = {Base::Api, Verb::Post, [](Call& call) {
        const std::string phone = passengerOf(call);
        if (phone.empty()) return invalidToken();
        const auto input = intParam(call, "input");
        const auto tip = intParam(call, "tip", 0);
        const auto area = intParam(call, "area", 0);
        if (!input || !tip || *tip < 0 || !area) return envelope(err::kBadRequest, "参数错误");
        const auto when = departure(call.param("time"), call.param("apptime"));
        if (!when) return envelope(err::kBadTime, "预约时间有误");
        Order order;
        order.phone = phone;
        order.reservation = true;
        order.input = *input;
        order.hasVoice = call.request.hasFile("__x_voice");
        order.area = *area;
        order.tip = *tip;
        order.time = *when;
        order.from = placeName(call, "from_name", "from_address");
        order.to = placeName(call, "to_name", "to_address");
        const auto flat = doubleParam(call, "flat"), flng = doubleParam(call, "flng");
        std::tie(order.lat, order.lng) = validPair(flat, flng) ? std::pair(*flat, *flng) : pickUpPoint(call, "lat", "lng");
        if (const auto lat = doubleParam(call, "tlat"), lng = doubleParam(call, "tlng"); validPair(lat, lng)) {
            order.toLat = *lat;
            order.toLng = *lng;
        }
        endReplacedOrder(call, phone);
        const Order& added = call.world.addOrder(std::move(order));
        nlohmann::json reply = envelope();
        reply["oid"] = added.oid;
        return reply;
    }};

    // Sends an order nobody took once more, with a new tip.
    table["p_recall"] = {Base::Api, Verb::Post, waitAgain};

    // Each poll moves the order on (World::poll). No token: the order id is enough.
    table["p_getorderstatus"] = {Base::Api, Verb::Get, [](Call& call) {
        Order* order = call.world.findOrder(call.param("oid"));
        if (!order) return noSuchOrder();
        call.world.poll(*order);
        nlohmann::json reply = call.world.statusOf(*order);
        reply.update(envelope());
        return reply;
    }};

    // A driver who took the order first keeps it: the refusal carries him (1002 on his way,
    // 1003 once he is there), as the waiting pages expect.
    table["p_cancelorder"] = {Base::Api, Verb::Post, [](Call& call) {
        const OwnOrder own = passengerAndOwnOrder(call);
        if (own.refusal) return *own.refusal;
        Order* order = own.order;
        call.world.advance(*order);
        if (order->status == Order::kAboard) return envelope(err::kOrderClosed, "您已上车，订单无法取消");
        if (order->status == Order::kEnded) return envelope(err::kOrderClosed, "订单已结束");
        if ((order->status == Order::kTaken || order->status == Order::kArrived) &&
            call.world.planOf(*order).refuseCancelAfterTaking) {
            nlohmann::json reply = order->status == Order::kTaken ? envelope(err::kOrderTaken, "司机已接单，正在赶来")
                                                                 : envelope(err::kOrderClosed, "司机已到达上车地点");
            reply.update(call.world.statusOf(*order));
            return reply;
        }
        call.world.end(*order);
        order->cancelType = intParam(call, "type", 0).value_or(0);
        nlohmann::json reply = call.world.statusOf(*order);
        reply.update(envelope());
        return reply;
    }};

    // Keeps a reservation nobody took waiting, with a new tip.
    table["p_wait"] = {Base::Api, Verb::Post, waitAgain};

    // A raise that comes after the taking is refused with the driver who took the order.
    table["p_changetip"] = {Base::Api, Verb::Get, [](Call& call) {
        const OwnOrder own = passengerAndOwnOrder(call);
        if (own.refusal) return *own.refusal;
        Order* order = own.order;
        const auto tip = intParam(call, "tip");
        if (!tip || *tip < 0) return envelope(err::kBadRequest, "参数错误");
        call.world.advance(*order);
        nlohmann::json reply;
        if (order->status == Order::kWaiting) {
            order->tip = *tip;
            reply = envelope();
        } else if (order->status == Order::kTaken || order->status == Order::kArrived) {
            reply = envelope(err::kOrderTaken, "师傅接的是你本次加价前的订单~");
        } else {
            return envelope(err::kOrderClosed, "订单已结束");
        }
        reply.update(call.world.statusOf(*order));
        return reply;
    }};

    table["p_todoorder"] = {Base::Api, Verb::Get, [](Call& call) {
        const std::string phone = passengerOf(call);
        if (phone.empty()) return invalidToken();
        call.world.expireOrders();
        int count = 0;
        for (const auto& [oid, order] : call.world.orders)
            if (order.phone == phone && order.active()) ++count;
        nlohmann::json reply = envelope();
        reply["todo"] = count > 0 ? 1 : 0;
        reply["cnt_todo"] = count;
        return reply;
    }};

    // Page n (from 0) of the finished orders, newest first; the reservations still to be
    // served come with the first page only.
    table["p_history"] = {Base::Api, Verb::Get, [](Call& call) {
        const std::string phone = passengerOf(call);
        if (phone.empty()) return invalidToken();
        const auto page = intParam(call, "pagenum", 0);
        if (!page || *page < 0) return envelope(err::kBadRequest, "参数错误");
        call.world.expireOrders();
        std::vector<const Order*> mine;
        for (const auto& [oid, order] : call.world.orders)
            if (order.phone == phone) mine.push_back(&order);
        std::sort(mine.begin(), mine.end(), [](const Order* a, const Order* b) { return a->seq > b->seq; });

        nlohmann::json waiting = nlohmann::json::array();
        nlohmann::json done = nlohmann::json::array();
        int finished = 0, missed = 0;
        for (const Order* order : mine) {
            if (order->active()) {
                if (*page == 0 && order->reservation) waiting.push_back(waitingOrder(call.world, *order));
                continue;
            }
            if (passengerMissed(*order)) ++missed;
            if (finished / kHistoryPage == *page) done.push_back(doneOrder(call.world, *order));
            ++finished;
        }
        nlohmann::json reply = envelope();
        reply["order_waiting"] = waiting;
        reply["order_done"] = done;
        reply["cnt_order"] = static_cast<int>(mine.size());
        reply["cnt_badorder"] = missed;
        return reply;
    }};
}

}  // namespace tuka::dev

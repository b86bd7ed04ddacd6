/*
 * Registers the passenger-side trip endpoints in an OperationTable: boarding, ending, rating and
 * complaining about an order, plus listing taxis and showing a driver's page. Every order handler
 * first calls passengerAndOwnOrder and returns its refusal unchanged when one is set, so later
 * steps only touch the caller's own order. Changes go to the shared World (board, end) or directly
 * onto the Order and Driver records. Each handler answers with envelope(), either bare or with an
 * error code and message. Ratings written by p_comment feed the comment list that p_getdriverinfo
 * pages through.
 */
#include <algorithm>
#include <cstdio>

#include "Operations.h"
#include "Passenger.h"

namespace tuka::dev {

namespace {

// Comments per page in p_getdriverinfo, so page n starts at index n * 10.
constexpr int kCommentsPage = 10;

// "13800138000" as other passengers may see it: "138****8000".
std::string maskedPhone(const std::string& phone) {
    // Anything shorter than seven characters becomes the bare mask, so the second substr never
    // starts before the beginning of the string.
    if (phone.size() < 7) return "****";
    return phone.substr(0, 3) + "****" + phone.substr(phone.size() - 4);
}

}  // namespace

void addTripOperations(OperationTable& table) {
    // Boarding is possible once a driver has the order.
    table["p_setoncar"] = {Base::Api, Verb::Post, [](Call& call) {
        const OwnOrder own = passengerAndOwnOrder(call);
        if (own.refusal) return *own.refusal;
        Order* order = own.order;
        // Refused while still waiting for a driver or once ended. An order already aboard passes,
        // and board() leaves it unchanged, so the driver's ride count is not raised twice.
        if (order->status == Order::kWaiting) return envelope(err::kOrderState, "还没有司机接单");
        if (order->status == Order::kEnded) return envelope(err::kOrderClosed, "订单已结束");
        call.world.board(*order);
        return envelope();
    }};

    // Ends an order before boarding, with the passenger's reason.
    table["p_terminateorder"] = {Base::Api, Verb::Post, [](Call& call) {
        const OwnOrder own = passengerAndOwnOrder(call);
        if (own.refusal) return *own.refusal;
        Order* order = own.order;
        const auto reason = intParam(call, "pcomplainttype", 0);
        // When intParam yields no value, the request is refused before the order's state is looked
        // at.
        if (!reason) return envelope(err::kBadRequest, "参数错误");
        if (!order->active()) return envelope(err::kOrderClosed, "订单已结束");
        // The order is ended first, then the reason code and free text are stored; both happen
        // only while active() reports the order open.
        call.world.end(*order);
        order->finishReason = *reason;
        order->finishText = call.param("pcomplaint");
        return envelope();
    }};

    // One rating per ride, 0 to 5 stars; it goes to the driver's page.
    table["p_comment"] = {Base::Api, Verb::Post, [](Call& call) {
        const OwnOrder own = passengerAndOwnOrder(call);
        if (own.refusal) return *own.refusal;
        const std::string& phone = own.phone;
        Order* order = own.order;
        const auto score = intParam(call, "score1");
        // The score must be present and within 0..5, so a 6 or a -1 is refused as a bad request.
        if (!score || *score < 0 || *score > 5) return envelope(err::kBadRequest, "参数错误");
        if (order->status != Order::kAboard) return envelope(err::kOrderState, "上车后才能评价");
        // The rated flag makes rating one-shot: a second call gets kAlreadyRated and changes
        // neither the order nor the driver.
        if (order->rated) return envelope(err::kAlreadyRated, "您已评价过");
        order->rated = true;
        order->score = *score;
        order->comment = call.param("content");
        if (Driver* driver = call.world.findDriver(order->driverId)) {
            // Only 4 and 5 stars raise the driver's good-comment count.
            if (*score >= 4) ++driver->goodComments;
            const nlohmann::json comment = {{"passenger_phone", maskedPhone(phone)},
                                            {"comment_level", std::to_string(*score)},
                                            {"comment_time", std::to_string(static_cast<long long>(call.world.now()))},
                                            {"comment_txt", order->comment}};
            // Inserting at the front keeps the list newest first, like the seeded comments, so a
            // new rating shows first on page 0. With an unknown driver id the order still keeps
            // its rating.
            driver->comments.insert(driver->comments.begin(), comment);
        }
        return envelope();
    }};

    table["p_complaint"] = {Base::Api, Verb::Post, [](Call& call) {
        const OwnOrder own = passengerAndOwnOrder(call);
        if (own.refusal) return *own.refusal;
        Order* order = own.order;
        const auto type = intParam(call, "type", 0);
        if (!type) return envelope(err::kBadRequest, "参数错误");
        // A complaint needs an assigned driver. A repeat call overwrites the earlier type and
        // text.
        if (order->driverId.empty()) return envelope(err::kOrderState, "还没有司机接单");
        order->complaintType = *type;
        order->complaintText = call.param("content");
        return envelope();
    }};

    table["p_nearbydrivers"] = {Base::Api, Verb::Get, [](Call& call) {
        const auto lat = doubleParam(call, "lat"), lng = doubleParam(call, "lng");
        nlohmann::json reply = envelope();
        // Without a valid coordinate pair the list is empty rather than an error, and the reply is
        // still a success envelope.
        reply["drivers"] = validPair(lat, lng) ? call.world.taxisAround(*lat, *lng) : nlohmann::json::array();
        return reply;
    }};

    // Taxis along a route: half of them around its start, half around its end.
    table["p_getdrivers"] = {Base::Api, Verb::Get, [](Call& call) {
        const auto lat1 = doubleParam(call, "lat1"), lng1 = doubleParam(call, "lng1");
        const auto lat2 = doubleParam(call, "lat2"), lng2 = doubleParam(call, "lng2");
        const nlohmann::json none = nlohmann::json::array();
        const nlohmann::json atStart = validPair(lat1, lng1) ? call.world.taxisAround(*lat1, *lng1) : none;
        const nlohmann::json atEnd = validPair(lat2, lng2) ? call.world.taxisAround(*lat2, *lng2) : none;
        // Both lists hold the same free drivers slot by slot, so the halves are different taxis.
        nlohmann::json drivers = atStart.empty() ? atEnd : atEnd.empty() ? atStart : none;
        if (!atStart.empty() && !atEnd.empty()) {
            const size_t half = atStart.size() / 2;
            for (size_t i = 0; i < half; ++i) drivers.push_back(atStart[i]);
            for (size_t i = half; i < atEnd.size(); ++i) drivers.push_back(atEnd[i]);
        }
        nlohmann::json reply = envelope();
        reply["drivers"] = drivers;
        return reply;
    }};

    // The driver's page: his figures and a page (from 0) of the passengers' comments.
    table["p_getdriverinfo"] = {Base::Api, Verb::Get, [](Call& call) {
        const Driver* driver = call.world.findDriver(call.param("did"));
        if (!driver) return envelope(err::kNoSuchDriver, "司机不存在");
        const auto page = intParam(call, "page", 0);
        if (!page || *page < 0) return envelope(err::kBadRequest, "参数错误");
        nlohmann::json comments = nlohmann::json::array();
        // Page 2 starts at comment 20, so with 23 comments it returns three. A page past the end
        // returns an empty list.
        for (size_t i = size_t(*page) * kCommentsPage; i < driver->comments.size() && comments.size() < kCommentsPage; ++i)
            comments.push_back(driver->comments[i]);
        char level[16];
        // The level is shown with one decimal, e.g. 4.9 as "4.9". From 4.8 up the driver gets the
        // higher rank title.
        std::snprintf(level, sizeof level, "%.1f", driver->level);
        nlohmann::json reply = envelope();
        // head_url points at webPage's driver/<did>.png route under selfBase.
        reply.update({{"d_name", driver->name},
                      {"d_company", driver->company},
                      {"d_license", driver->card},
                      {"d_level_count", level},
                      {"d_rank", driver->level >= 4.8 ? "金牌司机" : "星级司机"},
                      {"d_striveorder_count", std::to_string(driver->orders)},
                      {"head_url", call.world.selfBase + "/web/driver/" + driver->did + ".png"},
                      {"d_comment_info", comments}});
        return reply;
    }};
}

}  // namespace tuka::dev

/*
 * Turns a scenario, given as a JSON file or a JSON value, into a Scenario of typed order plans, or
 * reports the first fault as a sentence that says where it lies. load reads and size-checks the
 * file, parses it and hands it to parse. parse walks the top-level keys, passing each plan object
 * to parsePlan and each pay object to parsePay. Every object is read by a Reader that writes into
 * the caller's error string, so the first failure anywhere stops all later reads and is the
 * message the caller gets. demo builds its scenario through parse as well.
 */
#include "Scenario.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tuka::dev {

namespace {

// 1 << 20 is 1,048,576 bytes; the other limits cap list lengths, delay entries and the seconds of
// a single delay.
constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr std::size_t kMaxOrders = 1000;
constexpr std::size_t kMaxHistory = 200;
constexpr std::size_t kMaxDelays = 64;
constexpr double kMaxDelaySeconds = 30;

// A bound as a person writes it: 0, 86400, 0.5.
std::string shortNumber(double v) {
    char text[32];
    // %.10g drops trailing zeros, so 86400 prints as "86400" rather than "86400.000000", and 0.5
    // as "0.5".
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// Reads the keys it knows; a key of the wrong kind or out of range is an error, an unknown one
// too (a misspelt key would otherwise be ignored without a word).
class Reader {
public:
    // Keeps references to the object and to the shared error, so both must outlive the Reader. A
    // non-object records its failure at once; take then returns nothing, and every later read
    // leaves its output untouched.
    Reader(const nlohmann::json& object, std::string where, std::string& error)
        : object_(object), where_(std::move(where)), error_(error) {
        if (!object_.is_object()) fail("is not an object");
    }

    void integer(const char* key, int& out, int lo, int hi) {
        const nlohmann::json* v = take(key);
        if (!v) return;
        // The range is compared as long long before narrowing to int, so 5000000000 fails the
        // check instead of wrapping. A float such as 2.0 is not an integer and fails too.
        if (!v->is_number_integer() || v->get<long long>() < lo || v->get<long long>() > hi)
            return fail(std::string(key) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        out = v->get<int>();
    }
    void number(const char* key, double& out, double lo, double hi) {
        const nlohmann::json* v = take(key);
        if (!v) return;
        // Accepts integer or floating JSON numbers alike, but never a non-finite value.
        if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < lo || v->get<double>() > hi)
            return fail(std::string(key) + " must be a number from " + shortNumber(lo) + " to " + shortNumber(hi));
        out = v->get<double>();
    }
    void boolean(const char* key, bool& out) {
        const nlohmann::json* v = take(key);
        if (!v) return;
        if (!v->is_boolean()) return fail(std::string(key) + " must be true or false");
        out = v->get<bool>();
    }
    void text(const char* key, std::string& out, std::initializer_list<const char*> allowed = {}) {
        const nlohmann::json* v = take(key);
        if (!v) return;
        // size() counts bytes, so a UTF-8 text of Chinese characters at 3 bytes each fits only 21
        // of them.
        if (!v->is_string() || v->get<std::string>().size() > 64) return fail(std::string(key) + " must be a short text");
        out = v->get<std::string>();
        if (allowed.size() == 0) return;
        for (const char* a : allowed)
            if (out == a) return;
        // out has already been assigned when a value outside the allowed list is found; the error
        // is what tells the caller to discard it.
        fail(std::string(key) + " has an unknown value \"" + out + "\"");
    }
    // Returns null when the key is absent, so the field keeps its default, and also once any error
    // exists. A key is marked seen even if its value then fails.
    const nlohmann::json* take(const char* key) {
        if (!ok() || !object_.contains(key)) return nullptr;
        seen_.push_back(key);
        return &object_[key];
    }
    // Call last: names the first key nobody asked for.
    bool finish() {
        if (!ok()) return false;
        // Each present key is compared with every key asked for, so a misspelt "fair" for "fare"
        // ends here as: order has an unknown key "fair".
        for (const auto& [key, value] : object_.items()) {
            bool known = false;
            for (const auto& s : seen_) known = known || s == key;
            if (!known) {
                fail("has an unknown key \"" + key + "\"");
                return false;
            }
        }
        return true;
    }
    bool ok() const { return error_.empty(); }
    void fail(const std::string& why) {
        // Only the first message survives, prefixed by where_, e.g. "orders[2].pay fail_stat must
        // be a whole number from -3 to -1".
        if (error_.empty()) error_ = where_ + " " + why;
    }

private:
    const nlohmann::json& object_;
    std::string where_;
    std::string& error_;
    std::vector<std::string> seen_;
};

// Keys that are absent keep PayPlan's defaults; where comes in as e.g. "order.pay".
std::optional<PayPlan> parsePay(const nlohmann::json& json, const std::string& where, std::string& error) {
    PayPlan pay;
    Reader r(json, where, error);
    r.integer("params_errno", pay.paramsErrno, 0, 99999);
    r.boolean("prompt", pay.prompt);
    r.boolean("share", pay.share);
    r.integer("pending", pay.pending, 0, 1000);
    r.text("outcome", pay.outcome, {"paid", "failed", "none"});
    r.integer("fail_stat", pay.failStat, -3, -1);
    if (!r.finish()) return std::nullopt;
    return pay;
}

std::optional<OrderPlan> parsePlan(const nlohmann::json& json, const std::string& where, std::string& error) {
    OrderPlan plan;
    Reader r(json, where, error);
    r.integer("take_at_poll", plan.takeAtPoll, 0, 100000);
    r.number("take_after_seconds", plan.takeAfterSeconds, 0, 86400);
    r.text("driver", plan.driver);
    r.number("approach_metres", plan.approachMetres, 0, 50000);
    r.integer("arrive_after_polls", plan.arriveAfterPolls, 0, 100000);
    r.number("arrive_after_seconds", plan.arriveAfterSeconds, 0, 86400);
    r.number("approach_seconds", plan.approachSeconds, 0, 86400);
    r.integer("timeout_at_poll", plan.timeoutAtPoll, 0, 100000);
    r.number("expire_after_seconds", plan.expireAfterSeconds, 0, 7 * 86400);
    r.integer("end_at_poll", plan.endAtPoll, 0, 100000);
    r.integer("end_status", plan.endStatus, 3, 4);
    r.boolean("refuse_cancel_after_taking", plan.refuseCancelAfterTaking);
    r.integer("fare", plan.fare, 1, 10000000);
    r.integer("share_item", plan.shareItem, -1, 2);
    r.boolean("share", plan.share);
    // Taken through r, so "pay" counts as seen at finish. The nested Reader writes into the same
    // error, so its failure surfaces here as nullopt.
    if (const nlohmann::json* pay = r.take("pay")) {
        auto parsed = parsePay(*pay, where + ".pay", error);
        if (!parsed) return std::nullopt;
        plan.pay = *parsed;
    }
    if (!r.finish()) return std::nullopt;
    return plan;
}

}  // namespace

std::optional<Scenario> Scenario::parse(const nlohmann::json& json, std::string& error) {
    // Cleared first because fail writes only into an empty string: a leftover message would hide
    // every new fault and make ok() false from the start.
    error.clear();
    Scenario scenario;
    Reader r(json, "the scenario", error);
    if (const nlohmann::json* order = r.take("order")) {
        if (!(scenario.order = parsePlan(*order, "order", error))) return std::nullopt;
    }
    if (const nlohmann::json* orders = r.take("orders")) {
        // Writing error directly cannot overwrite an earlier fault, because take returns non-null
        // only while error is still empty.
        if (!orders->is_array() || orders->size() > kMaxOrders) {
            error = "orders must be a list of at most " + std::to_string(kMaxOrders) + " plans";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < orders->size(); ++i) {
            // Each element is named by its index, so a fault reads e.g. "orders[3] fare must be
            // ...".
            auto plan = parsePlan((*orders)[i], "orders[" + std::to_string(i) + "]", error);
            if (!plan) return std::nullopt;
            scenario.orders.push_back(*plan);
        }
    }
    if (const nlohmann::json* reservation = r.take("reservation")) {
        if (!(scenario.reservation = parsePlan(*reservation, "reservation", error))) return std::nullopt;
    }
    if (const nlohmann::json* history = r.take("history")) {
        if (!history->is_array() || history->size() > kMaxHistory) {
            error = "history must be a list of at most " + std::to_string(kMaxHistory) + " orders";
            return std::nullopt;
        }
        // Each entry is checked field by field into throwaway locals. Only the raw JSON is kept,
        // at the assignment after the loop, so the defaults here shape nothing that is stored.
        for (std::size_t i = 0; i < history->size(); ++i) {
            const std::string where = "history[" + std::to_string(i) + "]";
            Reader h((*history)[i], where, error);
            std::string kind = "done", from, to;
            int daysAgo = 0, tip = 0, cmtStyle = 0, score = 0, waitStatus = 5;
            bool reservation = false, closed = false, rated = false, share = true;
            h.text("kind", kind, {"done", "waiting"});
            h.text("from", from);
            h.text("to", to);
            h.integer("days_ago", daysAgo, -30, 3650);
            h.integer("tip", tip, 0, 1000);
            h.boolean("reservation", reservation);
            h.boolean("closed", closed);
            h.boolean("rated", rated);
            h.integer("score", score, 0, 5);
            h.integer("cmt_style", cmtStyle, 0, 1);
            h.integer("wait_status", waitStatus, 0, 5);
            h.boolean("share", share);
            std::string comment;
            h.text("comment", comment);
            if (!h.finish()) return std::nullopt;
        }
        scenario.history = *history;
    }
    if (const nlohmann::json* config = r.take("config")) {
        if (!config->is_object()) {
            error = "config must be an object";
            return std::nullopt;
        }
        scenario.config = *config;
    }
    if (const nlohmann::json* delays = r.take("reply_delays")) {
        if (!delays->is_object() || delays->size() > kMaxDelays) {
            error = "reply_delays must be an object of at most " + std::to_string(kMaxDelays) + " methods";
            return std::nullopt;
        }
        // Each method name is read as its own key, so every value is range-checked to 0..30
        // seconds. No finish is needed on d, since the loop asks for every key it has.
        Reader d(*delays, "reply_delays", error);
        for (const auto& [method, value] : delays->items()) {
            if (method.empty() || method.size() > 64) {
                error = "reply_delays names a method that is empty or longer than 64 bytes";
                return std::nullopt;
            }
            double seconds = 0;
            d.number(method.c_str(), seconds, 0, kMaxDelaySeconds);
            // Stops at the first bad value; the map may already hold earlier entries, but the
            // whole scenario is dropped.
            if (!d.ok()) return std::nullopt;
            scenario.replyDelays[method] = seconds;
        }
    }
    // Runs last, so an unknown top-level key is reported only after every known one has passed.
    if (!r.finish()) return std::nullopt;
    return scenario;
}

std::optional<Scenario> Scenario::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // One byte more than the limit is read. A file of exactly 1,048,576 bytes passes, while one of
    // 1,048,577 or more fills the buffer and fails the check below.
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
        error = path + " is larger than 1 MB";
        return std::nullopt;
    }
    // With no callback and exceptions off, bad JSON yields a discarded value instead of throwing.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = path + " is not JSON";
        return std::nullopt;
    }
    return parse(json, error);
}

Scenario Scenario::demo() {
    const nlohmann::json json = {
        // A client polling fast (the command-line demo) gets there by its polls.
        {"order",
         {{"take_at_poll", 2}, {"take_after_seconds", 5}, {"approach_metres", 1200},
          {"arrive_after_polls", 20}, {"arrive_after_seconds", 60}}},
        {"reservation", {{"take_after_seconds", 8}, {"approach_metres", 3000}, {"approach_seconds", 1800}}},
        {"history",
         {{{"kind", "waiting"}, {"from", "北京站"}, {"to", "首都机场T3航站楼"}, {"days_ago", -1}, {"tip", 5}, {"wait_status", 5}},
          {{"kind", "waiting"}, {"from", "国贸"}, {"to", "北京南站"}, {"days_ago", -2}, {"wait_status", 1}},
          {{"kind", "done"}, {"from", "中关村"}, {"to", "三里屯"}, {"days_ago", 1}, {"rated", true}, {"score", 5}, {"comment", "师傅很准时"}},
          {{"kind", "done"}, {"from", "王府井"}, {"to", ""}, {"days_ago", 2}},
          {{"kind", "done"}, {"from", "北京西站"}, {"to", "国贸"}, {"days_ago", 3}, {"closed", true}, {"rated", true}, {"score", 1}, {"comment", "与司机达成一致，取消订单"}},
          {{"kind", "done"}, {"from", "天安门广场"}, {"to", "中关村"}, {"days_ago", 4}, {"closed", true}, {"tip", 10}},
          {{"kind", "done"}, {"from", "三里屯"}, {"to", "北京站"}, {"days_ago", 6}, {"cmt_style", 1}, {"comment", "司机绕路"}},
          {{"kind", "done"}, {"from", "北京南站"}, {"to", "王府井"}, {"days_ago", 9}, {"reservation", true}, {"rated", true}, {"score", 4}}}},
    };
    std::string error;
    // parse's result is dereferenced without a check, so the literal above must always pass parse.
    return *parse(json, error);
}

}  // namespace tuka::dev

#pragma once
// How the server plays orders: a plan per order (when a driver takes it, how his taxi comes,
// how it ends, how its payment goes) and the world around them (past orders of every new
// passenger, configuration changes). Read from a JSON file or set by test code.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tuka::dev {

struct PayPlan {
    int paramsErrno = 0;     // errno of the pay-parameters reply: 0, 1011, 1014, 1016-1018, ...
    bool prompt = false;     // "show_prompt" with its title and text
    bool share = true;       // a "share" object in the reply
    int pending = 0;         // result queries answering "no result yet" before the outcome
    std::string outcome = "paid";  // "paid" (once the passenger paid), "failed", "none"
    int failStat = -1;       // "trade_stat" of a failed payment: -1, -2 or -3
};

struct OrderPlan {
    // Taking: whichever comes first; 0 leaves that way out.
    int takeAtPoll = 2;
    double takeAfterSeconds = 0;
    std::string driver;  // the driver who takes it; empty: the first free one
    double approachMetres = 1000;
    // Arrival after the taking: whichever comes first. The taxi's way is shared out by the
    // larger of the two shares done.
    int arriveAfterPolls = 3;
    double arriveAfterSeconds = 0;
    // Reservations: the taxi sets off this long before the departure and arrives at it.
    double approachSeconds = 1800;
    int timeoutAtPoll = 0;          // an untaken order reports "timeout" 1 from this poll on
    double expireAfterSeconds = 900;  // an untaken order ends this long after it was last sent
    int endAtPoll = 0;              // the server ends the order at this poll; 0 never
    int endStatus = 4;              // 3 or 4
    bool refuseCancelAfterTaking = true;  // a cancel after the taking gets errno 1002 or 1003
    int fare = 2350;                // fen, when the passenger names no amount
    int shareItem = 0;              // "p_snsconfig": icon type 0, 1 or 2; -1 an error reply
    bool share = true;              // "share" objects in the order's replies
    PayPlan pay;
};

struct Scenario {
    std::optional<OrderPlan> order;   // every real-time order the list below leaves out
    std::vector<OrderPlan> orders;    // the first, second, ... real-time order of the run
    std::optional<OrderPlan> reservation;
    nlohmann::json history = nlohmann::json::array();  // past orders of each new passenger
    nlohmann::json config;            // merged over the configuration (null: nothing)
    // Seconds each named method's answer is held back (made from the world as it is when it
    // goes): a reply that lands while the client is already doing something else.
    std::map<std::string, double> replyDelays;

    // Reads a scenario; on a fault returns nothing and says why in error.
    static std::optional<Scenario> parse(const nlohmann::json& json, std::string& error);
    static std::optional<Scenario> load(const std::string& path, std::string& error);
    // What `make run` plays: taken within seconds, about a minute's approach, then arrival.
    static Scenario demo();
};

}  // namespace tuka::dev

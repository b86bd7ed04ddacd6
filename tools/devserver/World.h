#pragma once
// The server's state, kept in memory for the life of one DevServer.
//
// An order lives on the status polls of its passenger and on the world's clock, as its plan says
// (Scenario.h): it waits for a driver (status 0); at a poll or after some seconds a driver of the
// fleet takes it (1) some way off; the taxi comes closer along the streets, and arrives (2).
// Boarding makes it 3; a cancel or an early end before boarding makes it 4, and so does an order
// nobody took for too long. An order that has had its boarding can be paid and rated. Orders
// without a plan of their own follow the world's settings below as they stand at each poll.
#include <map>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Scenario.h"

namespace tuka::dev {

struct Driver {
    std::string did;
    std::string name;
    std::string company;
    std::string card;  // licence plate
    std::string phone;
    double level = 0;  // rating level
    int orders = 0;
    int goodComments = 0;
    std::vector<nlohmann::json> comments;  // newest first, as the driver page lists them
};

struct Order {
    // The order's state as the status reply gives it.
    enum Status { kWaiting = 0, kTaken = 1, kArrived = 2, kAboard = 3, kEnded = 4 };

    std::string oid;
    std::string phone;  // the passenger's
    int seq = 0;        // creation order
    bool reservation = false;
    int input = 1;  // 0 voice, 1 text
    bool hasVoice = false;
    std::string from, to;
    int tip = 0;
    int area = 0;
    double lat = 0, lng = 0;      // where the taxi comes to
    double toLat = 0, toLng = 0;  // the destination, when known
    std::string time;             // "yyyy-MM-dd HH:mm:ss": when ordered, or the departure
    double departAt = 0;          // a reservation's departure, seconds since 1970
    double sentAt = 0;            // when sent or sent again, seconds since 1970
    double takenAt = 0;
    std::optional<OrderPlan> plan;  // none: the world's settings
    int status = kWaiting;
    int reached = 0;  // taxis the order was pushed to
    int polls = 0;    // status polls since the order was sent or sent again
    int takenAtPoll = 0;
    bool timedOut = false;
    bool expired = false;  // ended by the server: nobody took it
    std::string driverId;
    // Ended without a ride: the cancel's type, or the reason of an early end.
    std::optional<int> cancelType;
    std::optional<int> finishReason;
    std::string finishText;
    std::optional<int> complaintType;
    std::string complaintText;
    // Payment and rating.
    bool payRequested = false;
    int totalFee = 0;
    int discountFee = 0;
    std::string couponId;
    bool paid = false;
    int payQueries = 0;      // result queries since the last pay parameters
    std::string prepayId;
    std::string payAnswer;   // what the desktop pay dialog said: "paid", "cancelled" or empty
    int cmtStyle = 0;        // 1: the rating was a complaint
    bool rated = false;
    int score = 0;
    std::string comment;

    bool active() const { return status <= kArrived; }
};

struct World {
    World();

    // Every "SMS" carries this code (the demo prints it); a login must quote it.
    std::string smsCode = "1234";
    std::map<std::string, std::string> sentCodes;  // phone -> code sent and not yet used
    // A login by SMS: "p_getnewcode" hands out the text to send and this code; the code becomes
    // the sender's once that text arrives from the passenger's phone.
    static constexpr const char* kSmsUpNumber = "1069055500";
    static constexpr const char* kSmsUpText = "途卡登录验证码";
    std::string smsUpCode = "5678";
    std::map<std::string, std::string> smsUpWaiting;  // text to send -> code
    std::map<std::string, std::string> tokens;     // passenger token -> phone

    // The body of the configuration reply, without the envelope.
    nlohmann::json config;

    // Common addresses by the owner's phone: name (the tag) -> the address as "p_getaddrlist"
    // lists it.
    std::map<std::string, std::map<std::string, nlohmann::json>> commonAddresses;

    // ---- How orders without a plan of the scenario go (tests may change these any time) ----
    int takeAtPoll = 2;          // status poll at which a driver takes a waiting order; 0: never
    int arriveAfterPolls = 3;    // polls after the taking until the taxi is at the passenger
    int timeoutAtPoll = 0;       // poll from which an order nobody took reports "timeout" 1; 0: never
    double approachMetres = 1000;  // how far away the driver is when he takes the order
    int realDistanceEnabled = 1;   // lets the client ask the travel-time service

    // Cancels after the taking get errno 1002 (taken) or 1003 (arrived) with the driver.
    bool refuseCancelAfterTaking = true;

    // The scenario in force; its configuration is merged in by setScenario.
    Scenario scenario;
    void setScenario(Scenario s);
    // The clock of the world: the real one, or a fixed time that tests set and move, or where
    // set another clock (a test program's virtual one).
    std::optional<double> frozenNow;
    std::function<double()> clock;
    // The clock the worlds made from now on start with (empty: the real one).
    static void setDefaultClock(std::function<double()> clock);
    double now() const;
    // "http://127.0.0.1:<port>", for the links replies carry to pages and pictures served here.
    std::string selfBase;
    void setSelfBase(const std::string& base);  // also the links of the configuration

    std::vector<Driver> drivers;         // the fleet
    std::map<std::string, Order> orders;  // by order id

    // A fresh passenger token for the phone.
    std::string issueToken(const std::string& phone);
    // The phone a token was issued to; empty when the token is unknown.
    std::string phoneOf(const std::string& token) const;
    // An SMS arrives at the server's number: a waiting login text makes its code the sender's.
    // False for any other message (nothing changes).
    bool receiveSms(const std::string& from, const std::string& to, const std::string& body);

    // ---- Orders ----
    // Gives it a fresh id, its plan and its sending time; keeps at most kOrderLimit orders
    // (finished ones go first).
    static constexpr std::size_t kOrderLimit = 5000;
    Order& addOrder(Order order);
    OrderPlan planOf(const Order& order) const;
    Order* findOrder(const std::string& oid);
    Driver* findDriver(const std::string& did);
    // One status poll: the order moves on as its plan says.
    void poll(Order& order);
    // Moves an order on by the clock alone (no poll).
    void advance(Order& order);
    // Ends every order nobody took for too long.
    void expireOrders();
    // Back to waiting for a driver, counting polls anew (a resend, keeping a reservation waiting).
    void waitAgain(Order& order, int tip);
    void board(Order& order);
    // Ends an order before boarding.
    void end(Order& order);

    // The status fields of the order-status reply (no envelope).
    nlohmann::json statusOf(const Order& order) const;
    // The taxi's position at the order's current poll, and the metres still to go.
    std::pair<double, double> taxiPosition(const Order& order) const;
    double remainingMetres(const Order& order) const;
    // The "share" object of the replies about an order; null when its plan has none.
    nlohmann::json shareOf(const Order& order) const;
    // The past orders the scenario gives a passenger, once per phone.
    void seedHistory(const std::string& phone);

    // The free taxis around a position, cruising the streets as the clock goes (the busy ones
    // are on their orders).
    nlohmann::json taxisAround(double lat, double lng) const;
    nlohmann::json driverJson(const Driver& driver, std::optional<std::pair<double, double>> at) const;
    nlohmann::json couponOf(const Order& order) const;

    // Where a position without a fix is taken to be: the first service city's centre.
    std::pair<double, double> serviceCentre() const;
    // The service city nearest to a position within 100 km, as the configuration lists it.
    const nlohmann::json* cityNear(double lat, double lng) const;

    static double distanceMetres(double lat1, double lng1, double lat2, double lng2);
    // Local time now as "yyyy-MM-dd HH:mm:ss".
    static std::string nowText();
    // Local time as "yyyy-MM-dd HH:mm:ss", and back (nothing for another text).
    static std::string timeText(double seconds);
    static std::optional<double> parseTime(const std::string& text);

private:
    // On the way to a passenger.
    bool isBusy(const std::string& did) const;

    Driver* freeDriver(const std::string& wanted);
    void pruneOrders();

    int nextOrder_ = 1;
    int realTimeOrders_ = 0;
    std::set<std::string> seededPhones_;
};

// Amounts as the operator's texts write them: fen as yuan with two decimals ("23.50").
std::string yuanText(int fen);
// The paid panel's two lines for what was paid (the total fee) and the coupon's discount.
std::string paidTitle(int totalFee, int discountFee);
std::string paidSubtitle(int totalFee, int discountFee);

}  // namespace tuka::dev

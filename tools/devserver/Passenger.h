#pragma once
// What the order, trip and payment operations check first: whose token it is, which of that
// passenger's orders is meant, and numbers that must read as numbers.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "Operations.h"

namespace tuka::dev {

inline nlohmann::json invalidToken() {
    return envelope(err::kInvalidToken, "登录已失效，请重新登录");
}

// The passenger's phone, or empty when the request names no known token.
inline std::string passengerOf(const Call& call) {
    return call.world.phoneOf(call.param("token"));
}

// The passenger's own order; nullptr for an unknown one or another passenger's.
inline Order* ownOrder(Call& call, const std::string& phone, const std::string& oidParam = "oid") {
    Order* order = call.world.findOrder(call.param(oidParam));
    return order && order->phone == phone ? order : nullptr;
}

inline nlohmann::json noSuchOrder() {
    return envelope(err::kNoSuchOrder, "订单不存在");
}

// The passenger of the token and their own order: both, or the reply that refuses the call
// (an unknown token first, then an order that is not theirs).
struct OwnOrder {
    std::string phone;
    Order* order = nullptr;
    std::optional<nlohmann::json> refusal;
};

inline OwnOrder passengerAndOwnOrder(Call& call, const std::string& oidParam = "oid") {
    OwnOrder own;
    own.phone = passengerOf(call);
    if (own.phone.empty()) {
        own.refusal = invalidToken();
    } else if (!(own.order = ownOrder(call, own.phone, oidParam))) {
        own.refusal = noSuchOrder();
    }
    return own;
}

// A whole number; the fallback when the parameter is absent, nothing when it is not a number.
inline std::optional<int> intParam(const Call& call, const std::string& name, std::optional<int> fallback = {}) {
    const auto text = call.request.param(name);
    if (!text) return fallback;
    int value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// A coordinate; nothing when absent or not a finite number.
inline std::optional<double> doubleParam(const Call& call, const std::string& name) {
    const auto text = call.request.param(name);
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end != text->c_str() + text->size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Both above 0.1, as the client counts a position valid.
inline bool validPair(const std::optional<double>& lat, const std::optional<double>& lng) {
    return lat && lng && *lat > 0.1 && *lng > 0.1;
}

}  // namespace tuka::dev

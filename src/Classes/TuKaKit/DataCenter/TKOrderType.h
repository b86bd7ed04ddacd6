#pragma once
// The order type and the map state every order-flow page declares. The numbers are the ones
// stored in files and user defaults and sent in notifications; code compares the names.
#include <cstdint>
#include <optional>

enum class TKOrderType : std::int32_t {
    RealTimeVoice = 20,  // a real-time order made by voice
    RealTimeText = 21,   // a real-time order with a destination given as text
    Reservation = 22,
    None = 23,           // no order: the home page
};

enum class TKMapState : std::int32_t {
    Undeclared = 0,  // the map facade before the first declaration
    Idle = 10,
    ConfirmVoice = 11,
    ConfirmText = 12,
    WaitResponse = 13,
    Resend = 14,
    WaitTaxi = 15,
    Restored = 16,  // an order restored after a restart; kept in the shared state only
};

constexpr std::int32_t toNumber(TKOrderType type) { return static_cast<std::int32_t>(type); }
constexpr std::int32_t toNumber(TKMapState state) { return static_cast<std::int32_t>(state); }

// A stored or received number as an order type; none for a number that names no type.
constexpr std::optional<TKOrderType> orderTypeFromNumber(std::int32_t number) {
    if (number < toNumber(TKOrderType::RealTimeVoice) || number > toNumber(TKOrderType::None)) return std::nullopt;
    return static_cast<TKOrderType>(number);
}

constexpr bool isRealTime(TKOrderType type) {
    return type == TKOrderType::RealTimeVoice || type == TKOrderType::RealTimeText;
}

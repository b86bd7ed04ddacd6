#pragma once
// Who is using the client: the token holder, the phone number, the distribution channel and
// whether a login screen is up. A part of the shared state.
#include <memory>
#include <optional>
#include <string>

class TKPassengerUserModel;

struct TKLoginState {
    std::shared_ptr<TKPassengerUserModel> passengerUserModel;  // a null token means logged out
    std::optional<std::string> phoneNumber;
    std::optional<std::string> channel;  // sent as "channel" with every request
    bool showLogining = false;
};

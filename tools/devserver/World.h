#pragma once
// The server's state, kept in memory for the life of one DevServer.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace tuka::dev {

struct World {
    World();

    // Every "SMS" carries this code (the demo prints it); a login must quote it.
    std::string smsCode = "1234";
    std::map<std::string, std::string> sentCodes;  // phone -> code sent and not yet used
    std::map<std::string, std::string> tokens;     // passenger token -> phone

    // The body of the configuration reply, without the envelope.
    nlohmann::json config;

    // Common addresses by the owner's phone: name (the tag) -> the address as "p_getaddrlist"
    // lists it.
    std::map<std::string, std::map<std::string, nlohmann::json>> commonAddresses;

    // A fresh passenger token for the phone.
    std::string issueToken(const std::string& phone);
    // The phone a token was issued to; empty when the token is unknown.
    std::string phoneOf(const std::string& token) const;
};

}  // namespace tuka::dev

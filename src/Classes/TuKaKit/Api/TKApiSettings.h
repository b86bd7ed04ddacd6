#pragma once
// Where the operator's server lives and the key its requests are signed with. Each is a built-in
// value that a setting (plat::Settings, read from TUKA_* at start) replaces when it is not empty
// (tests and the demo point the client at a server on 127.0.0.1 this way).
#include <string>
#include <string_view>

class TKApiSettings {
public:
    static std::string apiBase();   // TUKA_API_BASE
    static std::string payBase();   // TUKA_PAY_BASE
    static std::string navTimeBase();  // TUKA_NAVTIME_BASE, the travel-time service
    static std::string locationUrl();  // TUKA_LOCATION_URL, the network-positioning service
    static std::string signSalt();  // TUKA_SIGN_SALT
    // Seconds a request may take, 30.0; TUKA_REQUEST_TIMEOUT (a positive number) replaces it.
    static double requestTimeout();
    // The operator's chat-app application id; TUKA_CHATAPP_ID replaces it.
    static std::string chatAppId();

    // The setting's value when not empty, else the built-in value.
    static std::string settingOr(const std::string& value, std::string_view builtIn);
};

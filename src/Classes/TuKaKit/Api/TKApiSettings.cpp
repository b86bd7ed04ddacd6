#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "platform/foundation/Settings.h"

#include <cstdlib>
#include <string>

namespace {

// The operator's servers speak plain HTTP.
constexpr std::string_view kApiBase = "http://api.tukadache.com/api/v2";
constexpr std::string_view kPayBase = "http://pay.tukadache.com/api/v2";
// The outside map services: travel time of the approaching taxi and network positioning.
constexpr std::string_view kNavTimeBase = "http://map.tukadache.com/navtime";
constexpr std::string_view kLocationUrl = "http://map.tukadache.com/loc";
// 25 ASCII characters, the same on the server.
constexpr std::string_view kSignSalt = "TukaSign-7Qm2xR9pLw4vB8nZ";
constexpr double kRequestTimeout = 30.0;
// The letters "wx" and 16 lower-case hexadecimal digits, as the chat app issues them.
constexpr std::string_view kChatAppId = "wx6d3f0b2a91c47e58";

}  // namespace

std::string TKApiSettings::settingOr(const std::string& value, std::string_view builtIn) {
    return value.empty() ? std::string(builtIn) : value;
}

std::string TKApiSettings::apiBase() {
    return settingOr(plat::Settings::current()->apiBase, kApiBase);
}

std::string TKApiSettings::payBase() {
    return settingOr(plat::Settings::current()->payBase, kPayBase);
}

std::string TKApiSettings::navTimeBase() {
    return settingOr(plat::Settings::current()->navTimeBase, kNavTimeBase);
}

std::string TKApiSettings::locationUrl() {
    return settingOr(plat::Settings::current()->locationUrl, kLocationUrl);
}

std::string TKApiSettings::signSalt() {
    return settingOr(plat::Settings::current()->signSalt, kSignSalt);
}

double TKApiSettings::requestTimeout() {
    // Anything but a positive number of seconds keeps the built-in value (said at start).
    const auto& text = plat::Settings::current()->requestTimeout;
    return plat::Settings::parseSeconds(text, plat::Settings::kMostRequestTimeout).value_or(kRequestTimeout);
}

std::string TKApiSettings::chatAppId() { return settingOr(plat::Settings::current()->chatAppId, kChatAppId); }

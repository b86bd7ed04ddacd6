/*
 * Reads the TUKA_* variables and a few standard environment variables into a Settings value,
 * keeping each one as raw text. The parse* functions turn that text into typed values and answer
 * nullopt for anything malformed. unreadable() reuses the same parsers to produce one warning line
 * for each value that is set but malformed. current() builds the process-wide snapshot from the
 * environment on first use, and use() puts another snapshot in its place.
 */
#include "platform/foundation/Settings.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/foundation/SdkAnswers.h"
#include "platform/foundation/Services.h"

namespace plat {

namespace {

// Unset and set-but-empty both come back empty, and every check below treats empty as not given.
std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string trimmed(const std::string& text) {
    // Only spaces and tabs are trimmed; an all-blank text becomes empty.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Control bytes as '?', so that a line stays one line on the terminal.
std::string printable(std::string text) {
    // The unsigned cast leaves bytes of 0x80 and above, as in UTF-8 text, as they are; only bytes
    // below space and DEL are replaced.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) c = '?';
    return text;
}

// The value as a person reads it in a line: quoted, control bytes as '?', a line's worth.
std::string shown(const std::string& value) {
    // Cut at 60 bytes, with "..." inside the quotes marking the cut.
    return "\"" + printable(value.substr(0, 60)) + (value.size() > 60 ? "...\"" : "\"");
}

}  // namespace

std::optional<std::size_t> Settings::parseBytes(const std::string& text) {
    const std::string t = trimmed(text);
    std::size_t digits = 0;
    while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits]))) ++digits;
    // At most 19 digits always fit in unsigned long long, so strtoull cannot overflow on them; a
    // leading sign or no digits at all fails.
    if (digits == 0 || digits > 19) return std::nullopt;
    // The unit may follow after blanks and in any case: "4 MiB" gives 4 * 2^20 = 4194304, "512kib"
    // gives 524288, and "4.5 MiB" fails since ".5 mib" is no unit.
    std::string unit = trimmed(t.substr(digits));
    for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    unsigned long long scale = 0;
    if (unit.empty() || unit == "b") scale = 1;
    else if (unit == "kib") scale = 1ull << 10;
    else if (unit == "mib") scale = 1ull << 20;
    else if (unit == "gib") scale = 1ull << 30;
    else return std::nullopt;
    errno = 0;
    const unsigned long long number = std::strtoull(t.substr(0, digits).c_str(), nullptr, 10);
    // Zero is refused, and the division keeps number * scale within size_t before the
    // multiplication happens.
    if (errno != 0 || number == 0 || number > std::numeric_limits<std::size_t>::max() / scale) return std::nullopt;
    return static_cast<std::size_t>(number * scale);
}

std::optional<double> Settings::parseSeconds(const std::string& text, double most) {
    const std::string t = trimmed(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    // The whole trimmed text must be the number, so "30s" fails; strtod also takes forms such as
    // "1e2" (100). NaN, infinities, zero, negatives and anything above most are refused.
    const double seconds = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(seconds) || !(seconds > 0) || seconds > most) return std::nullopt;
    return seconds;
}

std::optional<int> Settings::parseScale(const std::string& text) {
    const std::string t = trimmed(text);
    if (t == "1" || t == "2") return t[0] - '0';
    return std::nullopt;
}

std::optional<Settings::Position> Settings::parsePosition(const std::string& text) {
    const auto number = [](const std::string& part) -> std::optional<double> {
        const std::string t = trimmed(part);
        if (t.empty()) return std::nullopt;
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    };
    const auto comma = text.find(',');
    // Exactly one comma: "35.68,139.76" gives latitude 35.68 and longitude 139.76, while "1,2,3"
    // or "35.68" fail; the bounds below are inclusive, so 90 passes and 90.1 fails.
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return std::nullopt;
    const auto lat = number(text.substr(0, comma));
    const auto lng = number(text.substr(comma + 1));
    if (!lat || !lng || std::fabs(*lat) > 90 || std::fabs(*lng) > 180) return std::nullopt;
    return Position{*lat, *lng};
}

std::vector<std::string> Settings::unreadable() const {
    std::vector<std::string> lines;
    // Each line names the variable, the form it wants, the value as shown() renders it and the
    // wording of what is used instead; the fallback is only said here, and nothing in this file
    // applies it.
    const auto say = [&lines](const char* name, const std::string& value, const char* form, const char* instead) {
        lines.push_back(std::string(name) + " must be " + form + ", not " + shown(value) + "; using " + instead);
    };
    if (!requestTimeout.empty() && !parseSeconds(requestTimeout, kMostRequestTimeout))
        say("TUKA_REQUEST_TIMEOUT", requestTimeout, "seconds above 0, at most 3600", "30");
    if (!maxReplyBytes.empty() && !parseBytes(maxReplyBytes))
        say("TUKA_MAX_REPLY_BYTES", maxReplyBytes, "bytes above 0, with or without a unit (4194304, 4 MiB, 512 KiB)",
            "4 MiB");
    // The flags take only empty, 0 or 1; "true" or "yes" are reported.
    const auto flag = [](const std::string& v) { return v.empty() || v == "0" || v == "1"; };
    if (!flag(headless)) say("TUKA_HEADLESS", headless, "1 (no window) or 0", "the window where a display exists");
    if (!flag(audio)) say("TUKA_AUDIO", audio, "0 (silent) or 1", "the sound device where one exists");
    if (!flag(demoVerbose)) say("TUKA_DEMO_VERBOSE", demoVerbose, "1 (the details) or 0", "the steps alone");
    if (!windowScale.empty() && !parseScale(windowScale))
        say("TUKA_WINDOW_SCALE", windowScale, "1 or 2", "the scale that fits the display");
    if (!position.empty() && !parsePosition(position)) {
        char fallback[64];
        std::snprintf(fallback, sizeof fallback, "%.4f,%.4f", kDefaultPosition.latitude, kDefaultPosition.longitude);
        say("TUKA_POSITION", position, "\"lat,lng\" in degrees", fallback);
    }
    if (!smsAnswer.empty() && smsAnswer != "sent" && smsAnswer != "cancelled" && smsAnswer != "failed" &&
        smsAnswer != "none")
        say("TUKA_SMS_ANSWER", smsAnswer, "sent, cancelled, failed or none", "sent");
    // The parse reason is cut to 80 bytes and made printable; the c_str of the temporary string
    // stays valid until say() has copied it, since the temporary lasts to the end of the full
    // expression.
    if (std::string why; !sdkAnswers.empty() && !SdkAnswers::readable(sdkAnswers, &why))
        say("TUKA_SDK_ANSWERS", sdkAnswers, ("\"kind=answer[,answer...][;kind=...]\" (" + printable(why.substr(0, 80)) + ")").c_str(),
            "no answers: a person answers");
    return lines;
}

Settings Settings::fromEnvironment() {
    // Only raw text is stored and nothing is parsed here, so a malformed value is found later by
    // the parsers or by unreadable().
    Settings s;
    s.home = variable("TUKA_HOME");
    s.xdgDataHome = variable("XDG_DATA_HOME");
    s.userHome = variable("HOME");
    s.resources = variable("TUKA_RESOURCES");
    s.sourceDir = variable("TUKA_SOURCE_DIR");
    s.artwork = variable("TUKA_ARTWORK");
    s.maxReplyBytes = variable("TUKA_MAX_REPLY_BYTES");
    s.apiBase = variable("TUKA_API_BASE");
    s.payBase = variable("TUKA_PAY_BASE");
    s.navTimeBase = variable("TUKA_NAVTIME_BASE");
    s.locationUrl = variable("TUKA_LOCATION_URL");
    s.geocoderUrl = variable("TUKA_GEOCODER_URL");
    s.requestTimeout = variable("TUKA_REQUEST_TIMEOUT");
    s.tokenHosts = variable("TUKA_TOKEN_HOSTS");
    s.signSalt = variable("TUKA_SIGN_SALT");
    s.analyticsKey = variable("TUKA_ANALYTICS_KEY");
    s.chatAppId = variable("TUKA_CHATAPP_ID");
    s.crashReporterKey = variable("TUKA_CRASH_REPORTER_KEY");
    s.socialShareKey = variable("TUKA_SOCIAL_SHARE_KEY");
    s.headless = variable("TUKA_HEADLESS");
    s.windowScale = variable("TUKA_WINDOW_SCALE");
    s.position = variable("TUKA_POSITION");
    s.route = variable("TUKA_ROUTE");
    s.audio = variable("TUKA_AUDIO");
    s.sdkAnswers = variable("TUKA_SDK_ANSWERS");
    s.contacts = variable("TUKA_CONTACTS");
    s.smsGateway = variable("TUKA_SMS_GATEWAY");
    s.smsAnswer = variable("TUKA_SMS_ANSWER");
    s.chatAppNoticeUrl = variable("TUKA_CHATAPP_NOTICE_URL");
    s.demoCode = variable("TUKA_DEMO_CODE");
    s.demoVerbose = variable("TUKA_DEMO_VERBOSE");
    return s;
}

std::shared_ptr<const Settings> Settings::current() {
    // Made from the environment on the first call; later changes to the environment are not seen
    // until use() or Services::reset() replaces it, and a caller keeps the snapshot it already
    // got.
    return Singleton<const Settings>::instance([] { return std::make_shared<const Settings>(fromEnvironment()); });
}

void Settings::use(Settings settings) {
    Singleton<const Settings>::replace(std::make_shared<const Settings>(std::move(settings)));
}

}  // namespace plat

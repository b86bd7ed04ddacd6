/*
 * Decides whether an address may carry the passenger's token and appends the token when it may.
 * parseHttp splits an http or https address into its lower-cased host, its port, and whether it
 * has user info. isAllowedHost matches that against the API and payment bases, port included, and
 * then against the hosts listed in TUKA_TOKEN_HOSTS on the scheme's default port. pageUrl builds
 * on both. Settings are re-read on every call, so nothing is cached between calls.
 */
#include "Classes/TuKaKit/Api/TKTokenLink.h"

#include <algorithm>
#include <cctype>

#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "platform/foundation/Settings.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isPlainHostName(const std::string& host) {
    // Only letters, digits, '-' and '.' pass, with no leading or trailing dot. A bracketed or
    // percent-encoded host therefore never matches.
    if (host.empty() || host.front() == '.' || host.back() == '.') return false;
    return std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

void addHostOf(const std::string& url, std::vector<std::string>& hosts) {
    auto address = TKTokenLink::parseHttp(url);
    // A base with user info or a host that is not a plain name adds no host.
    if (address && !address->hasUserInfo && !address->host.empty()) hosts.push_back(address->host);
}

// A base allows its host on the port it names; without one, on the default port of whichever
// scheme the page uses (as for a listed host).
bool baseAllows(const std::string& base, const TKTokenLink::HttpAddress& page) {
    const auto address = TKTokenLink::parseHttp(base);
    if (!address || address->hasUserInfo || address->host.empty() || address->host != page.host) return false;
    return page.port == (address->portWritten ? address->port : page.defaultPort);
}

}  // namespace

std::optional<TKTokenLink::HttpAddress> TKTokenLink::parseHttp(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return std::nullopt;
    // The scheme is lower-cased first, so "HTTPS:" is accepted.
    const std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (url.compare(colon + 1, 2, "//") != 0) return std::nullopt;
    // This skips the "://", so start is the first character of the authority.
    const auto start = colon + 3;
    // A browser ends the authority at a backslash too; ending it there keeps both readings alike.
    const auto end = url.find_first_of("/?#\\", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.empty()) return std::nullopt;

    HttpAddress address;
    address.defaultPort = address.port = scheme == "https" ? 443 : 80;
    std::string hostPort = authority;
    // The last '@' splits the authority, so "a@b@h" gives host "h" with hasUserInfo set.
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        address.hasUserInfo = true;
        hostPort = authority.substr(at + 1);
    }
    if (hostPort.empty()) return std::nullopt;
    std::string host = hostPort;
    // A bracketed host is left empty while the address is still returned, which makes
    // isAllowedHost refuse it and pageUrl keep it unchanged.
    if (host.front() != '[') {
        if (const auto portColon = host.rfind(':'); portColon != std::string::npos) {
            const std::string port = host.substr(portColon + 1);
            // A port with any non-digit character makes the whole address unparsable, not just the
            // port.
            if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
                return std::nullopt;
            if (!port.empty()) {  // "host:" is the default port
                address.portWritten = true;
                // Leading zeros are dropped first: "0080" gives 80 and "000" gives 0. More than
                // five significant digits, or "70000", gives -1 without overflowing stoi.
                const auto digits = port.find_first_not_of('0');
                const std::string value = digits == std::string::npos ? "0" : port.substr(digits);
                address.port = value.size() <= 5 && std::stoi(value) <= 65535 ? std::stoi(value) : -1;
            }
            host = host.substr(0, portColon);
        }
        if (host.empty()) return std::nullopt;
        host = lower(host);
        // A host that is not a plain name stays empty, but the address is still returned.
        if (isPlainHostName(host)) address.host = host;
    }
    return address;
}

std::vector<std::string> TKTokenLink::allowedHosts() {
    std::vector<std::string> hosts = listedHosts();
    addHostOf(TKApiSettings::apiBase(), hosts);
    addHostOf(TKApiSettings::payBase(), hosts);
    // Sorting and then unique removes hosts that are listed and also come from a base.
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    return hosts;
}

namespace {

// The comma-separated items of TUKA_TOKEN_HOSTS, trimmed, empty ones left out.
std::vector<std::string> hostItems() {
    std::vector<std::string> items;
    const std::string extra = TKApiSettings::settingOr(plat::Settings::current()->tokenHosts, "");
    std::size_t pos = 0;
    // Using <= lets a final item with no comma after it be read. For example, "a, ,b," yields a
    // and b, and "" yields nothing.
    while (pos <= extra.size()) {
        auto comma = extra.find(',', pos);
        if (comma == std::string::npos) comma = extra.size();
        const std::string item = extra.substr(pos, comma - pos);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        // An item that is only spaces or tabs has no first non-blank character and is skipped.
        if (first != std::string::npos) items.push_back(item.substr(first, last - first + 1));
        pos = comma + 1;
    }
    return items;
}

}  // namespace

std::vector<std::string> TKTokenLink::listedHosts() {
    std::vector<std::string> hosts;
    for (const std::string& item : hostItems())
        if (isPlainHostName(lower(item))) hosts.push_back(lower(item));
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    return hosts;
}

std::vector<std::string> TKTokenLink::refusedHosts() {
    std::vector<std::string> refused;
    for (const std::string& item : hostItems())
        if (!isPlainHostName(lower(item))) refused.push_back(item);
    return refused;
}

bool TKTokenLink::isAllowedHost(const std::string& url) {
    const auto address = parseHttp(url);
    // A port out of range (-1) is refused here, before any base is consulted.
    if (!address || address->hasUserInfo || address->host.empty() || address->port < 0) return false;
    if (baseAllows(TKApiSettings::apiBase(), *address) || baseAllows(TKApiSettings::payBase(), *address)) return true;
    if (address->port != address->defaultPort) return false;
    const auto hosts = listedHosts();
    return std::find(hosts.begin(), hosts.end(), address->host) != hosts.end();
}

std::optional<std::string> TKTokenLink::pageUrl(const std::string& url, const std::optional<std::string>& token) {
    if (!parseHttp(url)) return std::nullopt;
    // An address with no token, or a host or port that is not allowed, is returned unchanged.
    if (!token || !isAllowedHost(url)) return url;
    // The fragment is split off first, so the token goes into the query and not after '#'.
    const auto hash = url.find('#');
    std::string base = url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
    const auto query = base.find('?');
    if (query == std::string::npos) base += '?';
    else if (query + 1 < base.size() && base.back() != '&') base += '&';
    return base + "token=" + TKApiAccess::escapeValue(*token) + fragment;
}

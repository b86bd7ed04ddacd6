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
    if (host.empty() || host.front() == '.' || host.back() == '.') return false;
    return std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

void addHostOf(const std::string& url, std::vector<std::string>& hosts) {
    auto address = TKTokenLink::parseHttp(url);
    if (address && !address->hasUserInfo && !address->host.empty()) hosts.push_back(address->host);
}

}  // namespace

std::optional<TKTokenLink::HttpAddress> TKTokenLink::parseHttp(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (url.compare(colon + 1, 2, "//") != 0) return std::nullopt;
    const auto start = colon + 3;
    // A browser ends the authority at a backslash too; ending it there keeps both readings alike.
    const auto end = url.find_first_of("/?#\\", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.empty()) return std::nullopt;

    HttpAddress address;
    std::string hostPort = authority;
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        address.hasUserInfo = true;
        hostPort = authority.substr(at + 1);
    }
    if (hostPort.empty()) return std::nullopt;
    std::string host = hostPort;
    if (host.front() != '[') {
        if (const auto portColon = host.rfind(':'); portColon != std::string::npos) {
            const std::string port = host.substr(portColon + 1);
            if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
                return std::nullopt;
            host = host.substr(0, portColon);
        }
        if (host.empty()) return std::nullopt;
        host = lower(host);
        if (isPlainHostName(host)) address.host = host;
    }
    return address;
}

std::vector<std::string> TKTokenLink::allowedHosts() {
    std::vector<std::string> hosts;
    addHostOf(TKApiSettings::apiBase(), hosts);
    addHostOf(TKApiSettings::payBase(), hosts);
    const std::string extra = TKApiSettings::settingOr(plat::Settings::current()->tokenHosts, "");
    std::size_t pos = 0;
    while (pos <= extra.size()) {
        auto comma = extra.find(',', pos);
        if (comma == std::string::npos) comma = extra.size();
        std::string item = extra.substr(pos, comma - pos);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        item = first == std::string::npos ? std::string() : lower(item.substr(first, last - first + 1));
        if (isPlainHostName(item)) hosts.push_back(item);
        pos = comma + 1;
    }
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    return hosts;
}

bool TKTokenLink::isAllowedHost(const std::string& url) {
    const auto address = parseHttp(url);
    if (!address || address->hasUserInfo || address->host.empty()) return false;
    const auto hosts = allowedHosts();
    return std::find(hosts.begin(), hosts.end(), address->host) != hosts.end();
}

std::optional<std::string> TKTokenLink::pageUrl(const std::string& url, const std::optional<std::string>& token) {
    if (!parseHttp(url)) return std::nullopt;
    if (!token || !isAllowedHost(url)) return url;
    const auto hash = url.find('#');
    std::string base = url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
    const auto query = base.find('?');
    if (query == std::string::npos) base += '?';
    else if (query + 1 < base.size() && base.back() != '&') base += '&';
    return base + "token=" + TKApiAccess::escapeValue(*token) + fragment;
}

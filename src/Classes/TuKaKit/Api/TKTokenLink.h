#pragma once
// Addresses that may carry the passenger's token. A page address from outside (a push payload)
// gets the token only when it is http or https on one of the operator's own hosts: the hosts of
// the API and payment bases, and those listed in TUKA_TOKEN_HOSTS (comma-separated). Hosts are
// compared whole and case-insensitively, and the port too: a base's host only on the port the
// base names (or, when it names none, on the address's default port), a listed host only on the
// default port of the address's scheme. An address with user info never gets the token.
#include <optional>
#include <string>
#include <vector>

class TKTokenLink {
public:
    // Lower-cased, without duplicates.
    static std::vector<std::string> allowedHosts();
    // Those of TUKA_TOKEN_HOSTS alone, lower-cased, without duplicates.
    static std::vector<std::string> listedHosts();
    // The items of TUKA_TOKEN_HOSTS that are no plain host name (and so allow nothing), as written.
    static std::vector<std::string> refusedHosts();

    struct HttpAddress {
        std::string host;  // lower-cased; empty for a host that is not a plain name or IPv4 text
        bool hasUserInfo = false;
        int defaultPort = 80;  // of the scheme: 80 or 443
        int port = 80;         // as written, else the default; -1 for a number out of range
        bool portWritten = false;
    };
    // An http or https address (scheme case-insensitive, "//" and a non-empty authority);
    // nullopt for anything else.
    static std::optional<HttpAddress> parseHttp(const std::string& url);
    // On an allowed host and port.
    static bool isAllowedHost(const std::string& url);

    // The address to open: the url with "token=<escaped token>" in its query when its host is
    // allowed and a token exists, the url unchanged for another http or https address, nullopt
    // when it is not one.
    static std::optional<std::string> pageUrl(const std::string& url, const std::optional<std::string>& token);
};

/*
 * Builds the server's requests. A signed GET link puts the caller's parameters, the common ones
 * and "sig" into one sorted query. A POST signs its form parameters merged with the common ones,
 * but only "sig" and some common parameters go in its query. Values are percent-escaped byte by
 * byte with one shared table. The device identifier is cached behind a mutex and read again only
 * when the sandbox root changes.
 */
#include "Classes/TuKaKit/Api/TKApiAccess.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <vector>

#include "Classes/TuKaKit/Api/Signature.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "Classes/TuKaKit/CoreKit/TKIdentifier.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Sandbox.h"

namespace {

// Strings go in as they are, without quotes; other values go in as plat::describe's text.
std::string textOf(const plat::Value& value) {
    return value.is_string() ? value.get<std::string>() : plat::describe(value);
}

// Percent-encodes all but the unreserved characters onto `out`; runs of unreserved characters
// go on in one piece.
void appendEscaped(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Built once: only the listed bytes are true, so NUL and every byte of 0x80 and above are
    // escaped.
    static constexpr auto kUnreserved = [] {
        std::array<bool, 256> unreserved{};
        for (unsigned char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"))
            unreserved[c] = true;
        return unreserved;
    }();
    std::size_t run = 0;  // start of the pending unreserved run
    // For "a b": "a" is pending, the space flushes it and writes "%20", then the tail "b" is
    // flushed after the loop, giving "a%20b".
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The unsigned cast keeps UTF-8 bytes such as 0xC3 in the table's 0 to 255 range; "é"
        // becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(value[i]);
        if (kUnreserved[c]) continue;
        out.append(value.data() + run, i - run);
        const char escape[3] = {'%', kHex[c >> 4], kHex[c & 0x0f]};
        out.append(escape, 3);
        run = i + 1;
    }
    out.append(value.data() + run, value.size() - run);
}

}  // namespace

std::string TKApiAccess::rootURL() {
    return TKApiSettings::apiBase();
}

std::string TKApiAccess::escapeValue(const std::string& value) {
    std::string out;
    // A lower bound only: each escaped byte takes three characters.
    out.reserve(value.size());
    appendEscaped(out, value);
    return out;
}

std::optional<std::string> TKApiAccess::deviceIdentifier() {
    // Every request and every driver's photo link carries it: read from the keychain (which
    // stays its store) once, then kept. Tests may switch sandboxes, so it is kept per root.
    static std::mutex lock;
    static std::string root;
    static std::optional<std::string> known;
    std::lock_guard guard(lock);
    // A missing identifier is never cached, so every call tries the read again until one succeeds.
    if (known && root == plat::Sandbox::root()) return known;
    known = TKUniqueGlobalDeviceIdentifier(plat::Device::current());
    root = plat::Sandbox::root();
    return known;
}

void TKApiAccess::addCommonParameters(plat::Value& params) {
    // Both are wrapped as present, so these two are always set; channel and imei may be absent.
    safeSetValue(params, std::optional<std::string>(plat::Device::current().systemVersion()), "os");
    safeSetValue(params, std::optional<std::string>(plat::Bundle::main().version()), "appversion");
    safeSetValue(params, TKSharedState::current()->channel(), "channel");
    safeSetValue(params, std::optional<std::string>("101"), "datatype");
    safeSetValue(params, deviceIdentifier(), "imei");
}

std::string TKApiAccess::urlWithParameters(const plat::Value& params, const std::string& methodName) {
    // The pairs in the byte order of their names, as an object keeps them: the parameters, the
    // common ones over them, then the signature of all of them (it stands in its own place
    // among the names). Built as texts, not as a second object.
    struct Pair {
        std::string_view name;
        std::string value;
    };
    std::vector<Pair> pairs;
    // Room for five common pairs plus "sig". The names view keys owned by params, which outlives
    // the vector.
    pairs.reserve((params.is_object() ? params.size() : 0) + 6);
    if (params.is_object())
        for (auto it = params.begin(); it != params.end(); ++it) pairs.push_back({it.key(), textOf(*it)});
    auto set = [&](std::string_view name, std::string value) {
        // lower_bound needs pairs sorted by name, which holds because the object iterates in byte
        // order and every insert lands at its sorted place. With only "driverId", the list becomes
        // appversion, channel, datatype, driverId, imei, os, and then sig after os.
        auto at = std::lower_bound(pairs.begin(), pairs.end(), name, [](const Pair& p, std::string_view n) { return p.name < n; });
        // A common parameter replaces a caller's parameter of the same name.
        if (at != pairs.end() && at->name == name)
            at->value = std::move(value);
        else
            pairs.insert(at, Pair{name, std::move(value)});
    };
    set("os", plat::Device::current().systemVersion());
    set("appversion", plat::Bundle::main().version());
    // With no channel, no pair is added, so it is neither signed nor sent.
    if (auto channel = TKSharedState::current()->channel()) set("channel", std::move(*channel));
    set("datatype", "101");
    if (auto imei = deviceIdentifier()) set("imei", std::move(*imei));

    // The digest covers every pair before "sig" is added. A "__x_" name is skipped by Text but
    // still written into the link.
    Signature::Text text;
    for (const Pair& p : pairs) text.add(p.name, p.value);
    set("sig", text.digest());

    std::string url = rootURL();
    url += '/';
    url += methodName;
    char separator = '?';
    // Names are written unescaped; only values pass through appendEscaped.
    for (const Pair& p : pairs) {
        url += separator;
        separator = '&';
        url += p.name;
        url += '=';
        appendEscaped(url, p.value);
    }
    return url;
}

plat::HttpRequestPtr TKApiAccess::postDataWithGet(const plat::Value& params, const std::string& methodName,
                                                  bool shouldContinueWhenBackground) {
    const std::string url = urlWithParameters(params, methodName);
    plat::HttpRequestPtr request = plat::HttpRequest::create(url);
    request->setMethod("GET");
    request->setShouldContinueWhenAppEntersBackground(shouldContinueWhenBackground);
    request->setTimeout(TKApiSettings::requestTimeout());
    OVLogVerbose("url={}\npairs={}", OVLoger::maskSecrets(url), OVLoger::maskSecrets(plat::describe(params)));
    return request;
}

plat::HttpRequestPtr TKApiAccess::postDataWithPost(plat::Value& params, const std::optional<std::string>& rootUrl,
                                                   const std::string& methodName) {
    // The caller's params is changed in place: a value that is not an object is replaced, and
    // "token" is added.
    if (!params.is_object()) params = plat::Value::object();
    safeSetValue(params, TKSharedState::current()->getPassengerUserToken(), "token");

    plat::Value common = plat::Value::object();
    addCommonParameters(common);
    // A copy is signed, so the signature covers the form values and the common values together,
    // with a common one overriding a form one of the same name.
    plat::Value pairs = params;
    pairs.update(common);
    const std::string sig = Signature::getSigature(pairs);

    const std::string base = rootUrl && !rootUrl->empty() ? *rootUrl : rootURL();
    // An absent identifier or channel is left out here as it is in the signature.
    std::string url = base + "/" + methodName + "?sig=" + escapeValue(sig);
    // "datatype" is part of the signature but not written into this query.
    for (const char* key : {"os", "appversion", "imei", "channel"}) {
        if (common.contains(key)) url += std::string("&") + key + "=" + escapeValue(textOf(common[key]));
    }
    OVLogVerbose("_____url={},pairs={}", OVLoger::maskSecrets(url), OVLoger::maskSecrets(plat::describe(pairs)));

    plat::HttpRequestPtr request = plat::HttpRequest::create(url);
    request->setMethod("POST");
    request->setShouldContinueWhenAppEntersBackground(true);
    // The form carries only params, including "token"; the common parameters travel in the query.
    for (auto it = params.begin(); it != params.end(); ++it) request->addPostValue(it.key(), textOf(*it));
    request->setTimeout(TKApiSettings::requestTimeout());
    return request;
}

plat::HttpRequestPtr TKApiAccess::postDataWithPost(plat::Value& params, const std::string& methodName) {
    return postDataWithPost(params, std::nullopt, methodName);
}

void TKApiAccess::setList(const std::vector<std::string>& list, plat::Value& params, const std::string& key) {
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // {"a","b"} gives "a:b", and an empty list gives "". A ":" inside an item is not escaped.
        if (i) joined += ':';
        joined += list[i];
    }
    params[key] = joined;
}

std::string TKApiAccess::getDriverPhotoURL(const std::optional<std::string>& driverId) {
    plat::Value params = plat::Value::object();
    // With no driverId, the link carries only the common pairs and "sig".
    safeSetValue(params, driverId, "driverId");
    return urlWithParameters(params, "p_getdriverphoto");
}


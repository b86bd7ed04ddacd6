/*
 * Produces the device identifier from sources tried in a fixed order. The keychain entry under the
 * bundle identifier comes first. Next is an MD5 of the advertising or vendor identifier, or of the
 * Wi-Fi hardware address. Last is a random value kept in the preferences. Each helper returns
 * nothing when its source is unavailable, which moves the search on to the next source.
 */
#include "Classes/TuKaKit/CoreKit/TKIdentifier.h"

#include <cstdio>
#include <random>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Account name of the keychain entry; with the bundle identifier as service it locates the stored
// identifier.
const char* const kKeyChainUDID = "keyChainUDID";

// The open generator: 40 random hexadecimal digits, made once and kept with the preferences so
// that it stays the same while the keychain cannot take it.
std::optional<std::string> openDeviceIdentifier() {
    static const char* const kKey = "OpenDeviceIdentifier";
    auto& defaults = plat::UserDefaults::standard();
    // An empty stored value counts as missing and is replaced by a new one.
    if (auto stored = defaults.string(kKey); stored && !stored->empty()) return stored;

    std::random_device source;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string value;
    // Each digit is the generator's output modulo 16, used as an index into kHex.
    for (int i = 0; i < 40; ++i) value.push_back(kHex[source() % 16]);
    defaults.setString(kKey, value);
    defaults.synchronize();
    return value;
}

}  // namespace

std::optional<std::string> idfaString(const plat::Device& device) {
    return device.advertisingId();
}

std::optional<std::string> idfvString(const plat::Device& device) {
    if (device.systemVersionNumber() < 6.0) return std::nullopt;
    return device.vendorId();
}

std::optional<std::string> macaddressString(const plat::Device& device) {
    std::optional<std::string> raw = device.macAddress("en0");
    if (!raw) {
        OVConsoleLog("Error: if_nametoindex error");
        return std::nullopt;
    }
    unsigned bytes[6];
    char rest;
    // Exactly six conversions pass; a seventh, any character after the last byte, rejects the
    // text. For example "a1:b2:c3:d4:e5:f6" becomes "A1:B2:C3:D4:E5:F6".
    if (std::sscanf(raw->c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                    &bytes[4], &bytes[5], &rest) != 6) {
        return std::nullopt;
    }
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return std::string(text);
}

std::optional<std::string> TKUniqueGlobalDeviceIdentifier(const plat::Device& device) {
    const std::string service = plat::Bundle::main().identifier();
    if (std::optional<std::string> stored = plat::Keychain::get(service, kKeyChainUDID)) return stored;

    std::optional<std::string> identifier;
    if (device.systemVersionNumber() >= 6.0) {
        if (std::optional<std::string> idfa = idfaString(device)) {
            identifier = MD5(*idfa);
        } else if (std::optional<std::string> idfv = idfvString(device)) {
            identifier = MD5(*idfv);
        }
    } else if (std::optional<std::string> mac = macaddressString(device)) {
        identifier = MD5(trim(*mac));
    }
    // From system 6.0 on the hardware address is never tried; without the advertising and vendor
    // identifiers the random generator is used directly.
    if (!identifier) identifier = openDeviceIdentifier();

    // Only a valid string goes to the keychain, so a failure leaves the next call to search again.
    if (TKGlobal::isValidString(identifier)) plat::Keychain::set(service, kKeyChainUDID, *identifier);
    return identifier;
}

#pragma once
// The identifier the server knows this phone by, sent as "imei" with every request. Made once
// and kept in the keychain under "keyChainUDID" (service: the bundle identifier), so that it
// outlives a reinstallation; read from there on every call.
#include <optional>
#include <string>

#include "platform/foundation/Device.h"

// The stored identifier; otherwise made from the advertising or vendor identifier (system 6.0
// and later) or the Wi-Fi hardware address (earlier), each as its MD5, or from the open
// generator when none of those exists, and stored. Absent only when every source fails.
std::optional<std::string> TKUniqueGlobalDeviceIdentifier(const plat::Device& device);
// The advertising identifier's text form.
std::optional<std::string> idfaString(const plat::Device& device);
// The vendor identifier's text form; none before system 6.0.
std::optional<std::string> idfvString(const plat::Device& device);
// The hardware address of "en0" as "%02X:%02X:%02X:%02X:%02X:%02X".
std::optional<std::string> macaddressString(const plat::Device& device);

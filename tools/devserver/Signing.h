#pragma once
// The request signature the operator's server checks: SHA-1 over salt, every name and value in
// ascending name order (file-part names, "__x_...", left out), and the salt again.
#include <map>
#include <string>
#include <string_view>

namespace tuka::dev {

// Built-in salt. The client carries its own copy of the same text; both read the same setting.
inline constexpr std::string_view kDefaultSignSalt = "TukaSign-7Qm2xR9pLw4vB8nZ";
// Name of the environment variable that replaces the built-in salt when set and not empty.
inline constexpr const char* kSignSaltVariable = "TUKA_SIGN_SALT";

// The salt in force: TUKA_SIGN_SALT when set and not empty, else the built-in one.
std::string signSalt();

// SHA-1 of the bytes as 40 lower-case hexadecimal digits.
std::string sha1Hex(std::string_view bytes);

// The 40-digit signature of a parameter set. std::map keeps names in plain byte order.
std::string signature(const std::map<std::string, std::string>& params, std::string_view salt);

}  // namespace tuka::dev

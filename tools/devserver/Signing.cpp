/*
 * Signs request parameters: signature concatenates the salt, each included name and value in map
 * order, and the salt again, then hashes that with sha1Hex; signSalt chooses the salt.
 */
#include "Signing.h"

#include <cstdlib>

#include <openssl/evp.h>

namespace tuka::dev {

std::string signSalt() {
    const char* fromEnv = std::getenv(kSignSaltVariable);
    // An empty variable counts as unset.
    if (fromEnv && *fromEnv) return fromEnv;
    return std::string(kDefaultSignSalt);
}

std::string sha1Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // On a digest failure the result is an empty string, not 40 digits.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    return out;
}

std::string signature(const std::map<std::string, std::string>& params, std::string_view salt) {
    std::string text(salt);
    for (const auto& [name, value] : params) {
        // A "__x_" prefix keeps the name and value out of the signed text.
        if (name.starts_with("__x_")) continue;
        text += name;
        text += value;
    }
    text += salt;
    return sha1Hex(text);
}

}  // namespace tuka::dev

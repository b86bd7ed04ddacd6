#pragma once
// Keychain stand-in: one text per (service, key) in an owner-only file under the sandbox.
#include <optional>
#include <string>

namespace plat {

class Keychain {
public:
    static std::optional<std::string> get(const std::string& service, const std::string& key);
    static bool set(const std::string& service, const std::string& key, const std::string& value);
    static bool remove(const std::string& service, const std::string& key);
    // Tests: every call fails while set.
    static void setFailing(bool failing);
};

}  // namespace plat

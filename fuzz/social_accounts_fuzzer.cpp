// Arbitrary bytes as the stored microblog accounts ("social-accounts.json"): what is taken
// back is at most the two microblogs, each with two texts.
// Reaches: src/platform/sdk/SocialShare.cpp
// Links: plat_sdk
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/sdk/SocialShare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto accounts = plat::SocialShare::parseAccounts(plat::Data(data, data + size));
    if (!accounts) return 0;
    if (!accounts->is_object() || accounts->size() > 2) std::abort();
    for (const auto& [platform, account] : accounts->items())
        if (!account["usid"].is_string() || !account["username"].is_string()) std::abort();
    return 0;
}

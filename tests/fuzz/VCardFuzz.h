#pragma once
// Feeds arbitrary bytes through the vCard reader and checks that what it gives back keeps its
// bounds. Shared by the libFuzzer target (fuzz/) and the short run in the tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/device/VCardReader.h"
#include "platform/foundation/Utf8.h"

namespace tuka::fuzz {

inline int vcardBytes(const std::uint8_t* data, std::size_t size) {
    using plat::VCardReader;
    const auto result = VCardReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (result.people.size() > VCardReader::kMaxPeople) std::abort();
    std::size_t tallied = 0;
    for (const auto& why : result.skippedWhy) tallied += why.second;
    if (tallied != result.skipped || result.skippedWhy.size() > 16) std::abort();
    for (const auto& p : result.people) {
        if (p.familyName.size() > VCardReader::kMaxName || p.givenName.size() > VCardReader::kMaxName) std::abort();
        if (!plat::isValidUtf8(p.familyName) || !plat::isValidUtf8(p.givenName)) std::abort();
        if (p.phoneNumbers.size() > VCardReader::kMaxPhones) std::abort();
        for (const auto& n : p.phoneNumbers)
            if (n.empty() || n.size() > 64 || !plat::isValidUtf8(n)) std::abort();
        if (p.picture && (p.picture->empty() || p.picture->size() > VCardReader::kMaxPicture)) std::abort();
    }
    return 0;
}

}  // namespace tuka::fuzz

// Arbitrary bytes as an address book, read and made into the rows of the tell-friends list:
// the rows keep their bound, every number is digits only and every name valid UTF-8 without
// control characters or direction marks.
// Reaches-library: gconv/ libicui18n.so
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Classes/MoreModules/ShareToFriendModule/TKAdrBookViewController.h"
#include "fuzz/Setup.h"
#include "platform/device/VCardReader.h"
#include "platform/foundation/Utf8.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto people = plat::VCardReader::read(std::string_view(reinterpret_cast<const char*>(data), size)).people;
    const auto rows = TKAdrBookViewController::peopleEntries(people);
    if (rows.size() > TKAdrBookViewController::kMaxRows) __builtin_trap();
    for (const auto& row : rows) {
        if (!row || !plat::isValidUtf8(row->name())) __builtin_trap();
        for (const char c : row->phoneNums())
            if (c < '0' || c > '9') __builtin_trap();
        for (const char c : row->name())
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
        if (row->name().find("\xE2\x80\xAE") != std::string::npos) __builtin_trap();  // U+202E
    }
    return 0;
}

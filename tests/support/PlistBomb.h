#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace tuka::test {

// A binary property list whose top is an array of `count` references (or a dictionary of
// `count` keys) to one text of `length` bytes: about count * 4 + length bytes on disk, count *
// length once read.
inline plat::Data propertyListBomb(bool dictionary, std::uint32_t count, std::uint32_t length) {
    plat::Data out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint32_t> offsets;
    auto put = [&out](std::uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // Object 0: the top; 1: the text; 2...: the keys.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.push_back(dictionary ? 0xDF : 0xAF);
    out.push_back(0x12);
    put(count, 4);
    if (dictionary)
        for (std::uint32_t i = 0; i < count; ++i) put(2 + i, 4);
    for (std::uint32_t i = 0; i < count; ++i) put(1, 4);
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.push_back(0x5F);
    out.push_back(0x12);
    put(length, 4);
    out.insert(out.end(), length, 'a');
    if (dictionary) {
        for (std::uint32_t i = 0; i < count; ++i) {
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            const std::string key = "k" + std::to_string(i);
            out.push_back(static_cast<std::uint8_t>(0x50 | key.size()));
            out.insert(out.end(), key.begin(), key.end());
        }
    }
    const std::size_t table = out.size();
    for (std::uint32_t o : offsets) put(o, 4);
    out.insert(out.end(), 6, 0);
    out.push_back(4);
    out.push_back(4);
    put(offsets.size(), 8);
    put(0, 8);
    put(table, 8);
    return out;
}

}  // namespace tuka::test

#pragma once
// Feeds arbitrary text through the record store's condition parser, plain and with "%@"
// arguments. Shared by the libFuzzer target (fuzz/) and the short run in the tests.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "orvan-framework/Library/OVPredicate.h"

namespace tuka::fuzz {

// Counts the levels of a parsed condition without recursion.
inline int nestingOf(const OVPredicate& p) {
    struct Item {
        const OVPredicate* p;
        int depth;
    };
    std::vector<Item> todo{{&p, 0}};
    int deepest = 0;
    while (!todo.empty()) {
        const Item item = todo.back();
        todo.pop_back();
        if (item.depth > deepest) deepest = item.depth;
        for (const auto& part : item.p->subpredicates()) todo.push_back({&part, item.depth + 1});
    }
    return deepest;
}

inline int conditionBytes(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto p = OVPredicate::parse(text, &error)) {
        // What the parser reads, the store must be able to run.
        if (nestingOf(*p) > OVPredicate::kMaxLevels) __builtin_trap();
    }
    static const std::vector<plat::Value> args = {"name", 1, plat::Value::array({"a", 2}), nullptr};
    (void)OVPredicate::parse(text, args, &error);
    return 0;
}

}  // namespace tuka::fuzz

/*
 * Versions of first, last, each and eachWithIndex for decoded plat::Value arrays. For a non-array
 * or empty value, first and last give nullopt and the iterators never call the block.
 */
#include "orvan-framework/Library/OVAccessors.h"

std::optional<plat::Value> first(const plat::Value& list) {
    if (!list.is_array() || list.empty()) return std::nullopt;
    // Returns a copy of the element, not a reference into the list.
    return list.front();
}

std::optional<plat::Value> last(const plat::Value& list) {
    if (!list.is_array() || list.empty()) return std::nullopt;
    return list.back();
}

void each(const plat::Value& list, const std::function<void(const plat::Value&)>& block) {
    if (!list.is_array()) return;
    for (const auto& element : list) block(element);
}

void eachWithIndex(const plat::Value& list, const std::function<void(const plat::Value&, std::size_t)>& block) {
    if (!list.is_array()) return;
    for (std::size_t i = 0; i < list.size(); ++i) block(list[i], i);
}

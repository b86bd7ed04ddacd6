#pragma once
// First and last elements and iteration of a list, for typed lists and decoded arrays.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"

template <class T>
std::optional<T> first(const std::vector<T>& list) {
    if (list.empty()) return std::nullopt;
    return list.front();
}

template <class T>
std::optional<T> last(const std::vector<T>& list) {
    if (list.empty()) return std::nullopt;
    return list.back();
}

template <class T, class F>
void each(const std::vector<T>& list, F&& block) {
    for (const auto& element : list) block(element);
}

template <class T, class F>
void eachWithIndex(const std::vector<T>& list, F&& block) {
    for (std::size_t i = 0; i < list.size(); ++i) block(list[i], i);
}

// Decoded arrays; anything that is not an array counts as an empty list.
std::optional<plat::Value> first(const plat::Value& list);
std::optional<plat::Value> last(const plat::Value& list);
void each(const plat::Value& list, const std::function<void(const plat::Value&)>& block);
void eachWithIndex(const plat::Value& list, const std::function<void(const plat::Value&, std::size_t)>& block);

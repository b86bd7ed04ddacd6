#pragma once
// What a stand-in was asked (calls, sounds played, addresses handled), kept for tests and the
// log. A long session would otherwise keep every entry: the newest kRecordLimit always stay,
// older ones go in batches.
#include <cstddef>
#include <utility>
#include <vector>

namespace plat {

inline constexpr std::size_t kRecordLimit = 1000;

template <typename T, typename U>
void appendRecord(std::vector<T>& log, U&& entry, std::size_t limit = kRecordLimit) {
    if (log.size() >= 2 * limit) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - limit));
    log.push_back(std::forward<U>(entry));
}

}  // namespace plat

#pragma once
// The pop-ups of one kind on screen (alerts, action sheets), in the order shown, the
// front-most last. A shown pop-up is kept alive by the list until it is dismissed.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace plat {

template <class T>
class ShownList {
public:
    static void add(std::shared_ptr<T> item) { items().push_back(std::move(item)); }
    static void remove(const std::shared_ptr<T>& item) {
        auto& list = items();
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    }
    static std::vector<std::shared_ptr<T>> all() { return items(); }
    static std::shared_ptr<T> frontmost() { return items().empty() ? nullptr : items().back(); }
    // Empties the list and answers what it held.
    static std::vector<std::shared_ptr<T>> takeAll() { return std::exchange(items(), {}); }

private:
    static std::vector<std::shared_ptr<T>>& items() {
        static std::vector<std::shared_ptr<T>> list;
        return list;
    }
};

}  // namespace plat

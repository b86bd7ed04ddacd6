#pragma once
// A running count of the changes to what the screen's drawing reads: a view's geometry, look,
// text, images and state, its place among the views, the windows, the status bar and the
// pop-ups. Each setter of such a value counts; the window looks for what changed only when the
// count moved since its last frame, so a screen at rest costs one comparison a wake.
#include <atomic>
#include <cstdint>

namespace plat {

namespace screen_changes_detail {
inline std::atomic<std::uint64_t> count{0};
}  // namespace screen_changes_detail

inline void noteScreenChange() { screen_changes_detail::count.fetch_add(1, std::memory_order_relaxed); }
inline std::uint64_t screenChanges() { return screen_changes_detail::count.load(std::memory_order_relaxed); }

}  // namespace plat

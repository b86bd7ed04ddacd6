#pragma once
// The user interface is changed on the main thread only. Views and controllers check it in
// their mutators in debug builds (and in any build made with TUKA_ASSERT_MAIN); elsewhere the
// check compiles to nothing. A breach stops the program with the caller's name.
#include <source_location>

#include "platform/foundation/RunLoop.h"

namespace plat {

#if !defined(NDEBUG) || defined(TUKA_ASSERT_MAIN)
[[noreturn]] void mainThreadBreached(const std::source_location& where);

inline void assertMainThread(const std::source_location& where = std::source_location::current()) {
    if (!RunLoop::main().isMainThread()) mainThreadBreached(where);
}
#else
inline void assertMainThread() {}
#endif

}  // namespace plat

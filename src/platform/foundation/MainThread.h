#pragma once
// The user interface is changed on the main thread only. Views and controllers check it in
// their mutators in debug builds (and in any build made with TUKA_ASSERT_MAIN); elsewhere the
// check compiles to nothing. A breach stops the program with the caller's name.
#include "platform/foundation/RunLoop.h"

namespace plat {

#if !defined(NDEBUG) || defined(TUKA_ASSERT_MAIN)
// The caller's place, filled in by the compiler's builtins (which GCC and clang 14 both have,
// unlike the builtin that <source_location> needs).
struct CallSite {
    const char* file;
    unsigned line;
    const char* function;

    static constexpr CallSite here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                   const char* function = __builtin_FUNCTION()) {
        return {file, line, function};
    }
};

[[noreturn]] void mainThreadBreached(const CallSite& where);

inline void assertMainThread(const CallSite& where = CallSite::here()) {
    if (!RunLoop::main().isMainThread()) mainThreadBreached(where);
}
#else
inline void assertMainThread() {}
#endif

}  // namespace plat

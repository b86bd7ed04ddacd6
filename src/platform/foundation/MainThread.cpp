/*
 * Reports a call made off the main thread, printing the caller's file, line and function to
 * stderr, then stopping the program; it exists only in builds where the main-thread check runs.
 */
#include "platform/foundation/MainThread.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

#if !defined(NDEBUG) || defined(TUKA_ASSERT_MAIN)
void mainThreadBreached(const CallSite& where) {
    std::fprintf(stderr, "%s:%u: %s runs off the main thread\n", where.file, where.line, where.function);
    // The header declares this noreturn, so the process must end here and never return to the
    // caller.
    std::abort();
}
#endif

}  // namespace plat

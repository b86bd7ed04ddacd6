#include "platform/foundation/MainThread.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

#if !defined(NDEBUG) || defined(TUKA_ASSERT_MAIN)
void mainThreadBreached(const std::source_location& where) {
    std::fprintf(stderr, "%s:%u: %s runs off the main thread\n", where.file_name(),
                 static_cast<unsigned>(where.line()), where.function_name());
    std::abort();
}
#endif

}  // namespace plat

#pragma once
// Instructions per measured action, which a shared machine's load does not change: run a bench
// under callgrind and each action bracketed by a CountedAction is dumped alone, with its label
// (`valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file=DIR/out BENCH`; each
// dump's "desc: Trigger" line holds the label and its "totals:" line the count, one file per
// thread, the main thread's ending in -01). Run natively, a CountedAction costs a few
// instructions and counts nothing.
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TUKA_BENCH_CALLGRIND 1
#endif

namespace tuka::bench {

inline bool underValgrind() {
#ifdef TUKA_BENCH_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

class CountedAction {
public:
    explicit CountedAction(std::string label) : label_(std::move(label)) {
#ifdef TUKA_BENCH_CALLGRIND
        CALLGRIND_ZERO_STATS;
#endif
    }
    ~CountedAction() {
#ifdef TUKA_BENCH_CALLGRIND
        CALLGRIND_DUMP_STATS_AT(label_.c_str());
#endif
    }
    CountedAction(const CountedAction&) = delete;
    CountedAction& operator=(const CountedAction&) = delete;

private:
    std::string label_;
};

}  // namespace tuka::bench

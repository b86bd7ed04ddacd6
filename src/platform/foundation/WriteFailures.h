#pragma once
// Saves that failed, said once per kind: a full or read-only disk fails every save of a kind
// alike, and one line says so; the data stays in memory and every later save tries again. A
// save of that kind that succeeds lets the next failure be said anew.
#include <string>
#include <string_view>

namespace plat {

class WriteFailures {
public:
    // Notes how a save of `what` ("the user defaults") went, right after it (the reason comes
    // from plat::file::lastWriteError() of this thread). On the first failure since the last
    // success it writes "plat: <what> could not be saved (<reason>); ..." to stderr and answers
    // true, so that a caller with its own log or a waiting person can say it there too.
    static bool note(std::string_view what, bool saved);
    // Says nothing more: a sandbox that cannot be written at all is said once by the program,
    // and a line per kind would only repeat it.
    static void quiet();
};

}  // namespace plat

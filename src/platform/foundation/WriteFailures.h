#pragma once
// Saves that failed, said once per kind and reason: a full or read-only disk fails every save
// of a kind alike, and one line says so, with what became of what the save held, and for a
// write the system refused, the file and the fix. A save of that kind that succeeds lets the
// next failure be said anew.
#include <functional>
#include <string>
#include <string_view>

namespace plat {

class WriteFailures {
public:
    // What became of a failed save's data, said after the reason: the stores whose whole state
    // stays in memory say kKeptInMemory; a log whose lines go unwritten says so instead.
    static constexpr std::string_view kKeptInMemory = "kept in memory, the next save tries again";

    // Notes how a save of `what` ("the user defaults") went, right after it (the reason, the
    // file and the errno come from plat::file's last failed write of this thread). On the first
    // failure for its reason since the last success it writes "plat: <what> could not be saved
    // (<reason>); <then>", and after a write the system refused "; file: <path>; fix: <fix>", to
    // stderr (and to the echo, when one is set) and answers true, so that a caller with its own
    // log can say it there too.
    static bool note(std::string_view what, bool saved, std::string_view then = kKeptInMemory);
    // Also hands each such line to `echo` (a program whose stderr goes to a log file tells its
    // terminal); empty: no echo.
    static void setEcho(std::function<void(const std::string& line)> echo);
    // Says nothing more: a sandbox that cannot be written at all is said once by the program,
    // and a line per kind would only repeat it.
    static void quiet();
};

}  // namespace plat

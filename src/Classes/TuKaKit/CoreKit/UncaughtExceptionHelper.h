#pragma once
// Crash capture. installCrashCapture() runs first thing at launch: an exception nobody catches
// (std::terminate, on any thread; this includes one escaping a run-loop callback) and the fatal
// signals SIGABRT, SIGILL, SIGSEGV, SIGFPE and SIGBUS each write one entry to the exception
// log "exp_log" of the caches folder:
//
//   reason::::<reason>
//   detail:::::(
//       "<call-stack line>",
//       "<call-stack line>"
//   )
//
// then the default handling is put back and the process ends the way it would have ended
// without capture: the signal is raised again, the exception reaches the default handler.
// SIGPIPE is ignored, so that writing to a closed socket fails with EPIPE instead.
//
// A signal handler may interrupt any code, so the signal path takes no lock, allocates
// nothing and waits for no other thread: it fills fixed buffers and appends the entry with one
// write(2) to a path prepared at install time. Only the exception path stops the location
// service, on the main thread.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

inline constexpr const char* UncaughtExceptionHandlerSignalExceptionName = "UncaughtExceptionSignalExceptionName";
inline constexpr const char* UncaughtExceptionHandlerSignalKey = "UncaughtExceptionSignalKey";
inline constexpr const char* UncaughtExceptionHandlerAddressesKey = "UncaughtExceptionAddressesKey";

// Installs the uncaught-exception handler and the fatal-signal handlers, and ignores SIGPIPE.
void installCrashCapture();
// The uncaught-exception handler. Code that catches an exception it cannot handle may hand it
// here; the exception is recorded and raised again. Never returns.
[[noreturn]] void onUncaughtException(std::exception_ptr exception);
// The fatal-signal handler.
void onFatalSignal(int signal);

// An exception as the capture records it.
struct UncaughtExceptionRecord {
    std::string name;
    std::string reason;
    plat::Value userInfo = plat::Value::object();
    std::exception_ptr exception;
};

class UncaughtExceptionHelper {
public:
    // The symbolised call-stack lines of the calling thread from the fifth frame on (the first
    // four are the capture's own), at most five.
    static std::vector<std::string> backtrace();

    // Called first by the handling; nothing to save yet.
    void validateAndSaveCriticalApplicationData();
    // Writes the entry, stops the location service, puts the default handling back and raises
    // the exception again.
    [[noreturn]] void handleException(const UncaughtExceptionRecord& record);

    // "reason::::%@\ndetail:::::%@" with the lines in the platform's list form.
    static std::string entryText(const std::string& reason, const std::vector<std::string>& lines);

    // How the capture stops the location service (run on the main thread); the service sets it
    // when it is made.
    static void setLocationStopper(std::function<void()> stop);

    // Captures so far, of both kinds; from the eleventh on the handlers record nothing.
    static std::atomic<std::int32_t>& captureCount();
};

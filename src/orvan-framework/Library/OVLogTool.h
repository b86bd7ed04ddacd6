#pragma once
// Developer traces on the console. A trace statement is emitted only when the process-wide
// trace level holds its kind's flag; the shipped client sets the level to 0 at launch.
//
//   OVLogVerbose("url={}\npairs={}", url, plat::describe(pairs));   // the client's own kind
//   OVConsoleLog("Error: if_nametoindex error");   // always printed
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "orvan-framework/Library/OVLogFileManagerDefault.h"

enum OVLogFlag : std::uint32_t {
    OVLogFlagError = 1,
    OVLogFlagWarning = 2,
    OVLogFlagInfo = 4,
    OVLogFlagVerbose = 8,
};

enum OVLogLevel : std::uint32_t {
    OVLogLevelOff = 0,
    OVLogLevelError = 1,
    OVLogLevelWarning = 3,
    OVLogLevelInfo = 7,
    OVLogLevelVerbose = 15,
};

// One trace statement as handed to the formatter.
struct OVLogMessage {
    std::uint32_t level = 0;  // the process-wide level in force when the statement ran
    std::uint32_t flag = 0;
    double timestamp = 0;     // seconds since 1970
    std::string file;         // as the compiler names it; the line shows the file name only
    std::string function;
    int line = 0;
    std::string message;
};

class OVLogTool : public std::enable_shared_from_this<OVLogTool> {
public:
    // Made on first use; sets up the console logger and the trace level 7.
    static std::shared_ptr<OVLogTool> sharedInstance();
    ~OVLogTool();
    OVLogTool(const OVLogTool&) = delete;
    OVLogTool& operator=(const OVLogTool&) = delete;

    void setLogLevel(std::uint32_t level);
    // On: a statement's line is written before the statement returns. Off: written in order
    // by a worker thread.
    void setLogSyncEnabled(bool enabled);

    // "%@ | %@ | %@ | %s @ %i | %@": level letter, time, file name, function, line, message.
    std::string formatLogMessage(const OVLogMessage& message) const;

    // Attaches a rolling file logger (1 MiB a file, a new file every hour, 3 files kept) in the
    // default folder, unless one is attached.
    void addDefaultFileLog();
    void removeFileLog();

    std::shared_ptr<OVLogFileManagerDefault> logFileManagerDefault() const;
    bool hasFileLogger() const;

    // On: console lines (OVConsoleLog) go into the attached file log instead of stderr, as the
    // phone keeps them in its device log; without a file log they stay on stderr.
    void setConsoleLinesToFileLog(bool enabled);
    // Writes one console line into the file log when console lines go there; false otherwise.
    bool writeConsoleLine(const std::string& line);

    static std::uint32_t logLevel() { return level_.load(std::memory_order_relaxed); }
    static bool logSyncEnabled() { return sync_.load(std::memory_order_relaxed); }

    // Used by the trace macros.
    void log(OVLogMessage message);

private:
    OVLogTool();
    struct Impl;
    std::unique_ptr<Impl> impl_;

    static inline std::atomic<std::uint32_t> level_{0};  // nothing is traced before set-up
    static inline std::atomic<bool> sync_{true};
};

namespace ovlog {
void emit(std::uint32_t level, std::uint32_t flag, const char* file, const char* function, int line,
          std::string message);
// A console line printed whatever the trace level.
void console(std::string_view text);
}  // namespace ovlog

template <typename... Args>
void OVConsoleLog(fmt::format_string<Args...> format, Args&&... args) {
    ovlog::console(fmt::format(format, std::forward<Args>(args)...));
}

// The arguments are evaluated only when the statement is emitted.
#define OV_LOG_MAYBE(flag, ...)                                                                  \
    do {                                                                                         \
        const std::uint32_t ov_log_level_ = OVLogTool::logLevel();                               \
        if (ov_log_level_ & (flag))                                                              \
            ::ovlog::emit(ov_log_level_, (flag), __FILE__, __func__, __LINE__,                   \
                          ::fmt::format(__VA_ARGS__));                                           \
    } while (0)

#define OVLogError(...) OV_LOG_MAYBE(OVLogFlagError, __VA_ARGS__)
#define OVLogWarn(...) OV_LOG_MAYBE(OVLogFlagWarning, __VA_ARGS__)
#define OVLogInfo(...) OV_LOG_MAYBE(OVLogFlagInfo, __VA_ARGS__)
#define OVLogVerbose(...) OV_LOG_MAYBE(OVLogFlagVerbose, __VA_ARGS__)

/*
 * Sends trace lines to stderr and, when one is attached, to a rolling set of files, either on the
 * caller's thread or through one background worker. formatLogMessage builds each line's final text
 * before it reaches spdlog, so every sink prints the message alone ("%v"). A distributing sink
 * holds the console sink and the optional file sink, and both the synchronous logger and the
 * lazily made asynchronous logger write into it. ovlog::console lines can be redirected straight
 * into the file sink, bypassing the loggers.
 */
#include "orvan-framework/Library/OVLogTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <spdlog/async.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Services.h"

namespace {

constexpr std::size_t kMaxFileBytes = 1024 * 1024;
constexpr double kRollingSeconds = 3600;
constexpr std::size_t kMaxLogFiles = 3;

// Appends the lines to the manager's current file; starts a new one when the file has reached
// its size or age, and keeps only the newest files.
class RollingFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit RollingFileSink(std::shared_ptr<OVLogFileManagerDefault> manager) : manager_(std::move(manager)) {}
    ~RollingFileSink() override { closeFile(); }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        // Age is checked before writing: the first line after an hour closes the file, and the
        // open below starts a new one for that line.
        if (fd_ >= 0 && plat::Clock::now() - openedAt_ >= kRollingSeconds) closeFile();
        // When no file can be created or opened, the line is dropped; the next line tries again.
        if (fd_ < 0 && !openFile()) return;
        const char* p = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            // A write interrupted by a signal is retried, and a partial write advances and writes
            // the rest; any other failure abandons the remainder.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        written_ += line.size() - left;
        // Size is checked after the line, so a file can pass 1 MiB by one line: at 1 048 000
        // bytes, a 600-byte line makes 1 048 600 ≥ 1 048 576, and the next line opens a new file.
        if (written_ >= kMaxFileBytes) closeFile();
    }
    void flush_() override {
        if (fd_ >= 0) ::fsync(fd_);
    }

private:
    bool openFile() {
        auto path = manager_->createNewLogFile();
        if (!path) return false;
        fd_ = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd_ < 0) return false;
        openedAt_ = plat::Clock::now();
        written_ = 0;
        // Pruning after the new file exists keeps at most three files, the new one included.
        manager_->deleteOldLogFiles(kMaxLogFiles);
        return true;
    }
    void closeFile() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::shared_ptr<OVLogFileManagerDefault> manager_;
    int fd_ = -1;
    double openedAt_ = 0;
    std::size_t written_ = 0;
};

const char* levelLetter(std::uint32_t level) {
    switch (level) {
        // The letter comes from the process-wide level carried in the message, not from the
        // statement's flag: level 7 prints "I" for every statement, and 15, like any value not
        // listed, prints "D".
        case OVLogLevelOff: return "O";
        case OVLogLevelError: return "E";
        case OVLogLevelWarning: return "W";
        case OVLogLevelInfo: return "I";
        default: return "D";
    }
}

// The platform's standard date text: "2014-05-06 07:08:09 +0000".
std::string dateText(double seconds) {
    // Fractions of a second are dropped and the time is converted to UTC, matching the fixed
    // +0000.
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buf;
}

}  // namespace

struct OVLogTool::Impl {
    // Both loggers deliver to one sink that fans out to the console and, when attached, the
    // file; lines are formatted before they reach it.
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
    std::shared_ptr<spdlog::details::thread_pool> pool;  // made when first needed
    std::shared_ptr<spdlog::logger> syncLogger;
    std::shared_ptr<spdlog::async_logger> asyncLogger;
    mutable std::mutex mutex;
    std::shared_ptr<OVLogFileManagerDefault> fileManager;
    std::shared_ptr<RollingFileSink> fileLogger;
    bool consoleToFile = false;

    struct Delivery {
        std::shared_ptr<spdlog::logger> logger;
        std::shared_ptr<spdlog::details::thread_pool> pool;  // kept alive while in use
    };

    Delivery delivery(bool sync) {
        std::lock_guard lock(mutex);
        if (sync) return {syncLogger, nullptr};
        if (!asyncLogger) {
            // A queue of 8192 lines and a single worker keep lines in call order; with the block
            // policy a caller waits when the queue is full instead of losing lines.
            pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
            asyncLogger = std::make_shared<spdlog::async_logger>("OVLogToolAsync", sinks, pool,
                                                                 spdlog::async_overflow_policy::block);
            asyncLogger->set_level(spdlog::level::trace);
        }
        // The pool is returned together with the logger, so a concurrent stopAsync cannot destroy
        // it while this caller is still enqueuing.
        return {asyncLogger, pool};
    }

    // Lets the worker write every queued line and stop, so that later lines cannot overtake
    // them (the last holder of the pool waits for it).
    void stopAsync() {
        std::shared_ptr<spdlog::async_logger> logger;
        std::shared_ptr<spdlog::details::thread_pool> oldPool;
        {
            std::lock_guard lock(mutex);
            logger = std::move(asyncLogger);
            oldPool = std::move(pool);
        }
        // These are released outside the lock, so waiting for the worker to drain does not hold
        // the mutex that delivery and the file-log calls take.
        logger.reset();
        oldPool.reset();
    }
};

std::shared_ptr<OVLogTool> OVLogTool::sharedInstance() {
    return plat::Singleton<OVLogTool>::instance([] { return std::shared_ptr<OVLogTool>(new OVLogTool()); });
}

OVLogTool::OVLogTool() : impl_(std::make_unique<Impl>()) {
    auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    // The line arrives fully formatted, so this sink adds nothing to it.
    console->set_pattern("%v");
    impl_->sinks->add_sink(console);
    impl_->syncLogger = std::make_shared<spdlog::logger>("OVLogTool", impl_->sinks);
    impl_->syncLogger->set_level(spdlog::level::trace);
    level_.store(OVLogLevelInfo);
}

OVLogTool::~OVLogTool() { impl_->stopAsync(); }

void OVLogTool::setLogLevel(std::uint32_t level) { level_.store(level); }

void OVLogTool::setLogSyncEnabled(bool enabled) {
    sync_.store(enabled);
    // Turning sync on first drains the queued lines, so the synchronous lines that follow cannot
    // overtake them; turning it off starts nothing until the next log call.
    if (enabled) impl_->stopAsync();
}

std::string OVLogTool::formatLogMessage(const OVLogMessage& m) const {
    return fmt::format("{} | {} | {} | {} @ {} | {}", levelLetter(m.level), dateText(m.timestamp),
                       plat::file::lastComponent(m.file), m.function, m.line, m.message);
}

void OVLogTool::log(OVLogMessage message) {
    const std::string line = formatLogMessage(message);
    // Every statement goes out at info level, and both loggers accept trace and above, so nothing
    // is filtered here; the flag test already ran in the macro.
    const auto delivery = impl_->delivery(logSyncEnabled());
    delivery.logger->info(line);
}

void OVLogTool::addDefaultFileLog() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->fileLogger) return;
    // The file manager is kept after removeFileLog, so attaching again reuses the same folder.
    if (!impl_->fileManager) impl_->fileManager = std::make_shared<OVLogFileManagerDefault>();
    impl_->fileLogger = std::make_shared<RollingFileSink>(impl_->fileManager);
    impl_->fileLogger->set_pattern("%v");
    impl_->sinks->add_sink(impl_->fileLogger);
}

void OVLogTool::removeFileLog() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->fileLogger) return;
    impl_->sinks->remove_sink(impl_->fileLogger);
    // A console line that already took the sink in writeConsoleLine can still write to it, because
    // its shared pointer keeps the sink alive.
    impl_->fileLogger.reset();
}

std::shared_ptr<OVLogFileManagerDefault> OVLogTool::logFileManagerDefault() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->fileManager;
}

bool OVLogTool::hasFileLogger() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->fileLogger != nullptr;
}

void OVLogTool::setConsoleLinesToFileLog(bool enabled) {
    std::lock_guard lock(impl_->mutex);
    impl_->consoleToFile = enabled;
}

bool OVLogTool::writeConsoleLine(const std::string& line) {
    std::shared_ptr<RollingFileSink> sink;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->consoleToFile) return false;
        sink = impl_->fileLogger;
    }
    // The sink is used outside Impl's mutex; base_sink::log takes the sink's own mutex and formats
    // with its "%v" pattern.
    if (!sink) return false;
    spdlog::details::log_msg message("OVLogTool", spdlog::level::info, line);
    sink->log(message);
    return true;
}

namespace ovlog {

void emit(std::uint32_t level, std::uint32_t flag, const char* file, const char* function, int line,
          std::string message) {
    OVLogMessage m;
    m.level = level;
    m.flag = flag;
    m.timestamp = plat::Clock::now();
    m.file = file ? file : "";
    m.function = function ? function : "";
    m.line = line;
    m.message = std::move(message);
    OVLogTool::sharedInstance()->log(std::move(m));
}

void console(std::string_view text) {
    // Like the platform's console: local time with milliseconds, program name and pid.
    const double now = plat::Clock::now();
    const plat::LocalTime t = plat::Clock::local(plat::Date{now});
    const std::string line =
        fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03} {}[{}] {}", t.year, t.month, t.day, t.hour, t.minute,
                    t.second, t.millisecond, program_invocation_short_name, ::getpid(), text);
    // Looks only for an existing tool. With no redirection, or no file sink attached, the line
    // falls through to stderr.
    if (auto tool = plat::Singleton<OVLogTool>::existing(); tool && tool->writeConsoleLine(line)) return;
    // A local mutex keeps concurrent console lines from interleaving on stderr.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace ovlog

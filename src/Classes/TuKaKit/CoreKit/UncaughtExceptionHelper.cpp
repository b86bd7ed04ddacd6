#include "Classes/TuKaKit/CoreKit/UncaughtExceptionHelper.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

namespace {

constexpr int kFatalSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS};
constexpr int kSkippedFrames = 4;
constexpr int kMaxLines = 5;
constexpr std::int32_t kMaxCaptures = 10;
// How long a crashing background thread waits for the main thread to stop the location
// service; a main thread that is blocked must not keep the process from ending.
constexpr auto kMainThreadWait = std::chrono::seconds(1);

// The handlers run here, so that a stack overflow (hostile input nested too deep) is still
// recorded: the overflowed stack has no room left for the handler.
constexpr std::size_t kSignalStackSize = 256 * 1024;
alignas(16) char gSignalStack[kSignalStackSize];

std::terminate_handler gPreviousTerminate = nullptr;
std::atomic<bool> gInTerminate{false};

// What the signal path needs, prepared beforehand: the log's path, and the phone number and
// time-zone offset of the entry's stamp (double-buffered so that a handler never reads one
// half-written).
char gLogPath[4096];
struct Stamp {
    char phone[64];
    long gmtOffset;
};
Stamp gStamps[2];
std::atomic<int> gStampIndex{0};
plat::ObserverToken gLoginObserver;

void refreshStamp() {
    const int next = 1 - gStampIndex.load();
    Stamp& s = gStamps[next];
    const std::optional<std::string> phone = TKSharedState::current()->phoneNumber();
    const std::string text = phone.value_or("(null)");
    const std::size_t n = std::min(text.size(), sizeof s.phone - 1);
    std::memcpy(s.phone, text.data(), n);
    s.phone[n] = '\0';
    s.gmtOffset = plat::Clock::local(plat::Date{plat::Clock::now()}).gmtOffset;
    gStampIndex.store(next);
}

// ---- Async-signal-safe pieces: fixed buffers, no allocation, no locks. ----

struct FixedText {
    char data[8192];
    std::size_t len = 0;

    void add(const char* s, std::size_t n) {
        n = std::min(n, sizeof data - len);
        std::memcpy(data + len, s, n);
        len += n;
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    void addNumber(long long v, int width = 0) {
        char digits[24];
        int n = 0;
        const bool negative = v < 0;
        unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        while (n < width) digits[n++] = '0';
        if (negative) add("-", 1);
        while (n) add(&digits[--n], 1);
    }
};

// "yyyy-MM-dd HH:mm:ss" of local wall time, by arithmetic alone.
void addLocalTime(FixedText& out, double now, long gmtOffset) {
    long long secs = static_cast<long long>(now) + gmtOffset;
    long long days = secs / 86400;
    long long rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    const plat::calendar::CivilDay civil = plat::calendar::civilFromDays(days);
    const long long day = civil.day, month = civil.month, year = civil.year;
    out.addNumber(year, 4);
    out.add("-");
    out.addNumber(month, 2);
    out.add("-");
    out.addNumber(day, 2);
    out.add(" ");
    out.addNumber(rem / 3600, 2);
    out.add(":");
    out.addNumber(rem / 60 % 60, 2);
    out.add(":");
    out.addNumber(rem % 60, 2);
}

// Appends the detail list of the call stack of the calling thread, skipping this function and
// the three frames above it (the handler and the signal trampoline among them).
__attribute__((noinline)) void addSignalBacktrace(FixedText& out) {
    void* frames[kSkippedFrames + kMaxLines];
    const int total = ::backtrace(frames, kSkippedFrames + kMaxLines);
    const int start = std::min(total, kSkippedFrames);
    const int count = std::min(total - start, kMaxLines);

    // The symbols come back through a pipe: backtrace_symbols_fd allocates nothing.
    char symbols[4096];
    std::size_t symbolsLen = 0;
    int fds[2];
    if (count > 0 && ::pipe2(fds, O_CLOEXEC) == 0) {
        ::backtrace_symbols_fd(frames + start, count, fds[1]);
        ::close(fds[1]);
        ssize_t n;
        while (symbolsLen < sizeof symbols &&
               (n = ::read(fds[0], symbols + symbolsLen, sizeof symbols - symbolsLen)) > 0)
            symbolsLen += static_cast<std::size_t>(n);
        ::close(fds[0]);
    }

    out.add("(");
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        out.add(i ? ",\n    \"" : "\n    \"");
        // Line i of the symbols, or the bare address when there is none.
        const char* line = symbols + pos;
        std::size_t len = 0;
        while (pos + len < symbolsLen && symbols[pos + len] != '\n') ++len;
        if (len) {
            // "binary(symbol+offset) [address]", as backtrace_symbols writes it.
            for (std::size_t k = 0; k < len; ++k) {
                if (line[k] == '[' && k && line[k - 1] == ')') out.add(" ", 1);
                out.add(line + k, 1);
            }
            pos += len + 1;
        } else {
            out.add("?? [0x");
            static const char hex[] = "0123456789abcdef";
            const auto addr = reinterpret_cast<std::uintptr_t>(frames[start + i]);
            for (int shift = static_cast<int>(sizeof addr * 8) - 4; shift >= 0; shift -= 4)
                out.add(&hex[(addr >> shift) & 0xf], 1);
            out.add("]");
        }
        out.add("\"");
    }
    out.add("\n)");
}

// One write, so that the entry never interleaves with another writer's; a log of 1 MiB or more
// starts over first.
void appendToExceptionLog(const FixedText& entry) {
    if (!gLogPath[0]) return;
    const int fd = ::open(gLogPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // A full log takes this entry too: the next ordinary entry starts it over and keeps the
    // crash records, which emptying it here would lose. Only a log this entry would take past
    // what is read back is emptied first.
    struct stat st;
    if (::fstat(fd, &st) == 0 && std::uint64_t(st.st_size) + entry.len > TKFileUtil::kExceptionLogReadLimit &&
        ::ftruncate(fd, 0) != 0) {
        // Appending to the full log still beats losing the entry.
    }
    std::size_t done = 0;
    while (done < entry.len) {
        const ssize_t n = ::write(fd, entry.data + done, entry.len - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

void restoreDefaultHandling() {
    std::set_terminate(gPreviousTerminate);
    for (int sig : kFatalSignals) ::signal(sig, SIG_DFL);
}

// ---- The exception path: ordinary code, on the thread that threw. ----

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

void describeException(const std::exception_ptr& e, std::string& name, std::string& reason) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        name = demangle(typeid(ex).name());
        reason = ex.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        name = type ? demangle(type->name()) : std::string("unknown");
        reason = name;
    }
}

// Ends the process the way it would have ended without capture.
[[noreturn]] void raiseAgain(const std::exception_ptr& e) {
    if (e && !gInTerminate.load()) std::rethrow_exception(e);
    const std::terminate_handler previous = gPreviousTerminate;
    std::set_terminate(previous);
    if (previous) previous();
    std::abort();
}

plat::Hook<void()>& locationStopper() {
    static auto& hook = plat::Hook<void()>::make();
    return hook;
}

void stopLocationService() {
    const std::function<void()> stop = locationStopper().get();
    if (!stop) return;
    if (plat::RunLoop::main().isMainThread()) {
        stop();
        return;
    }
    struct Done {
        std::mutex lock;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    plat::RunLoop::main().post([done, stop] {
        stop();
        std::lock_guard g(done->lock);
        done->done = true;
        done->cv.notify_all();
    });
    std::unique_lock lock(done->lock);
    done->cv.wait_for(lock, kMainThreadWait, [&] { return done->done; });
}

__attribute__((noinline)) void terminateHandler() {
    if (std::exception_ptr e = std::current_exception()) {
        gInTerminate.store(true);
        onUncaughtException(e);
    }
    raiseAgain(nullptr);
}

}  // namespace

void UncaughtExceptionHelper::setLocationStopper(std::function<void()> stop) {
    locationStopper().set(std::move(stop));
}

std::atomic<std::int32_t>& UncaughtExceptionHelper::captureCount() {
    static std::atomic<std::int32_t> count{0};
    return count;
}

void installCrashCapture() {
    // Prepared now, for the signal path.
    const std::string path = plat::file::join(TKFileUtil::cachePath(), "exp_log");
    if (path.size() < sizeof gLogPath) std::memcpy(gLogPath, path.c_str(), path.size() + 1);
    refreshStamp();
    if (!gLoginObserver)
        gLoginObserver = plat::NotificationCenter::defaultCenter().addObserver(
            "ID_kChangeUserLogin", [](const plat::Notification&) { refreshStamp(); });
    {
        // The first backtrace loads the unwinder; after that it allocates nothing.
        void* frames[2];
        (void)::backtrace(frames, 2);
    }

    const std::terminate_handler previous = std::set_terminate(terminateHandler);
    if (previous != terminateHandler) gPreviousTerminate = previous;

    // The main thread's; other threads overflowing their stack end unrecorded.
    stack_t altStack{};
    altStack.ss_sp = gSignalStack;
    altStack.ss_size = sizeof gSignalStack;
    const bool onAltStack = ::sigaltstack(&altStack, nullptr) == 0;

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onFatalSignal;
    action.sa_flags = onAltStack ? SA_ONSTACK : 0;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) ::sigaction(sig, &action, nullptr);
    // A peer that closed its socket is an error of that write, not a crash.
    ::signal(SIGPIPE, SIG_IGN);
}

__attribute__((noinline)) void onFatalSignal(int signal) {
    const int savedErrno = errno;
    if (UncaughtExceptionHelper::captureCount().fetch_add(1) + 1 > kMaxCaptures) {
        // Nothing recorded; the signal takes its default action.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        errno = savedErrno;
        return;
    }
    const Stamp& stamp = gStamps[gStampIndex.load()];
    FixedText entry;
    entry.add("\n【");
    entry.add(stamp.phone);
    entry.add("__");
    addLocalTime(entry, plat::Clock::now(), stamp.gmtOffset);
    entry.add("=======reason::::Signal ");
    entry.addNumber(signal);
    entry.add(" was raised.\ndetail:::::");
    addSignalBacktrace(entry);
    entry.add("】\n");
    appendToExceptionLog(entry);

    restoreDefaultHandling();
    // Blocked while this handler runs; delivered with the default action when it returns.
    ::raise(signal);
    errno = savedErrno;
}

void onUncaughtException(std::exception_ptr exception) {
    if (!exception || UncaughtExceptionHelper::captureCount().fetch_add(1) + 1 > kMaxCaptures)
        raiseAgain(exception);

    UncaughtExceptionRecord record;
    describeException(exception, record.name, record.reason);
    record.exception = exception;
    // A C++ exception carries no call stack of its own; the stack is still whole here, since
    // nothing has been unwound on the way to an uncaught exception's handler.
    plat::Value lines = plat::Value::array();
    for (auto& line : UncaughtExceptionHelper::backtrace()) lines.push_back(std::move(line));
    record.userInfo[UncaughtExceptionHandlerAddressesKey] = std::move(lines);
    UncaughtExceptionHelper().handleException(record);
}

__attribute__((noinline)) std::vector<std::string> UncaughtExceptionHelper::backtrace() {
    void* frames[kSkippedFrames + kMaxLines];
    const int total = ::backtrace(frames, kSkippedFrames + kMaxLines);
    const int start = std::min(total, kSkippedFrames);
    const int count = std::min(total - start, kMaxLines);
    std::vector<std::string> lines;
    if (count <= 0) return lines;
    std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames + start, count), std::free);
    for (int i = 0; i < count; ++i) lines.emplace_back(symbols ? symbols.get()[i] : "??");
    return lines;
}

void UncaughtExceptionHelper::validateAndSaveCriticalApplicationData() {}

std::string UncaughtExceptionHelper::entryText(const std::string& reason, const std::vector<std::string>& lines) {
    std::string detail = "(";
    for (std::size_t i = 0; i < lines.size(); ++i) detail += (i ? ",\n    \"" : "\n    \"") + lines[i] + "\"";
    detail += "\n)";
    return "reason::::" + reason + "\ndetail:::::" + detail;
}

void UncaughtExceptionHelper::handleException(const UncaughtExceptionRecord& record) {
    validateAndSaveCriticalApplicationData();

    std::vector<std::string> lines;
    if (auto it = record.userInfo.find(UncaughtExceptionHandlerAddressesKey);
        it != record.userInfo.end() && it->is_array())
        for (const auto& line : *it)
            if (line.is_string()) lines.push_back(line.get<std::string>());
    TKFileUtil::writeException(entryText(record.reason, lines));

    stopLocationService();
    restoreDefaultHandling();

    if (record.name == UncaughtExceptionHandlerSignalExceptionName) {
        if (auto it = record.userInfo.find(UncaughtExceptionHandlerSignalKey);
            it != record.userInfo.end() && it->is_number_integer())
            ::raise(it->get<int>());
        std::abort();
    }
    raiseAgain(record.exception);
}

/*
 * Checks installCrashCapture and UncaughtExceptionHelper by crashing forked children. Each child
 * installs the capture and fails in one way, and the parent then reads the exception log at
 * cachePath/exp_log. A fatal signal writes one entry, and the child still dies by that signal. An
 * escaping C++ exception writes its what() text and ends in SIGABRT. The StopMarker timer records
 * whether the location service was stopped and on which thread, which separates the signal path
 * from the exception path.
 */
#include "Classes/TuKaKit/CoreKit/UncaughtExceptionHelper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "support/PlatformTest.h"

namespace {

// Records how a child ended; exitCode stays -1 when the child was killed by a signal.
struct Ending {
    bool signaled = false;
    int signal = 0;
    int exitCode = -1;
};

// Runs body in a forked child that must end by itself. An exception leaving body finds no
// handler (as in the application), instead of the test framework's.
Ending runChild(const std::function<void()>& body) {
    // Flushing first keeps buffered output from being written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    // In the child, _exit skips atexit handlers and the test framework's teardown, so only the
    // capture's own effects remain.
    if (pid == 0) {
        ::alarm(20);  // a capture that hangs ends as SIGALRM
        [&]() noexcept { body(); }();
        ::_exit(0);
    }
    int status = 0;
    // The parent waits for that one child and decodes whether it exited or was signalled.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    Ending e;
    e.signaled = WIFSIGNALED(status);
    e.signal = e.signaled ? WTERMSIG(status) : 0;
    e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return e;
}

// A stand-in of the location service's duty-cycle timer that tells on which thread the
// service was stopped.
class StopMarker : public plat::Timer {
public:
    explicit StopMarker(std::string path) : path_(std::move(path)) {}
    // Writes the name of the calling thread's kind to the marker file; if the file is absent, the
    // service was never stopped.
    void invalidate() override {
        valid_ = false;
        plat::file::writeAtomic(path_, plat::RunLoop::main().isMainThread() ? "main" : "other");
    }
    bool isValid() const override { return valid_; }
    // The remaining overrides only satisfy plat::Timer and do nothing.
    double interval() const override { return 3.0; }
    void fire() override {}
    void setPaused(bool) override {}
    bool isPaused() const override { return false; }

private:
    std::string path_;
    bool valid_ = true;
};

// volatile keeps the store from being optimised away, and noinline gives it a frame of its own.
// no_sanitize keeps the undefined-behaviour checker from reporting the store first, so the process
// gets a real SIGSEGV.
__attribute__((noinline, no_sanitize("undefined"))) void writeThroughNull() {
    volatile int* volatile p = nullptr;
    *p = 1;
}

class CrashCaptureTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        plat::Clock::setTimeZone("Asia/Shanghai");  // the virtual clock shows 2025-12-06 13:46:40
        // The starting phone number; tests that log in later expect their new number instead.
        TKGlobalSetting::sharedInstance()->setPhoneNumber("13800138000");
        // The crash log is exp_log in the cache directory, and the marker sits in the test's root.
        log = plat::file::join(TKFileUtil::cachePath(), "exp_log");
        marker = plat::file::join(root(), "location-stopped");
    }
    void TearDown() override {
        plat::Clock::setTimeZone("");
        PlatformTest::TearDown();
    }

    void installWithMarker() const {
        installCrashCapture();
        // The marker replaces the service's timer after installation, so stopping the service
        // shows up as a file.
        LocationService::sharedInstance()->setLocateTimer(std::make_shared<StopMarker>(marker));
    }

    std::string logText() const { return plat::file::readText(log).value_or(""); }

    // The one entry of the log: phone, time, reason and the call-stack lines.
    struct Entry {
        std::string phone, time, reason;
        int lines = 0;
    };
    static std::optional<Entry> onlyEntry(const std::string& text) {
        // The whole text must be one entry: a newline, then 【phone__time=======reason::::text,
        // then detail:::::( and )】. The lines between them are comma-separated stack lines of four
        // spaces and a quoted string containing a space. A second entry or any extra text fails
        // the match.
        static const std::regex shape(
            "\n【([^\n]*)__(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)=======reason::::([^\n]*)\n"
            "detail:::::\\(((?:\n    \"[^\"\n]* [^\"\n]*\",)*\n    \"[^\"\n]* [^\"\n]*\")?\n\\)】\n");
        std::smatch m;
        if (!std::regex_match(text, m, shape)) return std::nullopt;
        Entry e{m[1], m[2], m[3], 0};
        const std::string lines = m[4];
        // Each stack line starts with a newline and four spaces before its quote, so counting that
        // prefix counts the lines.
        for (std::size_t at = 0; (at = lines.find("\n    \"", at)) != std::string::npos; ++at) ++e.lines;
        return e;
    }

    std::string log;
    std::string marker;
};

// Recurses until the stack is gone, as a parser without a depth bound would on hostile input.
volatile int gDepthLimit = 1 << 30;  // never reached: the stack ends first
__attribute__((noinline)) int overflowStack(int depth) {
    // A volatile 512-byte array in every call makes each frame use stack. Adding to the result
    // after the recursive call keeps the compiler from turning the recursion into a loop.
    volatile char frame[512];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (depth >= gDepthLimit) return 0;
    return overflowStack(depth + 1) + frame[(depth + 1) % sizeof frame];
}
void overflowTheStack() { (void)overflowStack(0); }

void raiseFpe() { ::raise(SIGFPE); }
void raiseBus() { ::raise(SIGBUS); }

TEST_F(CrashCaptureTest, FatalSignalWritesOneEntryAndEndsWithTheSignal) {
    struct Case {
        const char* what;
        void (*crash)();
        int signal;
    };
    const Case cases[] = {
        {"null write", writeThroughNull, SIGSEGV},
        {"stack overflow", overflowTheStack, SIGSEGV},
        {"abort", [] { std::abort(); }, SIGABRT},
        {"illegal instruction", [] { __builtin_trap(); }, SIGILL},
        {"floating-point error", raiseFpe, SIGFPE},
        {"bus error", raiseBus, SIGBUS},
    };
    for (const auto& c : cases) {
        // The log is removed each round, so each crash has to leave exactly one entry by itself.
        plat::file::remove(log);
        const Ending end = runChild([&] {
            installWithMarker();
            // A login after start-up shows in the record.
            TKGlobalSetting::sharedInstance()->setPhoneNumber("13900139000");
            plat::NotificationCenter::defaultCenter().post("ID_kChangeUserLogin");
            c.crash();
        });
        // The child must still die by the original signal after the entry is written.
        EXPECT_TRUE(end.signaled) << c.what;
        EXPECT_EQ(end.signal, c.signal) << c.what;
        const auto entry = onlyEntry(logText());
        ASSERT_TRUE(entry) << c.what << ":\n" << logText();
        // The reason names the signal by its number.
        EXPECT_EQ(entry->reason, "Signal " + std::to_string(c.signal) + " was raised.") << c.what;
        EXPECT_EQ(entry->phone, "13900139000");
        EXPECT_EQ(entry->time, "2025-12-06 13:46:40");
        EXPECT_GE(entry->lines, 1) << c.what;
        EXPECT_LE(entry->lines, 5) << c.what;
        // The signal path never waits for the main thread.
        EXPECT_FALSE(plat::file::exists(marker)) << c.what;
    }
    struct stat st {};
    // The log file is created readable and writable by its owner only, mode 0600.
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A crash never empties a log that still reads back: the records of earlier crashes stay, and
// the next ordinary entry starts the log over keeping them. Only a log the entry would take past
// what is read back starts over here.
TEST_F(CrashCaptureTest, AFullLogTakesTheCrashAndKeepsEarlierRecords) {
    const std::string earlier = "\n【(null)__2025-12-01 08:00:00=======reason::::Signal 11 was raised.\ndetail:::::(\n)】\n";
    const std::size_t readLimit = TKFileUtil::kExceptionLogReadLimit;
    // The sizes are just under 1 MiB, exactly 1 MiB, 16 KiB under the read limit, and the read
    // limit itself.
    for (const std::size_t size : {std::size_t(1048575), std::size_t(1048576), readLimit - 16384, readLimit}) {
        SCOPED_TRACE(size);
        // An earlier crash's record, then ordinary entries up to the size.
        std::string text = earlier;
        while (text.size() < size) {
            const std::string head = "\n【(null)__2025-12-01 08:00:01=======code:";
            // room is what the next filler may hold after its header and closing mark. Fillers
            // take 4000 bytes until at most 4100 remain, and then the last filler takes exactly
            // what is left, so the text ends at the size.
            const std::size_t room = size - text.size() - head.size() - std::string("】\n").size();
            text += head + std::string(room > 4000 + 100 ? 4000 : room, '7') + "】\n";  // the last one fills
        }
        ASSERT_EQ(text.size(), size);
        ASSERT_TRUE(plat::file::writeAtomic(log, text));
        const Ending end = runChild([&] {
            installCrashCapture();
            writeThroughNull();
        });
        EXPECT_EQ(end.signal, SIGSEGV);
        text = logText();
        // At the read limit the old content is not kept, and the log holds just the new crash.
        if (size == readLimit) {
            EXPECT_TRUE(onlyEntry(text)) << "a log past what reads back holds only the new entry";
            continue;
        }
        ASSERT_GT(text.size(), size);
        // Below the limit the crash entry is appended, and everything from the old size on is that
        // single entry.
        EXPECT_TRUE(onlyEntry(text.substr(size))) << "appended after the old content";
        // Only a log at or above kExceptionLogLimit is started over by the next ordinary entry.
        if (size < TKFileUtil::kExceptionLogLimit) continue;
        // The next ordinary entry starts over with both crash records.
        TKFileUtil::writeMaskedException("code:1");
        // writeMaskedException has started the log over but kept both signal records, the earlier
        // one first, followed by its own entry, all in under 20000 bytes.
        const std::string kept = logText();
        EXPECT_LT(kept.size(), 20000u);
        EXPECT_EQ(kept.find(earlier), 0u);
        EXPECT_NE(kept.find("=======reason::::Signal 11 was raised.", earlier.size()), std::string::npos);
        EXPECT_NE(kept.find("=======code:1】"), std::string::npos);
    }
}

TEST_F(CrashCaptureTest, BrokenPipeIsAnErrorNotACrash) {
    const Ending end = runChild([&] {
        // Once the capture is installed, SIGPIPE does not end the process. The write to a pipe
        // with no reader fails with EPIPE, the child exits with 0, and no log is written.
        installCrashCapture();
        int fds[2];
        if (::pipe(fds) != 0) ::_exit(2);
        ::close(fds[0]);
        const ssize_t n = ::write(fds[1], "x", 1);
        ::_exit(n == -1 && errno == EPIPE ? 0 : 1);
    });
    EXPECT_FALSE(end.signaled);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_FALSE(plat::file::exists(log));
}

TEST_F(CrashCaptureTest, ExceptionEscapingARunLoopCallback) {
    const Ending end = runChild([&] {
        installWithMarker();
        // The exception leaves the callback through the run loop. Its what() text becomes the
        // reason, and the service is stopped on the main thread.
        plat::RunLoop::main().post([] { throw std::runtime_error("订单状态无效: order 42"); });
        plat::RunLoop::main().runUntilIdle();
    });
    EXPECT_TRUE(end.signaled);
    EXPECT_EQ(end.signal, SIGABRT);  // the default handling of an uncaught exception
    const auto entry = onlyEntry(logText());
    ASSERT_TRUE(entry) << logText();
    EXPECT_EQ(entry->reason, "订单状态无效: order 42");
    // No login happens here, so the phone number set in SetUp is the one recorded.
    EXPECT_EQ(entry->phone, "13800138000");
    EXPECT_EQ(entry->time, "2025-12-06 13:46:40");
    EXPECT_GE(entry->lines, 1);
    EXPECT_LE(entry->lines, 5);
    EXPECT_EQ(plat::file::readText(marker), "main");
}

TEST_F(CrashCaptureTest, ExceptionOnABackgroundThread) {
    const Ending end = runChild([&] {
        installWithMarker();
        plat::RunLoop::main().backgroundWorkStarted();
        // The worker throws while the main thread is inside runUntil below. Its always-false
        // condition keeps the loop running until the capture ends the child, and the 15-second
        // bound stays under the 20-second alarm.
        std::thread([] { throw std::logic_error("from a worker"); }).detach();
        // The main thread runs its loop, as in the application; the worker hands it the stop.
        plat::RunLoop::main().runUntil([] { return false; }, 15.0);
    });
    EXPECT_EQ(end.signal, SIGABRT);
    const auto entry = onlyEntry(logText());
    ASSERT_TRUE(entry) << logText();
    EXPECT_EQ(entry->reason, "from a worker");
    EXPECT_EQ(plat::file::readText(marker), "main");
}

TEST_F(CrashCaptureTest, ExceptionHandedOnFromACatch) {
    const Ending end = runChild([&] {
        installWithMarker();
        try {
            throw std::out_of_range("index 7");
        } catch (...) {
            // A handler that catches everything can pass the exception on. The capture records it
            // and ends with SIGABRT, just as for an exception that escapes.
            onUncaughtException(std::current_exception());
        }
    });
    EXPECT_EQ(end.signal, SIGABRT);
    const auto entry = onlyEntry(logText());
    ASSERT_TRUE(entry) << logText();
    EXPECT_EQ(entry->reason, "index 7");
    EXPECT_EQ(plat::file::readText(marker), "main");
}

TEST_F(CrashCaptureTest, NothingRecordedAfterTenCaptures) {
    const Ending segv = runChild([&] {
        // captureCount is already at the limit, so neither a signal nor an escaping exception
        // writes a record. Each still ends the child in its usual way.
        UncaughtExceptionHelper::captureCount() = 10;
        installCrashCapture();
        writeThroughNull();
    });
    EXPECT_EQ(segv.signal, SIGSEGV);
    const Ending thrown = runChild([&] {
        UncaughtExceptionHelper::captureCount() = 10;
        installCrashCapture();
        // Thrown straight out of the noexcept body, so std::terminate runs.
        throw std::runtime_error("eleventh");
    });
    EXPECT_EQ(thrown.signal, SIGABRT);
    EXPECT_FALSE(plat::file::exists(log));
}

TEST_F(CrashCaptureTest, EntryText) {
    // Stack lines are quoted, indented four spaces and separated by commas; with no lines only the
    // brackets remain.
    EXPECT_EQ(UncaughtExceptionHelper::entryText("r", {"0 a b", "1 c d"}),
              "reason::::r\ndetail:::::(\n    \"0 a b\",\n    \"1 c d\"\n)");
    EXPECT_EQ(UncaughtExceptionHelper::entryText("r", {}), "reason::::r\ndetail:::::(\n)");
}

}  // namespace

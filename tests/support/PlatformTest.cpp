#include "support/PlatformTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

namespace tuka::test {

namespace {

// The sandbox of the process's last test. Work that outlives the test (the logger writes what
// it still holds when the process exits) would make it again after TearDown; it is removed
// once more at exit, after every handler registered later, the logger's included.
std::string& lastRoot() {
    static auto* root = new std::string;  // never destroyed: used at exit
    return *root;
}

// The sandbox of the test before it: the services set up for the next test (before its
// fixture picks its own root) make their folders there.
std::string& previousRoot() {
    static auto* root = new std::string;  // never destroyed: used at exit
    return *root;
}

void removeRoots() {
    std::error_code ec;
    for (const std::string* root : {&previousRoot(), &lastRoot()})
        if (!root->empty()) std::filesystem::remove_all(*root, ec);
}

void removeLastRootAtExit() {
    static const pid_t owner = ::getpid();
    static const bool registered = std::atexit([] {
        // A forked child (a death test) that exits leaves its parent's sandbox alone.
        if (::getpid() != owner) return;
        removeRoots();
    }) == 0;
    (void)registered;
}

}  // namespace

void PlatformTest::SetUp() {
    if (const char* given = std::getenv(kSandboxFromParent); given && *given == '/') {
        // A test program started by a test, to be killed: it never removes what it makes.
        std::error_code ec;
        std::filesystem::create_directories(given, ec);
        ASSERT_FALSE(ec) << "cannot make the sandbox root " << given << ": " << ec.message();
        root_ = given;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tuka-test-XXXXXX";
        const char* dir = ::mkdtemp(templ.data());
        ASSERT_NE(dir, nullptr) << "cannot make a temporary sandbox root";
        root_ = dir;
    }
    previousRoot() = lastRoot();
    lastRoot() = root_;
    removeLastRootAtExit();
    plat::Sandbox::setRoot(root_);
    plat::Clock::useVirtual();
    plat::RunLoop::main().adoptCurrentThread();
    plat::RunLoop::main().reset();
}

void PlatformTest::TearDown() {
    plat::RunLoop::main().reset();
    // Work a test left on any queue (the shared state's serial queue too) ends before the
    // sandbox goes and before the process exits under it.
    plat::RunLoop::main().runUntil(plat::allQueuesIdle, 30);
    plat::waitForBackgroundIdle();
    // Drop what background jobs posted back meanwhile.
    plat::RunLoop::main().reset();
    // What the defaults journal holds goes into the file while the sandbox is still there: the
    // store is dropped only at the next test's start, and would find its journal gone.
    if (const auto defaults = plat::Singleton<plat::UserDefaults>::existing()) defaults->flush();
    if (!root_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

void removeSandboxOfEndedTest() {
    if (lastRoot().empty()) return;
    plat::Services::reset();
    plat::waitForBackgroundIdle();
    removeRoots();
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

std::string outputDir() {
    const char* d = std::getenv("TUKA_TEST_OUTPUT");
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(d && *d ? d : "test-output", ec);
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

void PlatformTest::advance(double seconds) { plat::RunLoop::main().advance(seconds); }

void PlatformTest::runUntilIdle() { plat::RunLoop::main().runUntilIdle(); }

}  // namespace tuka::test

#include "support/PlatformTest.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

namespace tuka::test {

void PlatformTest::SetUp() {
    char templ[] = "/tmp/tuka-test-XXXXXX";
    const char* dir = ::mkdtemp(templ);
    ASSERT_NE(dir, nullptr) << "cannot make a temporary sandbox root";
    root_ = dir;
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
    if (!root_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

void PlatformTest::advance(double seconds) { plat::RunLoop::main().advance(seconds); }

void PlatformTest::runUntilIdle() { plat::RunLoop::main().runUntilIdle(); }

}  // namespace tuka::test

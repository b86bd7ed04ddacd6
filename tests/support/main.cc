#include <gtest/gtest.h>

#include <cstdlib>

#include "DevServer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Services.h"
#include "support/PlatformTest.h"
#ifdef TUKA_TEST_LINKS_CLIENT
#include "app/installServices.h"
#endif

namespace {

// Every test starts from fresh services, whether it runs alone or with all others in one
// process: the process-wide instances of the last test are dropped and the hooks set again.
class FreshServices : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        plat::Services::reset();
#ifdef TUKA_TEST_LINKS_CLIENT
        installServices();
#endif
    }
    void OnTestEnd(const ::testing::TestInfo&) override { tuka::test::removeSandboxOfEndedTest(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshServices);
    // Pictures for docs/ come from the tests' fixed virtual clock; the dev servers' worlds (the
    // times of orders, the taxis cruising around home) follow it there too, so that an
    // unchanged tree draws the same pictures.
    if (const char* docs = std::getenv("TUKA_DOCS_DIR"); docs && *docs)
        tuka::dev::DevServer::setWorldClock([] { return plat::Clock::now(); });
    return RUN_ALL_TESTS();
}

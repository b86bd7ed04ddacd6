#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}

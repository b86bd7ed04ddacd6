#pragma once
// Base fixture: every test gets a fresh sandbox root, the virtual clock, the calling thread as
// the main thread and an empty run loop. A test runs alone in its process (ctest) or with all
// the others in one; either way it starts from fresh services (tests/support/main.cc).
#include <string>

#include <gtest/gtest.h>

namespace tuka::test {

// A test that starts a test program which it will kill names, in this variable of the child's
// environment, a folder inside its own sandbox for the child's sandbox root: the parent's
// TearDown removes it with its own, since a killed child removes nothing.
inline constexpr const char* kSandboxFromParent = "TUKA_TEST_SANDBOX";

// The permission bits of a file, 0 when it does not exist.
unsigned modeOf(const std::string& path);

// Where tests leave pictures for a person (a failed test's screen, the window tests'
// screenshots): TUKA_TEST_OUTPUT, else test-output in the working folder (ctest runs in the
// build folder), so that two trees' runs never overwrite each other. Made when missing;
// answered as an absolute path, for the message that names it.
std::string outputDir();

// Once a test and its fixture are gone: drops the process-wide services (whose last writes,
// the user defaults' and the logger's, would make the sandbox again), lets their background
// work end and removes the sandbox of the test, and again that of the test before it, where
// the services set up before this test's fixture made their folders (tests/support/main.cc).
void removeSandboxOfEndedTest();

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary root of this test's sandbox (removed in TearDown).
    const std::string& root() const { return root_; }
    // Virtual time helpers.
    static void advance(double seconds);
    static void runUntilIdle();

private:
    std::string root_;
};

}  // namespace tuka::test

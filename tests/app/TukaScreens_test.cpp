// The client program `tuka --screens` against a dev server on 127.0.0.1: it launches, lets the
// launch's requests finish, writes home and the open side menu as PNG files and exits 0. With
// TUKA_DOCS_DIR set the pictures go there for a person to look at.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DevServer.h"
#include "app/TKClientProgram.h"
#include "platform/foundation/File.h"
#include "support/PlatformTest.h"

namespace {

class TukaScreens : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_GT(server.start(0), 0);
    }
    void TearDown() override {
        server.stop();
        PlatformTest::TearDown();
    }
    // The program is built next to the test programs.
    static std::string program() {
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tuka").string();
    }

    tuka::dev::DevServer server;
};

TEST_F(TukaScreens, WritesHomeAndTheOpenMenuAndExitsZero) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : root() + "/screens";
    const std::string base = server.apiBase().substr(0, server.apiBase().rfind("/api/v2"));
    const std::string env[] = {
        "TUKA_HOME=" + root() + "/home",
        "TUKA_API_BASE=" + server.apiBase(),
        "TUKA_PAY_BASE=" + server.payBase(),
        "TUKA_NAVTIME_BASE=" + base + "/navtime",
        "TUKA_LOCATION_URL=" + base + "/loc",
    };
    for (const auto& file : {TKClientProgram::kHomeScreenFile, TKClientProgram::kMenuScreenFile})
        std::filesystem::remove(dir + "/" + file);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        execl(program().c_str(), "tuka", "--screens", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    for (const auto& file : {TKClientProgram::kHomeScreenFile, TKClientProgram::kMenuScreenFile}) {
        auto bytes = plat::file::read(dir + "/" + file);
        ASSERT_TRUE(bytes) << file;
        ASSERT_GT(bytes->size(), 8u);
        EXPECT_EQ(std::string(bytes->begin() + 1, bytes->begin() + 4), "PNG") << file;
    }
    // The launch settled: the version check asked the server.
    EXPECT_EQ(server.requests("p_appupdate").size(), 1u);
}

}  // namespace

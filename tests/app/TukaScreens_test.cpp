// The client program `tuka --screens` against a dev server on 127.0.0.1: it launches, lets the
// launch's requests finish, writes home and the open side menu as PNG files and exits 0.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
    // The settings that point the client at the dev server.
    std::vector<std::string> serverEnvironment() const {
        const std::string base = server.apiBase().substr(0, server.apiBase().rfind("/api/v2"));
        return {
            "TUKA_API_BASE=" + server.apiBase(),
            "TUKA_PAY_BASE=" + server.payBase(),
            "TUKA_NAVTIME_BASE=" + base + "/navtime",
            "TUKA_LOCATION_URL=" + base + "/loc",
        };
    }
    // Runs `tuka --screens dir` with env added (its error output into errors when named); its
    // exit status, -1 when it did not exit.
    int runScreens(const std::vector<std::string>& env, const std::string& dir, const std::string& tuka = program(),
                   const std::string& errors = {}) {
        const pid_t pid = fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            if (!errors.empty() && !freopen(errors.c_str(), "w", stderr)) _exit(126);
            unsetenv("TUKA_SOURCE_DIR");
            execl(tuka.c_str(), "tuka", "--screens", dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    tuka::dev::DevServer server;
};

TEST_F(TukaScreens, WritesHomeAndTheOpenMenuAndExitsZero) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    const std::string dir = root() + "/screens";
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + root() + "/home");
    for (const auto& file : {TKClientProgram::kHomeScreenFile, TKClientProgram::kMenuScreenFile})
        std::filesystem::remove(dir + "/" + file);
    EXPECT_EQ(runScreens(env, dir), 0);

    for (const auto& file : {TKClientProgram::kHomeScreenFile, TKClientProgram::kMenuScreenFile}) {
        auto bytes = plat::file::read(dir + "/" + file);
        ASSERT_TRUE(bytes) << file;
        ASSERT_GT(bytes->size(), 8u);
        EXPECT_EQ(std::string(bytes->begin() + 1, bytes->begin() + 4), "PNG") << file;
    }
    // The launch settled: the version check asked the server.
    EXPECT_EQ(server.requests("p_appupdate").size(), 1u);
}

// Without TUKA_HOME the pictures come from a throwaway sandbox: the person's own client (here
// under XDG_DATA_HOME) keeps its first-launch guide, and nothing is left in the temporary folder.
TEST_F(TukaScreens, WithoutAHomeSettingLeavesThePersonsSandboxAlone) {
    auto env = serverEnvironment();
    env.push_back("XDG_DATA_HOME=" + root() + "/xdg");
    env.push_back("HOME=" + root() + "/person");
    const std::string temporary = root() + "/tmp";
    std::filesystem::create_directories(temporary);
    env.push_back("TMPDIR=" + temporary);
    EXPECT_EQ(runScreens(env, root() + "/screens"), 0);
    EXPECT_TRUE(plat::file::exists(root() + "/screens/" + TKClientProgram::kHomeScreenFile));
    EXPECT_FALSE(std::filesystem::exists(root() + "/xdg/tuka"));
    EXPECT_FALSE(std::filesystem::exists(root() + "/person/.local/share/tuka"));
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the throwaway sandbox was left behind";
}

// Without a window the client never maps the window's or the sound's libraries (SDL and the
// window system's parts only it uses, ALSA, PulseAudio; the drawing library brings X's core
// itself): the dynamic linker's list of what it loaded says so.
TEST_F(TukaScreens, HeadlessLoadsNoWindowOrSoundLibraries) {
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + root() + "/home");
    env.push_back("LD_DEBUG=files");
    const std::string errors = root() + "/loaded.txt";
    EXPECT_EQ(runScreens(env, root() + "/screens", program(), errors), 0);
    const std::string loaded = plat::file::readText(errors).value_or("");
    ASSERT_NE(loaded.find("file=libcurl.so.4"), std::string::npos) << "no list of loaded libraries";
    for (const char* library : {"libSDL2", "libXi.so", "libxkbcommon", "libasound", "libpulse"})
        EXPECT_EQ(loaded.find(std::string("file=") + library), std::string::npos) << library;
}

// A build directory outside the source tree (here: the program and its artwork copied away)
// still finds the resources of the tree it was built from.
TEST_F(TukaScreens, ProgramBuiltOutsideTheTreeFindsItsResources) {
    namespace fs = std::filesystem;
    const fs::path build = fs::path(root()) / "elsewhere";
    fs::create_directories(build);
    fs::copy_file(program(), build / "tuka");
    fs::copy(fs::path(program()).parent_path() / "artwork", build / "artwork", fs::copy_options::recursive);
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + root() + "/home");
    const std::string errors = root() + "/errors.txt";
    EXPECT_EQ(runScreens(env, root() + "/screens", (build / "tuka").string(), errors), 0);
    const std::string text = plat::file::readText(errors).value_or("");
    EXPECT_EQ(text.find("not found"), std::string::npos) << text;
    EXPECT_TRUE(plat::file::exists(root() + "/screens/" + TKClientProgram::kHomeScreenFile));
    // The bundle's version came from the resources: the version check had it to send.
    const auto checks = server.requests("p_appupdate");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].param("appversion"), "2.3.1");
}

// An installed program (`cmake --install`: <prefix>/bin, <prefix>/share/tuka) takes its own
// resources and artwork, not a stray folder of that name beside the prefix.
TEST_F(TukaScreens, InstalledProgramLooksInTheInstalledPlaceFirst) {
    namespace fs = std::filesystem;
    const fs::path top = fs::path(root()) / "opt";
    const fs::path prefix = top / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/tuka");
    fs::copy_file(program(), prefix / "bin/tuka");
    fs::copy(fs::path(program()).parent_path() / "artwork", prefix / "share/tuka/artwork", fs::copy_options::recursive);
    const char* source = std::getenv("TUKA_SOURCE_DIR");
    ASSERT_TRUE(source && *source);
    fs::copy(fs::path(source) / "resources", prefix / "share/tuka/resources", fs::copy_options::recursive);
    fs::create_directories(top / "resources");  // stray, and empty
    fs::create_directories(prefix / "artwork");  // stray, and empty
    auto env = serverEnvironment();
    env.push_back("TUKA_HOME=" + root() + "/home");
    const std::string errors = root() + "/errors.txt";
    EXPECT_EQ(runScreens(env, root() + "/screens", (prefix / "bin/tuka").string(), errors), 0);
    const std::string text = plat::file::readText(errors).value_or("");
    EXPECT_EQ(text.find("not found"), std::string::npos) << text;
    EXPECT_EQ(text.find("not in images.tsv"), std::string::npos) << text;
    const auto checks = server.requests("p_appupdate");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].param("appversion"), "2.3.1");
}

}  // namespace

// The order demo pointed at a server it did not start, through the TUKA_* settings alone, on
// the real clock: a second dev server plays other timings (a driver found late, a short
// approach, a payment result that takes a query) and the demo still reaches the payment; a
// server where nobody takes the order ends the demo at that step with a clear message.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DevServer.h"
#include "Scenario.h"
#include "support/PlatformTest.h"

namespace {

constexpr const char* kPhone = "13800138000";

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DemoAgainstServer : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        server.withWorld([this](tuka::dev::World& w) { code = w.smsCode; });
    }
    void TearDown() override {
        server.stop();
        PlatformTest::TearDown();
    }
    static std::string program() {
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tuka_demo").string();
    }
    void play(const std::string& scenarioJson) {
        std::string error;
        auto scenario = tuka::dev::Scenario::parse(nlohmann::json::parse(scenarioJson), error);
        ASSERT_TRUE(scenario) << error;
        server.setScenario(*scenario);
    }
    // Runs the demo with only the settings a person would export for another server.
    Outcome run(const std::vector<std::string>& args) {
        const std::string base = server.apiBase().substr(0, server.apiBase().rfind("/api/v2"));
        std::vector<std::string> env = {
            "TUKA_HOME=" + root() + "/home",
            "TUKA_API_BASE=" + server.apiBase(),
            "TUKA_PAY_BASE=" + server.payBase(),
            "TUKA_NAVTIME_BASE=" + server.navTimeBase(),
            "TUKA_LOCATION_URL=" + server.locationUrl(),
            "TUKA_GEOCODER_URL=" + server.geocoderUrl(),
            "TUKA_SMS_GATEWAY=" + server.smsUrl(),
            "TUKA_DEMO_CODE=" + code,
        };
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());  // later ones win
        std::vector<std::string> all = {"tuka_demo", "--out", root() + "/steps", "--sheet", root() + "/sheet.png"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string path = program(), outPath = root() + "/out.txt", errPath = root() + "/err.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            unsetenv("TUKA_DEMO_VERBOSE");
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            if (fileSizeLimit) {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        Outcome o;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
        o.out = slurp(outPath);
        o.err = slurp(errPath);
        return o;
    }

    tuka::dev::DevServer server;
    std::string code;
    std::vector<std::string> extraEnv;
    rlim_t fileSizeLimit = 0;  // RLIMIT_FSIZE of the demo's process; 0: none
};

TEST_F(DemoAgainstServer, ADriverFoundLateStillReachesThePayment) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    play(R"({"order": {"take_at_poll": 0, "take_after_seconds": 7, "approach_metres": 500,
                       "arrive_after_polls": 0, "arrive_after_seconds": 6, "fare": 1880,
                       "pay": {"pending": 1}}})");
    const Outcome o = run({"--step-limit", "40"});
    ASSERT_EQ(o.exitCode, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("已接单"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("元成功"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("已分享到微信"), std::string::npos) << o.out;
    // It went through this server: the login, the order and the payment the person made.
    EXPECT_FALSE(server.requests("p_login").empty());
    EXPECT_EQ(server.requests("p_neworder").size(), 1u);
    // The chat app's own service tells another server of the payment, never the client.
    EXPECT_TRUE(server.requests("chatapp/paid").empty());
    // The lines a person reads carry no phone number, code or token.
    EXPECT_EQ(o.out.find(kPhone), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("token"), std::string::npos) << o.out;
    EXPECT_TRUE(std::filesystem::exists(root() + "/sheet.png"));
}

// A payment reply without "share": no share button after paying, and the demo ends there,
// saying so, as a finished order.
TEST_F(DemoAgainstServer, AServerThatOffersNoSharingEndsTheDemoAtThePayment) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    play(R"({"order": {"take_at_poll": 0, "take_after_seconds": 2, "approach_metres": 300,
                       "arrive_after_polls": 0, "arrive_after_seconds": 3, "pay": {"share": false}}})");
    const Outcome o = run({"--step-limit", "40"});
    ASSERT_EQ(o.exitCode, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("元成功"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("服务器不提供分享"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("已分享到微信"), std::string::npos) << o.out;
    EXPECT_EQ(o.err.find("stopped"), std::string::npos) << o.err;
}

TEST_F(DemoAgainstServer, AStepThatTimesOutSaysWhichAndWhatItAwaited) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    play(R"({"order": {"take_at_poll": 0, "take_after_seconds": 0}})");
    const Outcome o = run({"--step-limit", "4"});
    EXPECT_NE(o.exitCode, 0) << o.out;
    EXPECT_NE(o.err.find("司机接单"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("a driver to take the order"), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("已接单"), std::string::npos) << o.out;
    // The steps done before are kept as pictures, and the sandbox holds no half-written file.
    EXPECT_TRUE(std::filesystem::exists(root() + "/steps"));
    for (const auto& e : std::filesystem::recursive_directory_iterator(root() + "/home")) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << e.path();
    }
}

// A server that cannot be reached, or one whose base has none of the operations, is said on the
// terminal once, as soon as the client meets it: well before the step waits out its time.
TEST_F(DemoAgainstServer, AServerThatCannotBeReachedOrLacksTheOperationsIsSaidBeforeTheStepEnds) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    const std::string host = server.apiBase().substr(0, server.apiBase().rfind("/api/v2"));
    struct Case {
        std::string what, apiBase, line;
    } const cases[] = {
        {"a wrong path", host + "/wrong/v2", "tuka_demo: The server at " + host + "/wrong/v2 has no p_"},
        {"nobody listening", "http://127.0.0.1:1/api/v2",
         "tuka_demo: The server at http://127.0.0.1:1 cannot be reached; retrying quietly.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        extraEnv = {"TUKA_API_BASE=" + c.apiBase};
        const Outcome o = run({"--step-limit", "8"});
        EXPECT_EQ(o.exitCode, 1) << o.out;
        const auto said = o.err.find(c.line), stopped = o.err.find("tuka_demo: stopped at");
        ASSERT_NE(said, std::string::npos) << o.err;
        EXPECT_EQ(o.err.find(c.line, said + 1), std::string::npos) << o.err;  // once
        EXPECT_LT(said, stopped) << o.err;
    }
}

// A window that cannot open says why on the terminal, not only in the client's log beside the
// pictures.
TEST_F(DemoAgainstServer, AWindowThatCannotOpenIsSaidOnTheTerminal) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    extraEnv = {"DISPLAY=:78"};  // no X server answers there
    const Outcome o = run({"--window"});
    EXPECT_EQ(o.exitCode, 1) << o.out;
    EXPECT_NE(o.err.find("tuka_demo: no window: cannot open display :78\n"), std::string::npos) << o.err;
}

// Past a file-size limit the demo's saves fail as on a full disk: it goes on, and the failure
// is said on its terminal in the client's words, not only in client.log.
TEST_F(DemoAgainstServer, AFileSizeLimitIsSaidOnTheTerminalNotDiedOf) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    fileSizeLimit = 16 * 1024;
    const Outcome o = run({"--step-limit", "8"});
    EXPECT_NE(o.exitCode, -1) << "ended by a signal: " << o.err;
    const auto said = o.err.find("plat: ");
    ASSERT_NE(said, std::string::npos) << o.err;
    EXPECT_NE(o.err.find("could not be saved (File too large); ", said), std::string::npos) << o.err;
}

}  // namespace

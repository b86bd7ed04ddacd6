// The client program `tuka` started on a sandbox that a process ended during an order left
// behind: the crash record of a real-time order a driver has taken, with its sign set. The new
// process reopens the wait for the taxi, which asks the dev server for that order's status; a
// process killed while it follows that order leaves the record for the next start.
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "DevServer.h"
#include "app/installServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "support/PlatformTest.h"

namespace {

class TukaRescue : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_GT(server.start(0), 0);
    }
    void TearDown() override {
        server.stop();
        TKGlobalSetting::sharedInstance()->setOrderStatus(nullptr);
        TKGlobalSetting::sharedInstance()->saveOrderOid(std::nullopt);
        LocationService::sharedInstance()->setCoor({});
        plat::Clock::useVirtual();
        PlatformTest::TearDown();
    }
    static std::string program() {
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tuka").string();
    }

    // The record as the wait for responses writes it when a driver takes the order, stamped
    // with the real time that the restarted program reads.
    void leaveRecord() {
        plat::Clock::useReal();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->saveOrderOid(std::string("R100"));
        auto status = std::make_shared<TKOrderStatusModel>();
        auto pos = std::make_shared<TKOrderStatusPosModel>();
        pos->setLat(39.95f);
        pos->setLng(116.41f);
        status->setPos(pos);
        setting->setOrderStatus(status);
        LocationService::sharedInstance()->setCoor({39.9087, 116.3975});
        TKOrderHelper::toWaitRealOrder(1);
        auto& defaults = plat::UserDefaults::standard();
        defaults.setInteger("TK_kCrashSign", 1);
        ASSERT_TRUE(defaults.synchronize());
        ASSERT_TRUE(defaults.flush());  // read by the client started next
    }
    // Starts `tuka` with args on this test's sandbox, headless, pointed at the dev server.
    pid_t start(const std::vector<std::string>& args) {
        const std::string base = server.apiBase().substr(0, server.apiBase().rfind("/api/v2"));
        const std::vector<std::string> env = {
            "TUKA_HOME=" + root(),
            "TUKA_HEADLESS=1",
            "TUKA_API_BASE=" + server.apiBase(),
            "TUKA_PAY_BASE=" + server.payBase(),
            "TUKA_NAVTIME_BASE=" + base + "/navtime",
            "TUKA_LOCATION_URL=" + base + "/loc",
        };
        std::vector<char*> argv{const_cast<char*>("tuka")};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string path = program();
        const pid_t pid = fork();
        if (pid == 0) {
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }
    // How often the server was asked about the recorded order.
    int statusAsks() const {
        int n = 0;
        for (const auto& r : server.requests("p_getorderstatus")) n += r.param("oid") == "R100";
        return n;
    }

    tuka::dev::DevServer server;
};

TEST_F(TukaRescue, RestartReopensTheTakenOrder) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    leaveRecord();
    const pid_t pid = start({"--screens", root() + "/screens"});
    ASSERT_GE(pid, 0);
    int exitStatus = 0;
    ASSERT_EQ(waitpid(pid, &exitStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);

    // The reopened wait for the taxi polled the server about the recorded order.
    EXPECT_GE(statusAsks(), 1);
}

// A process killed while it follows the reopened order leaves the record as it found it: the
// next start with the same sandbox reopens the order again.
TEST_F(TukaRescue, KilledDuringTheOrderTheNextStartReopensItAgain) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    leaveRecord();
    const pid_t running = start({});
    ASSERT_GE(running, 0);
    // Waits on the outside program: it follows the order once it polls the server about it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (statusAsks() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int asked = statusAsks();
    kill(running, SIGKILL);
    int exitStatus = 0;
    ASSERT_EQ(waitpid(running, &exitStatus, 0), running);
    ASSERT_GE(asked, 1) << "the first process never followed the order";

    const pid_t again = start({"--screens", root() + "/screens"});
    ASSERT_GE(again, 0);
    ASSERT_EQ(waitpid(again, &exitStatus, 0), again);
    ASSERT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);
    EXPECT_GT(statusAsks(), asked);
}

// The caches folder fails while a driver takes the order, and the process is killed before it
// comes back: the restart has no record, but the last order's id was kept, so it asks the
// server about the order. Each failure was said with its own reason.
TEST_F(TukaRescue, CrashRecordThatCannotBeWrittenLeavesTheOrderToAskTheServerAbout) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    const std::string caches = plat::Sandbox::caches();
    const int errors[] = {ENOSPC, EROFS, EDQUOT, EACCES};
    for (const int error : errors) {
        SCOPED_TRACE(std::strerror(error));
        auto setting = TKGlobalSetting::sharedInstance();
        plat::Clock::useReal();
        setting->saveLastOrderId(std::string("R100"), 0);  // as the confirm page, when the order went
        plat::file::failWrites(error, -1, caches);
        if (error == EACCES) plat::file::failReads(error, -1, caches);
        testing::internal::CaptureStderr();
        leaveRecord();  // as the wait for responses, when a driver took it
        TKOrderHelper::removeLastOrderIdOnceSaved();
        const std::string said = testing::internal::GetCapturedStderr();
        plat::file::failWrites(0);
        plat::file::failReads(0);
        EXPECT_NE(said.find(std::string("the crash record could not be saved (") + std::strerror(error) + ")"),
                  std::string::npos)
            << said;

        // Killed here: what this process holds in memory is gone with it.
        const int asked = statusAsks();
        const pid_t pid = start({"--screens", root() + "/screens"});
        ASSERT_GE(pid, 0);
        int exitStatus = 0;
        ASSERT_EQ(waitpid(pid, &exitStatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(exitStatus));
        EXPECT_GT(statusAsks(), asked);
        // The restarted program's own state is the next case's starting point.
        plat::Services::reset();
        installServices();
        plat::Sandbox::setRoot(root());
        plat::file::remove(TKFileUtil::waitRealOrderPath());
    }
}

}  // namespace

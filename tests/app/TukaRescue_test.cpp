// The client program `tuka` started on a sandbox that a process ended during an order left
// behind: the crash record of a real-time order a driver has taken, with its sign set. The new
// process reopens the wait for the taxi, which asks the dev server for that order's status.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "DevServer.h"
#include "platform/foundation/Clock.h"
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

    tuka::dev::DevServer server;
};

TEST_F(TukaRescue, RestartReopensTheTakenOrder) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    // The record as the wait for responses writes it when a driver takes the order, stamped
    // with the real time that the restarted program reads.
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

    const std::string base = server.apiBase().substr(0, server.apiBase().rfind("/api/v2"));
    const std::string dir = root() + "/screens";
    const std::string env[] = {
        "TUKA_HOME=" + root(),
        "TUKA_API_BASE=" + server.apiBase(),
        "TUKA_PAY_BASE=" + server.payBase(),
        "TUKA_NAVTIME_BASE=" + base + "/navtime",
        "TUKA_LOCATION_URL=" + base + "/loc",
    };
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        execl(program().c_str(), "tuka", "--screens", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int exitStatus = 0;
    ASSERT_EQ(waitpid(pid, &exitStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);

    // The reopened wait for the taxi polled the server about the recorded order.
    bool asked = false;
    for (const auto& r : server.requests("p_getorderstatus")) asked = asked || r.param("oid") == "R100";
    EXPECT_TRUE(asked);
}

}  // namespace

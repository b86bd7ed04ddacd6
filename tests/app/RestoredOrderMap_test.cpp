// A client killed on 等待接驾 or on 支付与评价 and started again on the same sandbox: the start
// brings the order back with the map framed as the killed client showed it. The killed client is
// this test program started again: it launches the application, its order is taken on the
// parent's dev server, it says how its map stands and waits for SIGKILL. The next start is the
// parent's own launch of the application on the child's sandbox.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "DevServer.h"
#include "app/GHRevealViewController.h"
#include "app/TKAppDelegate.h"
#include "app/TKRootViewController.h"
#include "app/installServices.h"
#include "platform/device/LocationSimulator.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "support/UiDriver.h"
#include "support/XvfbSession.h"

extern char** environ;

namespace {

using tuka::test::UiDriver;

constexpr const char* kPhone = "13800138000";
constexpr double kLat = 39.9087, kLng = 116.3975;
// What the child is told: where the server is, its token and order, whether to board, and the
// descriptor on which it says how its map stands.
constexpr const char* kServerVariable = "TUKA_TEST_MAP_SERVER";
constexpr const char* kTokenVariable = "TUKA_TEST_MAP_TOKEN";
constexpr const char* kOrderVariable = "TUKA_TEST_MAP_OID";
constexpr const char* kBoardVariable = "TUKA_TEST_MAP_BOARD";
constexpr const char* kReportVariable = "TUKA_TEST_MAP_REPORT_FD";

struct Camera {
    double lat = 0, lng = 0, zoom = 0, latSpan = 0, lngSpan = 0;
};

Camera cameraNow() {
    const auto& map = TKMapViewManager::sharedInstance()->mapView();
    const auto centre = map->centerCoordinate();
    const auto span = map->region().span;
    return {centre.latitude, centre.longitude, map->zoomLevel(), span.latitudeDelta, span.longitudeDelta};
}

// The application launched as a process launches it, and the order pages on its home stack.
class LaunchedClient : public tuka::test::UiTest {
protected:
    void TearDown() override {
        app.reset();
        settle();
        plat::Settings::update([](plat::Settings& s) {
            s.apiBase = "";
            s.payBase = "";
            s.navTimeBase = "";
            s.locationUrl = "";
        });
        UiTest::TearDown();
    }
    // The launch a process start makes: the device where the order starts, pointed at the dev
    // server, on a sandbox that launched before (no guide).
    void launch(const std::string& server) {
        plat::Settings::update([&](plat::Settings& s) {
            s.apiBase = server + "/api/v2";
            s.payBase = server + "/pay/api/v2";
            s.navTimeBase = server + "/navtime";
            s.locationUrl = server + "/loc";
        });
        plat::LocationSimulator::shared().setPosition(plat::Coordinate2D{kLat, kLng});
        auto& defaults = plat::UserDefaults::standard();
        defaults.reload();
        defaults.setBool("everLaunched_v" + plat::Bundle::main().version(), true);
        defaults.setBool(TKRootViewController::kShowUpdateKey, true);
        defaults.synchronize();
        plat::Application::shared().reset();
        app = TKAppDelegate::launch({});
        settle();
        UiDriver::advance(2);  // the first fix, the taxis around and the camera's steps
        settle();
    }
    std::shared_ptr<TKRootViewController> container() const {
        auto nav = std::dynamic_pointer_cast<plat::NavigationController>(app->revealController()->contentViewController());
        return nav ? std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front()) : nullptr;
    }
    std::shared_ptr<TKOrderViewController> topPage() const { return container()->navigationBarTK()->topOrderViewController(); }
    template <class Page>
    bool onTop() const {
        return std::dynamic_pointer_cast<Page>(topPage()) != nullptr;
    }
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            plat::RunLoop::main().runUntil(plat::allQueuesIdle, 10);
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }

    std::shared_ptr<TKAppDelegate> app;
};

class RestoredOrderMapChild : public LaunchedClient {};

// The client to be killed (started by the test below, skipped otherwise): the order sent from
// home as the confirm page sends it, taken at the first poll; with boarding, 我已上车 confirmed.
TEST_F(RestoredOrderMapChild, OrdersAndWaitsToBeKilled) {
    const char* report = std::getenv(kReportVariable);
    if (!report) GTEST_SKIP() << "run by RestoredOrderMap";
    auto setting = TKGlobalSetting::sharedInstance();
    setting->savePassengerToken(std::string(std::getenv(kTokenVariable)));
    setting->setPhoneNumber(std::string(kPhone));
    setting->save();
    launch(std::getenv(kServerVariable));

    const std::string oid = std::getenv(kOrderVariable);
    setting->setIsOrdering(true);
    setting->saveOrderOid(oid);
    setting->saveLastOrderId(oid, 0);
    auto root = container();
    auto wait = TKRealTimeWaitResponseViewController::create(root->view(), root->navigationController());
    wait->setCurrentTip(0);
    wait->setOrderType(TKOrderType::RealTimeVoice);
    root->navigationBarTK()->pushViewController(wait, true, topPage());
    wait.reset();
    for (int second = 0; second < 30 && !onTop<TKRealTimeWaitTaxiViewController>(); ++second) {
        UiDriver::advance(1);  // home's tick polls the order
        settle();
    }
    ASSERT_TRUE(onTop<TKRealTimeWaitTaxiViewController>());
    UiDriver::advance(2);
    settle();
    if (std::getenv(kBoardVariable)) {
        ASSERT_TRUE(UiDriver::tapText("我已上车"));
        UiDriver::advance(0.5);
        ASSERT_TRUE(UiDriver::tapText("确认上车"));
        UiDriver::advance(2);
        settle();
        ASSERT_TRUE(onTop<TKEvaluateDriverViewController>());
    }

    const Camera c = cameraNow();
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%.9f %.9f %.6f %.9f %.9f\n", c.lat, c.lng, c.zoom, c.latSpan,
                                c.lngSpan);
    ASSERT_EQ(::write(std::atoi(report), line, static_cast<std::size_t>(n)), n);
    for (;;) ::pause();
}

struct KilledOn {
    const char* page;
    bool boarded;
};
void PrintTo(const KilledOn& k, std::ostream* os) { *os << k.page; }

class RestoredOrderMap : public LaunchedClient, public testing::WithParamInterface<KilledOn> {
protected:
    void SetUp() override {
        LaunchedClient::SetUp();
        ASSERT_GT(server.start(0), 0);
        // Taken at the first poll 800 m away; the taxi does not arrive while the test runs.
        server.withWorld([this](tuka::dev::World& world) {
            world.takeAtPoll = 1;
            world.arriveAfterPolls = 1000;
            world.approachMetres = 800;
            token = world.issueToken(kPhone);
            tuka::dev::Order order;
            order.phone = kPhone;
            order.input = 0;
            order.lat = kLat;
            order.lng = kLng;
            oid = world.addOrder(order).oid;
        });
    }
    void TearDown() override {
        if (child > 0 && ::kill(child, SIGKILL) == 0) ::waitpid(child, nullptr, 0);
        LaunchedClient::TearDown();
        server.stop();
    }
    std::string serverBase() const {
        const std::string api = server.apiBase();
        return api.substr(0, api.rfind("/api/v2"));
    }
    // Runs the client to be killed on its own sandbox; answers how its map stood.
    Camera runClientUntilKilled(const std::string& sandbox) {
        int report[2];
        EXPECT_EQ(::pipe(report), 0);
        std::vector<std::string> env;
        // Not this run's sharding or report file: the child runs its one test.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("GTEST_", 0) != 0) env.emplace_back(*e);
        env.push_back(std::string(kServerVariable) + "=" + serverBase());
        env.push_back(std::string(kTokenVariable) + "=" + token);
        env.push_back(std::string(kOrderVariable) + "=" + oid);
        env.push_back(std::string(kReportVariable) + "=" + std::to_string(report[1]));
        if (GetParam().boarded) env.push_back(std::string(kBoardVariable) + "=1");
        env.push_back(std::string(tuka::test::kSandboxFromParent) + "=" + sandbox);
        child = tuka::test::startProgram(
            {"/proc/self/exe", "--gtest_filter=RestoredOrderMapChild.OrdersAndWaitsToBeKilled"}, env, nullptr,
            sandbox + ".stderr");
        ::close(report[1]);
        Camera c;
        std::string text;
        pollfd p{report[0], POLLIN, 0};
        char buf[256];
        // Waits on the other program, not on time: the limit only ends a hang.
        while (text.find('\n') == std::string::npos && ::poll(&p, 1, 120000) == 1) {
            const ssize_t got = ::read(report[0], buf, sizeof buf);
            if (got <= 0) break;
            text.append(buf, static_cast<std::size_t>(got));
        }
        ::close(report[0]);
        if (child > 0) {
            ::kill(child, SIGKILL);
            int status = 0;
            EXPECT_EQ(::waitpid(child, &status, 0), child);
            child = -1;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }
        std::istringstream in(text);
        in >> c.lat >> c.lng >> c.zoom >> c.latSpan >> c.lngSpan;
        EXPECT_TRUE(in) << "the client said nothing of its map (" << sandbox << ".stderr)";
        return c;
    }

    tuka::dev::DevServer server;
    std::string token, oid;
    pid_t child = -1;
};

TEST_P(RestoredOrderMap, NextStartFramesTheMapAsTheKilledClientShowedIt) {
    const std::string sandbox = root() + "/client";
    const Camera before = runClientUntilKilled(sandbox);
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(before.zoom, 15) << "street level before the kill";

    // The next start: fresh services on the killed client's sandbox, ten minutes on.
    plat::Services::reset();
    plat::Sandbox::setRoot(sandbox);
    plat::Clock::useVirtual(plat::Clock::now() + 600);
    plat::RunLoop::main().adoptCurrentThread();
    installServices();
    launch(serverBase());
    if (GetParam().boarded) {
        ASSERT_TRUE(onTop<TKEvaluateDriverViewController>());
    } else {
        ASSERT_TRUE(onTop<TKRealTimeWaitTaxiViewController>());
    }
    const Camera after = cameraNow();
    // The record keeps positions in single precision: a metre or two apart.
    EXPECT_NEAR(after.lat, before.lat, 3e-5);
    EXPECT_NEAR(after.lng, before.lng, 3e-5);
    EXPECT_NEAR(after.zoom, before.zoom, 0.01);
    EXPECT_NEAR(after.latSpan, before.latSpan, before.latSpan * 0.01);
    EXPECT_NEAR(after.lngSpan, before.lngSpan, before.lngSpan * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Pages, RestoredOrderMap,
                         testing::Values(KilledOn{"WaitForTheTaxi", false}, KilledOn{"Evaluation", true}),
                         [](const testing::TestParamInfo<KilledOn>& info) { return std::string(info.param.page); });

}  // namespace

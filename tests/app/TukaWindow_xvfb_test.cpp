// The client program `tuka` in its real window under Xvfb, against a dev server on 127.0.0.1:
// the first launch's guide is skipped with a click on its button, the side menu opened with a
// drag of the bar to the right (xdotool), and each screen the window shows (xwd) is compared
// with the picture `tuka --screens` draws of the same state from the same start.
// Skipped where Xvfb, xdotool or xwd are missing (scripts/install-deps installs them).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "DevServer.h"
#include "app/TKClientProgram.h"
#include "platform/foundation/Sandbox.h"
#include "platform/render/Renderer.h"
#include "support/PlatformTest.h"
#include "support/XvfbSession.h"

namespace {

namespace fs = std::filesystem;
using plat::PixelBuffer;
using tuka::test::outputDir;
using tuka::test::waitFor;

constexpr const char* kPhone = "13800138000";
constexpr const char* kPosition = "39.9087,116.3975";

class TukaWindow : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (auto missing = tuka::test::missingWindowTool(); !missing.empty())
            GTEST_SKIP() << missing << " is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(fs::exists(program())) << program();
        ASSERT_GT(server.start(0), 0);
        ASSERT_TRUE(x_.start()) << "Xvfb did not start";
    }

    void TearDown() override {
        tuka::test::stopProgram(client_);
        x_.stop();
        server.stop();
        PlatformTest::TearDown();
    }

    // The program is built next to the test programs.
    static std::string program() { return (fs::read_symlink("/proc/self/exe").parent_path() / "tuka").string(); }

    // A sandbox as a first launch finds it after the passenger logged in (the login keeps the
    // token and the phone in the user defaults): the menu follows drags only for a passenger.
    std::string loggedInHome(const std::string& name) {
        const std::string home = root() + "/" + name;
        if (!fs::exists(home + "/Library/Preferences")) {
            fs::create_directories(home + "/Library");
            fs::copy(plat::Sandbox::preferences(), home + "/Library/Preferences", fs::copy_options::recursive);
        }
        return home;
    }

    void logIn() {
        std::string token;
        server.withWorld([&token](tuka::dev::World& w) { token = w.issueToken(kPhone); });
        auto settings = TKGlobalSetting::sharedInstance();
        settings->savePassengerToken(token);
        settings->setPhoneNumber(std::string(kPhone));
        settings->save();
    }

    std::vector<std::string> clientEnvironment(const std::string& home) const {
        const std::string api = server.apiBase();
        const std::string base = api.substr(0, api.rfind("/api/v2"));
        return x_.environment({"HOME=" + home, "TUKA_HOME=" + home, "TUKA_API_BASE=" + api, "TUKA_PAY_BASE=" + server.payBase(),
                               "TUKA_NAVTIME_BASE=" + base + "/navtime", "TUKA_LOCATION_URL=" + base + "/loc",
                               "TUKA_POSITION=" + std::string(kPosition)});
    }

    // The window shows the picture (within a small difference) once it has settled: the address
    // bubble's text has come from the same server for the same position. The status bar's clock
    // is drawn black on the black strip of home and the menu, so its minute never shows.
    void expectShows(const std::string& window, const PixelBuffer& expected, const std::string& name) {
        std::optional<PixelBuffer> shot;
        double diff = 1;
        waitFor(
            [&] {
                shot = x_.screenshot(window);
                diff = shot ? tuka::test::differentFraction(*shot, expected) : 1;
                return diff < 0.01;
            },
            20);
        ASSERT_TRUE(shot) << "no screenshot of window " << window << " on " << x_.display();
        plat::render::writePng(*shot, outputDir() + "/tuka-window-" + name + ".png");
        plat::render::writePng(expected, outputDir() + "/tuka-window-" + name + "-expected.png");
        EXPECT_LT(diff, 0.01) << name << ": " << diff * 100 << "% of the pixels differ (pictures in " << outputDir()
                              << ")";
    }

    // A click at a point of the screen (points; the window is at scale 2).
    void click(const std::string& window, float x, float y) {
        ASSERT_TRUE(x_.xdotool({"mousemove", "--window", window, std::to_string(int(x * 2)), std::to_string(int(y * 2)),
                                "click", "1"}));
    }

    tuka::dev::DevServer server;
    tuka::test::XvfbSession x_;
    pid_t client_ = -1;
};

TEST_F(TukaWindow, SkippingTheGuideAndDraggingTheBarShowHomeAndTheMenuAsTheScreensDrawThem) {
    logIn();
    const std::string dir = root() + "/screens";
    ASSERT_TRUE(tuka::test::runProgram({program(), "--screens", dir}, clientEnvironment(loggedInHome("screens-home"))))
        << "tuka --screens failed";
    auto home = plat::Image::fromFile(dir + "/" + TKClientProgram::kHomeScreenFile);
    auto menu = plat::Image::fromFile(dir + "/" + TKClientProgram::kMenuScreenFile);
    ASSERT_TRUE(home && home->pixels() && menu && menu->pixels());

    client_ = tuka::test::startProgram({program()}, clientEnvironment(loggedInHome("window-home")), nullptr);
    ASSERT_GT(client_, 0);
    const std::string window = x_.findWindow("^Tuka$");
    ASSERT_FALSE(window.empty()) << "no window";

    // The guide's skip button (top right, under the status bar). The window reads its events
    // only after the launch, which presents the guide, so the click cannot come too early.
    click(window, 291, 38);
    expectShows(window, *home->pixels(), "home");

    // The bar dragged more than half the sidebar's width to the right opens the menu.
    ASSERT_TRUE(x_.xdotool({"mousemove", "--window", window, "80", "84", "mousedown", "1"}));
    for (int x : {140, 240, 360, 480, 600})
        ASSERT_TRUE(x_.xdotool({"mousemove", "--window", window, std::to_string(x), "84"}));
    ASSERT_TRUE(x_.xdotool({"mouseup", "1"}));
    expectShows(window, *menu->pixels(), "menu");
}

}  // namespace

// The client program `tuka` in its real window under Xvfb, against a dev server on 127.0.0.1:
// the first launch's guide is skipped with a click on its button, the side menu opened with a
// drag of the bar to the right (xdotool), and each screen the window shows (xwd) is compared
// with the picture `tuka --screens` draws of the same state from the same start.
// Skipped where Xvfb, xdotool or xwd are missing (scripts/install-deps installs them).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "DevServer.h"
#include "app/TKClientProgram.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "support/PlatformTest.h"
#include "support/PixelComparison.h"
#include "support/XvfbSession.h"

namespace {

namespace fs = std::filesystem;
using plat::PixelBuffer;
using tuka::test::outputDir;
using tuka::test::waitFor;

constexpr const char* kPhone = "13800138000";

// The share of pixels of a region (points; the pictures are at scale 2) with a channel more
// than 8 apart.
double differentIn(const PixelBuffer& a, const PixelBuffer& b, plat::Rect r) {
    if (a.width != b.width || a.height != b.height) return 1;
    int differing = 0, all = 0;
    for (int y = int(r.y() * 2); y < int(r.maxY() * 2) && y < a.height; ++y)
        for (int x = int(r.x() * 2); x < int(r.maxX() * 2) && x < a.width; ++x) {
            const std::uint32_t p = a.argb[std::size_t(y) * a.width + x], q = b.argb[std::size_t(y) * b.width + x];
            bool apart = false;
            for (int shift : {0, 8, 16}) {
                const int d = int((p >> shift) & 0xff) - int((q >> shift) & 0xff);
                apart = apart || d > 8 || d < -8;
            }
            differing += apart ? 1 : 0;
            ++all;
        }
    return all ? double(differing) / all : 0;
}
constexpr const char* kPosition = "39.9087,116.3975";

class TukaWindow : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (auto missing = tuka::test::missingWindowTool(); !missing.empty())
            GTEST_SKIP() << missing << " is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(fs::exists(program())) << program();
        ASSERT_GT(server.start(0), 0);
        // The taxis around the passenger cruise with the server's clock: held, the window and
        // the screens show them in the same places.
        server.withWorld([](tuka::dev::World& w) { w.frozenNow = w.now(); });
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
            plat::UserDefaults::standard().flush();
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

    // Starts the client on that sandbox and answers its window; when none comes, the failure says
    // what the client wrote on stderr (kept beside its sandbox).
    std::string openWindow(const std::string& home) {
        const std::string said = home + ".stderr";
        client_ = tuka::test::startProgram({program()}, clientEnvironment(home), nullptr, said);
        EXPECT_GT(client_, 0);
        const std::string window = client_ > 0 ? x_.findWindow("^Tuka$", client_) : std::string();
        if (window.empty()) {
            std::ifstream in(said);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            ADD_FAILURE() << "no window; the client said:\n" << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
        }
        return window;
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
            60);  // a loaded machine may take a while to settle
        ASSERT_TRUE(shot) << "no screenshot of window " << window << " on " << x_.display();
        plat::render::writePng(*shot, outputDir() + "/tuka-window-" + name + ".png");
        plat::render::writePng(expected, outputDir() + "/tuka-window-" + name + "-expected.png");
        EXPECT_LT(diff, 0.01) << name << ": " << diff * 100 << "% of the pixels differ; "
                              << tuka::test::saveComparison("tuka-window-" + name, *shot, "shown", expected, "expected", 8);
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

    const std::string window = openWindow(loggedInHome("window-home"));
    ASSERT_FALSE(window.empty());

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

// A voice call with the mouse: past the first-launch guide and the recording guide, the call
// button held for a few seconds over the blurred map, let go, and the confirm page comes up
// (its title in the bar, no bottom bar). Without a sound device the recording is silence.
TEST_F(TukaWindow, HoldingTheCallButtonRecordsAndOpensTheConfirmPage) {
    logIn();
    const std::string dir = root() + "/screens";
    ASSERT_TRUE(tuka::test::runProgram({program(), "--screens", dir}, clientEnvironment(loggedInHome("screens-call"))))
        << "tuka --screens failed";
    auto home = plat::Image::fromFile(dir + "/" + TKClientProgram::kHomeScreenFile);
    ASSERT_TRUE(home && home->pixels());
    const PixelBuffer& homePixels = *home->pixels();

    const std::string window = openWindow(loggedInHome("window-call"));
    ASSERT_FALSE(window.empty());
    click(window, 291, 38);
    expectShows(window, homePixels, "call-home");

    const auto pause = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    const auto screen = [&] {
        auto shot = x_.screenshot(window);
        return shot ? *shot : PixelBuffer{};
    };
    // The call button's middle; the first press shows the recording guide, whose button leads
    // through its two steps.
    const float callX = 137, callY = 543;
    click(window, callX, callY);
    pause(1.0);
    click(window, 160, 407);
    pause(0.8);
    click(window, 160, 407);
    ASSERT_TRUE(waitFor([&] { return differentIn(screen(), homePixels, {0, 64, 320, 440}) < 0.01; }, 10))
        << "the guide did not close";

    ASSERT_TRUE(x_.xdotool({"mousemove", "--window", window, std::to_string(int(callX * 2)),
                            std::to_string(int(callY * 2)), "mousedown", "1"}));
    // The overlay's voice box over the blurred map.
    PixelBuffer held;
    const bool recording = waitFor(
        [&] {
            held = screen();
            return differentIn(held, homePixels, {100, 140, 120, 100}) > 0.5;
        },
        10);
    plat::render::writePng(held, outputDir() + "/tuka-window-call-held.png");
    ASSERT_TRUE(recording) << "no recording overlay; "
                           << tuka::test::saveComparison("tuka-window-call-held", held, "shown", homePixels, "home", 8);
    pause(2.6);
    ASSERT_TRUE(x_.xdotool({"mouseup", "1"}));

    // The confirm page: a new title in the bar, the bottom bar gone.
    PixelBuffer confirm;
    const bool confirmed = waitFor(
        [&] {
            confirm = screen();
            return differentIn(confirm, homePixels, {0, 511, 320, 57}) > 0.3 &&
                   differentIn(confirm, homePixels, {100, 22, 120, 40}) > 0.05;
        },
        15);
    plat::render::writePng(confirm, outputDir() + "/tuka-window-call-confirm.png");
    EXPECT_TRUE(confirmed) << "no confirm page; "
                           << tuka::test::saveComparison("tuka-window-call-confirm", confirm, "shown", homePixels, "home", 8);
}

// Logged out, the home bar's more button opens the login screen; a phone number typed, the
// code asked for and typed as the dev server sent it, the start button logs in: the login
// screen closes and the side menu opens.
TEST_F(TukaWindow, LoggingInFromTheMoreButtonClosesTheLoginScreen) {
    const std::string window = openWindow(root() + "/window-login");
    ASSERT_FALSE(window.empty());
    const auto screen = [&] {
        auto shot = x_.screenshot(window);
        return shot ? *shot : PixelBuffer{};
    };
    click(window, 291, 38);
    PixelBuffer home;
    ASSERT_TRUE(waitFor([&] {
        home = screen();
        return !home.argb.empty();
    }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    home = screen();
    plat::render::writePng(home, outputDir() + "/tuka-window-login-home.png");

    // The more button, at the bar's left.
    click(window, 25, 42);
    PixelBuffer login;
    const bool shown = waitFor(
        [&] {
            login = screen();
            return differentIn(login, home, {0, 64, 320, 200}) > 0.3;
        },
        10);
    plat::render::writePng(login, outputDir() + "/tuka-window-login.png");
    ASSERT_TRUE(shown) << "no login screen; " << tuka::test::saveComparison("tuka-window-login", login, "shown", home, "home", 8);

    // The phone field has the focus; the verify button is on its right, the code field under
    // it and the start button under that (the view starts under the bar).
    click(window, 112, 64 + 67);
    ASSERT_TRUE(x_.xdotool({"type", "--delay", "30", kPhone}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    click(window, 277, 64 + 67);
    std::string code;
    server.withWorld([&code](tuka::dev::World& w) { code = w.smsCode; });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    click(window, 160, 64 + 123);
    ASSERT_TRUE(x_.xdotool({"type", "--delay", "30", code}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    plat::render::writePng(screen(), outputDir() + "/tuka-window-login-typed.png");
    click(window, 160, 64 + 195);

    PixelBuffer after;
    const bool closed = waitFor(
        [&] {
            after = screen();
            // The side menu open over the left of home, the login screen gone.
            return differentIn(after, login, {0, 64, 320, 200}) > 0.3 && differentIn(after, home, {0, 64, 260, 400}) > 0.5;
        },
        15);
    plat::render::writePng(after, outputDir() + "/tuka-window-login-after.png");
    EXPECT_TRUE(closed) << "the login screen did not close; "
                        << tuka::test::saveComparison("tuka-window-login-after", after, "shown", login, "login", 8);
}

}  // namespace

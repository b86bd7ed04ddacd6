// The desktop's services that need no display: route files, the position setting, where
// opened URLs go, and the screen summary that decides whether a frame is drawn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/display/DesktopOptions.h"
#include "platform/display/DesktopURLOpener.h"
#include "platform/display/RouteFile.h"
#include "platform/display/ScreenChangeCheck.h"
#include "platform/display/ScreenFingerprint.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fingerprint.h"
#include "platform/ui/Label.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/PlatformTest.h"

namespace {

using plat::DesktopURLOpener;
using plat::RouteFile;

// What a file holds, read to its end (the files of /proc tell no size).
std::string whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DesktopServices : public tuka::test::PlatformTest {
protected:
    void TearDown() override {
        DesktopURLOpener::setLauncher(nullptr);
        plat::AlertView::dismissAll();
        PlatformTest::TearDown();
    }
};

TEST_F(DesktopServices, RouteFilesAreReadOrRejectedWithTheLine) {
    auto ok = RouteFile::parse("# start at the station\n0,39.9,116.4\n\n2.5, 39.91 ,116.41\r\n2.5,39.92,116.42\n");
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->size(), 3u);
    EXPECT_DOUBLE_EQ((*ok)[1].time, 2.5);
    EXPECT_DOUBLE_EQ((*ok)[1].coordinate.latitude, 39.91);
    EXPECT_DOUBLE_EQ((*ok)[2].coordinate.longitude, 116.42);

    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no points"},
        {"# nothing\n", "no points"},
        {"0,39.9\n", "line 1: expected seconds,latitude,longitude"},
        {"0,39.9,116.4,7\n", "line 1: expected seconds,latitude,longitude"},
        {"0,39.9,116.4\n1,abc,116.4\n", "line 2: not a number"},
        {"0,nan,116.4\n", "line 1: not a number"},
        {"5,39.9,116.4\n4,39.9,116.4\n", "line 2: time goes back"},
        {"-1,39.9,116.4\n", "line 1: time goes back"},
        {"0,91,116.4\n", "line 1: coordinate out of range"},
        {"0,39.9,-181\n", "line 1: coordinate out of range"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(RouteFile::parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }

    std::string many;
    for (std::size_t i = 0; i <= RouteFile::kMaxPoints; ++i) many += "0,1,1\n";
    std::string error;
    EXPECT_FALSE(RouteFile::parse(many, &error));
    EXPECT_EQ(error, "more than 100000 points");

    EXPECT_FALSE(RouteFile::load(root() + "/missing.txt", &error));
    EXPECT_EQ(error, "cannot read " + root() + "/missing.txt");
    ASSERT_TRUE(plat::file::writeAtomic(root() + "/route.txt", std::string_view("0,39.9,116.4\n")));
    EXPECT_TRUE(RouteFile::load(root() + "/route.txt"));
}

// A route setting naming a FIFO, a device or a folder is refused with what it is, at once:
// opening a FIFO with no writer would otherwise hold the main thread before the window shows.
TEST_F(DesktopServices, RouteThatIsNotARegularFileIsRefusedWithoutBlocking) {
    const std::string fifo = root() + "/route.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path, error;
    } cases[] = {
        {fifo, fifo + " is a FIFO"},
        {"/dev/zero", "/dev/zero is a device"},
        {root(), root() + " is a folder"},
    };
    for (const auto& c : cases) {
        std::string error;
        std::packaged_task<bool()> load([&] { return RouteFile::load(c.path, &error).has_value(); });
        auto loaded = load.get_future();
        std::thread reader(std::move(load));
        const bool answered = loaded.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(answered) << c.path << " blocked the reader";
        if (!answered) {
            // Free the blocked open so the thread can end.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            reader.join();
            if (writer >= 0) ::close(writer);
        } else {
            reader.join();
        }
        EXPECT_FALSE(loaded.get()) << c.path;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    const std::string big = root() + "/big-route.txt";
    ASSERT_TRUE(plat::file::writeAtomic(big, std::string(RouteFile::kMaxBytes + 1, '#')));
    EXPECT_FALSE(RouteFile::load(big, &error));
    EXPECT_EQ(error, big + " is larger than 4194304 bytes");
}

TEST_F(DesktopServices, PositionSettingIsLatitudeCommaLongitude) {
    auto p = plat::DesktopOptions::parsePosition("31.2304,121.4737");
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->latitude, 31.2304);
    EXPECT_DOUBLE_EQ(p->longitude, 121.4737);
    for (const char* bad : {"", "31.2", "31.2,", ",121", "a,b", "91,0", "0,181", "1,2,3", "1;2", "inf,0"})
        EXPECT_FALSE(plat::DesktopOptions::parsePosition(bad)) << bad;
}

TEST_F(DesktopServices, OpenedURLsGoToTheBrowserAnAlertOrNowhere) {
    std::vector<std::vector<std::string>> launched;
    DesktopURLOpener::setLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    DesktopURLOpener::install();
    auto& app = plat::Application::shared();

    // The address is one argument, whatever it holds: no shell ever sees it.
    const std::string tricky = "https://example.com/a b;touch /tmp/x$(id)`id`&c='d'";
    EXPECT_TRUE(app.openURL("http://example.com/"));
    EXPECT_TRUE(app.openURL(tricky));
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "http://example.com/"}));
    EXPECT_EQ(launched[1], (std::vector<std::string>{"xdg-open", tricky}));

    EXPECT_TRUE(app.openURL("tel:4000000000"));
    auto alert = plat::AlertView::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "tel:4000000000");
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(app.openURL("itms-apps://itunes.example.com/app/id1"));
    EXPECT_TRUE(plat::AlertView::frontmost());
    plat::AlertView::dismissAll();

    // A number to dial after asking: the question shows the number, never the raw address, and
    // Escape's answer is the one that does not call.
    for (const char* url : {"telprompt://4008123456", "telprompt:4008123456"}) {
        EXPECT_TRUE(app.openURL(url)) << url;
        auto prompt = plat::OutsidePrompt::frontmost();
        ASSERT_TRUE(prompt) << url;
        EXPECT_FALSE(plat::AlertView::frontmost());
        EXPECT_EQ(prompt->title(), "4008123456");
        ASSERT_EQ(prompt->choices().size(), 2u);
        EXPECT_EQ(prompt->choices()[0].title, "呼叫");
        EXPECT_EQ(prompt->choices().back().title, "取消");
        EXPECT_EQ(prompt->escapeAnswer(), std::optional<std::string>("cancel"));
        prompt->answer(prompt->choices().back().answer);
        EXPECT_FALSE(plat::OutsidePrompt::frontmost());
    }

    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "wx123://pay", "sms:10086", "noscheme",
                                "http:example.com", "https://example.com/\nsecond line", "telprompt://"}) {
        EXPECT_FALSE(app.openURL(refused)) << refused;
        EXPECT_EQ(DesktopURLOpener::actionFor(refused), DesktopURLOpener::Action::Refused) << refused;
    }
    EXPECT_EQ(launched.size(), 2u);
    EXPECT_EQ(app.openedURLs().size(), 14u);  // every request is still recorded
}

// Where no browser starts, the tap is answered in the window: the address with a button that
// closes it, and nothing else opens.
TEST_F(DesktopServices, AnAddressNoBrowserTakesIsShownWithAClose) {
    int launches = 0;
    DesktopURLOpener::setLauncher([&](const std::vector<std::string>&) {
        ++launches;
        return false;
    });
    DesktopURLOpener::install();
    const std::string url = "http://127.0.0.1:18081/web/rate";
    EXPECT_TRUE(plat::Application::shared().openURL(url));
    EXPECT_EQ(launches, 1);
    auto prompt = plat::OutsidePrompt::frontmost();
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(plat::AlertView::frontmost());
    EXPECT_EQ(prompt->title(), url);
    EXPECT_FALSE(prompt->lines().empty());
    ASSERT_EQ(prompt->choices().size(), 1u);
    EXPECT_EQ(prompt->choices()[0].title, "关闭");
    auto window = plat::Window::create();
    window->makeKeyAndVisible();
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    EXPECT_TRUE(plat::render::writeScreenPng(dir + "/example-no-browser.png", 2));
    prompt->answer(prompt->choices()[0].answer);
    EXPECT_FALSE(plat::OutsidePrompt::frontmost());
    plat::OutsidePrompt::dismissAll();
}

// The browser is the person's, not the client's: it starts in a session of its own, with the
// environment the client was started with (not what the client set for itself since, such as
// its bus address), so it outlives the client and a Ctrl-C in the client's terminal does not
// reach it. The "client" is a child in a process group of its own, as a shell's job; the
// browser a stand-in xdg-open on PATH that says its pid, keeps what it was handed, and answers
// once it is let go, or ends without a word when the Ctrl-C took it along.
TEST_F(DesktopServices, TheBrowserOutlivesTheClientAndItsCtrlC) {
    const std::string dir = root() + "/opener";
    ASSERT_TRUE(plat::file::makeDirectories(dir));
    ASSERT_EQ(::mkfifo((dir + "/go").c_str(), 0600), 0);
    int answers[2];
    ASSERT_EQ(::pipe(answers), 0);
    ::fcntl(answers[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(answers[1]);
    ASSERT_TRUE(plat::file::writeAtomic(dir + "/xdg-open", "#!/bin/sh\ncat /proc/$$/environ > " + dir +
                                                              "/environ\necho $$ >&" + fd + "\nread go < " + dir +
                                                              "/go\necho alive >&" + fd + "\n"));
    ASSERT_EQ(::chmod((dir + "/xdg-open").c_str(), 0700), 0);
    const pid_t client = ::fork();
    if (client == 0) {
        ::setpgid(0, 0);
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        ::signal(SIGINT, SIG_DFL);
        ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
        ::setenv("PATH", (dir + ":" + std::getenv("PATH")).c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        ::setenv("TUKA_SET_SINCE", "1", 1);
        if (!DesktopURLOpener::open("http://127.0.0.1:18081/web/rate")) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(answers[1]);
    ::setpgid(client, client);  // whichever of the two runs first
    const auto readLine = [&] {
        char c;
        std::string line;
        while (::read(answers[0], &c, 1) == 1 && c != '\n') line += c;
        return line;
    };
    const std::string opener = readLine();
    ASSERT_FALSE(opener.empty()) << "the stand-in browser did not start";
    const std::string stat = whole("/proc/" + opener + "/stat");
    ASSERT_NE(stat.find(')'), std::string::npos) << stat;
    // Fields after the name: state, parent, group, session.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state, parent, group, session;
    fields >> state >> parent >> group >> session;
    EXPECT_EQ(session, opener);
    EXPECT_NE(group, std::to_string(client));

    // Ctrl-C in the client's terminal: its foreground group.
    ASSERT_EQ(::kill(-client, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(client, &status, 0), client);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    // Let go, it answers; ended, nothing holds the pipe and it reads empty.
    const int go = ::open((dir + "/go").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(go, 0);
    ASSERT_EQ(::write(go, "go\n", 3), 3);
    EXPECT_EQ(readLine(), "alive");
    ::close(go);
    ::close(answers[0]);

    const std::string handed = whole(dir + "/environ");
    EXPECT_EQ(handed, whole("/proc/self/environ"));
    EXPECT_EQ(handed.find("TUKA_SET_SINCE"), std::string::npos);
}

TEST_F(DesktopServices, TheScreenSummaryChangesOnlyWithWhatIsDrawn) {
    auto window = plat::Window::create();
    auto label = plat::Label::create({10, 10, 100, 20});
    label->setText("北京站");
    window->addSubview(label);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();

    const auto first = plat::display::screenFingerprint();
    EXPECT_EQ(plat::display::screenFingerprint(), first);

    label->setText("北京西站");
    const auto renamed = plat::display::screenFingerprint();
    EXPECT_NE(renamed, first);
    label->setTextColor(plat::Color::rgb(200, 0, 0));
    const auto coloured = plat::display::screenFingerprint();
    EXPECT_NE(coloured, renamed);
    label->setHidden(true);
    EXPECT_NE(plat::display::screenFingerprint(), coloured);
    label->setHidden(false);
    EXPECT_EQ(plat::display::screenFingerprint(), coloured);

    // A composition committed as it stands keeps the text and loses its underline.
    auto field = plat::TextField::create({10, 40, 200, 30});
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(field->setMarkedText("西站"));
    const auto composing = plat::display::screenFingerprint();
    ASSERT_TRUE(field->unmarkText());
    const auto committed = plat::display::screenFingerprint();
    EXPECT_NE(committed, composing);

    plat::AlertView::create("提示", "网络不给力", {}, std::string("好"))->show();
    EXPECT_NE(plat::display::screenFingerprint(), committed);
}

// Counts the looks the change check takes at it.
class LookedAt : public plat::View {
public:
    explicit LookedAt(const plat::Rect& frame) : View(Key{}, frame) {}
    void addToFingerprint(plat::Fingerprint& f) const override {
        ++looks;
        View::addToFingerprint(f);
    }
    mutable int looks = 0;
};

TEST_F(DesktopServices, TheChangeCheckLooksOnlyAfterAChangeAndAnswersWhereItIs) {
    auto window = plat::Window::create();
    auto plate = std::make_shared<LookedAt>(plat::Rect{0, 300, 320, 100});
    auto label = plat::Label::create({10, 10, 100, 20});
    plate->addSubview(label);
    auto title = plat::Label::create({10, 5, 100, 12});
    window->addSubview(plate);
    window->addSubview(title);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    plat::display::ScreenChangeCheck check;
    EXPECT_EQ(check.check().area, std::nullopt) << "the first frame draws the whole screen";

    // At rest no view is looked at, for many wakes.
    plate->looks = 0;
    for (int wake = 0; wake < 10; ++wake) EXPECT_FALSE(check.check().changed);
    EXPECT_EQ(plate->looks, 0);

    // A text set in place: the label's own area, far from the status bar.
    label->setText("北京西站");
    auto r = check.check();
    ASSERT_TRUE(r.changed);
    ASSERT_TRUE(r.area);
    EXPECT_TRUE(r.area->contains(plat::Rect{10, 310, 100, 20}));
    EXPECT_LT(r.area->height(), 30);
    EXPECT_GT(plate->looks, 0);
    // The same value set again counts as a change but draws nothing.
    label->setText("北京西站");
    EXPECT_FALSE(check.check().changed);

    // The status bar's text takes its colour from the whole strip under it.
    title->setTextColor(plat::Color::rgb(200, 0, 0));
    r = check.check();
    ASSERT_TRUE(r.area);
    EXPECT_TRUE(r.area->contains(plat::Rect{0, 0, 320, 20}));

    // The minute turns with nothing else: the strip alone.
    const double now = plat::Clock::now();
    plat::Clock::advance(60 - (now - 60 * std::floor(now / 60)) + 0.5);
    r = check.check();
    ASSERT_TRUE(r.changed);
    EXPECT_EQ(r.area, std::optional(plat::Rect{0, 0, 320, 20}));
    EXPECT_FALSE(check.check().changed);

    // Moved, added, removed views, a pop-up: the whole screen.
    label->setFrame({10, 20, 100, 20});
    r = check.check();
    EXPECT_TRUE(r.changed && !r.area);
    auto added = plat::View::create({0, 0, 10, 10});
    plate->addSubview(added);
    r = check.check();
    EXPECT_TRUE(r.changed && !r.area);
    added->removeFromSuperview();
    r = check.check();
    EXPECT_TRUE(r.changed && !r.area);
    plat::AlertView::create("提示", "网络不给力", {}, std::string("好"))->show();
    r = check.check();
    EXPECT_TRUE(r.changed && !r.area);
    plat::AlertView::dismissAll();
}

}  // namespace

TEST(DesktopOptionsScale, TwoOnlyWhereTheWindowAndItsTitleBarFit) {
    struct Case {
        int usableHeight;
        float scale;
    } cases[] = {{1400, 2}, {1176, 2}, {1175, 1}, {1040, 1}, {728, 1}, {0, 1}};
    for (const auto& c : cases) EXPECT_EQ(plat::DesktopOptions::fitScale(568, c.usableHeight), c.scale) << c.usableHeight;
}

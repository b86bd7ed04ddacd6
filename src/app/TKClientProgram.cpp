#include "app/TKClientProgram.h"

#include <atomic>
#include <cctype>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include <pthread.h>
#include <unistd.h>

#include "app/GHRevealViewController.h"
#include "app/TKAppDelegate.h"
#include "platform/device/AddressBook.h"
#include "platform/foundation/File.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "app/TKRootViewController.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/Api/TKTokenLink.h"
#include "Classes/TuKaKit/CommonView/DLLaunchViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"

namespace {

std::atomic<bool>& closeFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

bool isHttpAddress(const std::string& text) {
    std::string scheme;
    for (char c : text.substr(0, text.find("://"))) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((scheme != "http" && scheme != "https") || text.find("://") == std::string::npos) return false;
    const std::size_t hostStart = text.find("://") + 3;
    const std::size_t hostEnd = text.find_first_of("/?#", hostStart);
    if (hostEnd == hostStart || hostStart == text.size()) return false;
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

sigset_t closingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    return set;
}

// Lets posted work, animations and deliveries that are due run.
void drain() {
    plat::RunLoop::main().runUntil([] { return false; }, 0.05);
}

}  // namespace

void TKClientProgram::blockClosingSignals() {
    const sigset_t set = closingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TKClientProgram::catchClosingSignals() {
    static bool caught = false;
    if (std::exchange(caught, true)) return;
    plat::RunLoop::main().adoptCurrentThread();
    // The closing signals are taken by one thread with sigwait, so no handler runs inside
    // the loop's own code; every thread made later inherits the mask.
    blockClosingSignals();
    std::thread([] {
        const sigset_t set = closingSignals();
        int signal = 0;
        if (sigwait(&set, &signal) != 0) return;
        // A second one means the person will not wait for the orderly end: it ends the
        // process at once, with the status the signal's default would give; one already
        // waiting does so before the orderly end begins.
        const timespec none{0, 0};
        signal = sigtimedwait(&set, nullptr, &none);
        if (signal <= 0) {
            closeFlag() = true;
            plat::RunLoop::main().post([] { plat::RunLoop::main().stop(); });
            plat::RunLoop::main().wakeUp();
            if (sigwait(&set, &signal) != 0) return;
        }
        static const char line[] = "tuka: asked again to close: ending at once, without waiting for the saves\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line, sizeof line - 1);
        ::_exit(128 + signal);
    }).detach();
    // One sent to this very thread (raised before the program was started) would wait here
    // for good: it goes to the process, where the closing thread takes it.
    // Each is taken (the process's own too, at most one of each kind in each queue), then
    // sent again to the process once.
    const sigset_t set = closingSignals();
    const timespec none{0, 0};
    sigset_t taken;
    sigemptyset(&taken);
    for (int signal; (signal = sigtimedwait(&set, nullptr, &none)) > 0;) sigaddset(&taken, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        if (sigismember(&taken, signal)) ::kill(::getpid(), signal);
}

void TKClientProgram::prepare() {
    catchClosingSignals();
    plat::Sandbox::removeStaleTemporaries();
}

std::string TKClientProgram::checkAddressSettings() {
    const auto s = plat::Settings::current();
    const std::pair<const char*, const std::string*> addresses[] = {
        {"TUKA_API_BASE", &s->apiBase},         {"TUKA_PAY_BASE", &s->payBase},
        {"TUKA_NAVTIME_BASE", &s->navTimeBase}, {"TUKA_LOCATION_URL", &s->locationUrl},
        {"TUKA_GEOCODER_URL", &s->geocoderUrl}, {"TUKA_SMS_GATEWAY", &s->smsGateway},
        {"TUKA_CHATAPP_NOTICE_URL", &s->chatAppNoticeUrl},
    };
    for (const auto& [name, value] : addresses) {
        if (value->empty() || isHttpAddress(*value)) continue;
        // Shown as given, up to a line's worth.
        std::string shown = value->substr(0, 80);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < ' ') c = '?';
        return std::string(name) + " is not an http(s) address: \"" + shown + (value->size() > 80 ? "...\"" : "\"");
    }
    return {};
}

std::vector<std::string> TKClientProgram::unreadableSettings() {
    std::vector<std::string> lines = plat::Settings::current()->unreadable();
    for (const std::string& host : TKTokenLink::refusedHosts())
        lines.push_back("TUKA_TOKEN_HOSTS must list host names (letters, digits, '-' and '.'), not \"" +
                        host.substr(0, 60) + "\"; that item is left out");
    return lines;
}

std::string TKClientProgram::pageProgramLine(const std::string& found, const std::string& clientDir,
                                            const std::string& refusal) {
    if (found == plat::file::join(clientDir, "tuka-page")) return {};
    if (!found.empty())
        return "the page program tuka-page beside " + clientDir + " is a link: web pages are opened by " + found;
    if (!refusal.empty())
        return "the page program tuka-page beside " + clientDir + " is not run, so web pages will not open: " + refusal;
    const std::string lead = "the page program tuka-page is not beside " + clientDir + ", so web pages will not open; ";
    if (plat::file::exists(plat::file::join(clientDir, "CMakeCache.txt")))
        return lead + "build it with `cmake --build " + clientDir + " --target tuka-page` (or `make build`)";
    return lead + "install it with the client (`cmake --install <build folder> --prefix <prefix>`)";
}

std::string TKClientProgram::artworkLine(const std::string& found, const std::string& clientDir,
                                        const std::string& setting) {
    if (!found.empty() && plat::file::isDirectory(found)) return {};
    const std::string lead = "pictures show as grey placeholders and sounds are silent: ";
    if (!setting.empty())
        return lead + "TUKA_ARTWORK names " + setting + ", which is no folder; point it at a build's artwork folder "
                      "or unset it";
    const std::string where = "no artwork folder is beside " + clientDir + " or above it; ";
    if (plat::file::exists(plat::file::join(clientDir, "CMakeCache.txt")))
        return lead + where + "build it with `cmake --build " + clientDir + " --target artwork`";
    return lead + where + "install it with the client (`cmake --install <build folder> --prefix <prefix>`) or point "
                          "TUKA_ARTWORK at a build's artwork folder";
}

void TKClientProgram::readOutsideSettings() {
    const auto settings = plat::Settings::current();
    // A text that does not read is left out whole; Settings::unreadable() says so at start.
    if (const std::string& answers = settings->sdkAnswers; !answers.empty()) plat::SdkAnswers::shared().load(answers);
    const std::string& contacts = settings->contacts;
    plat::AddressBook::shared().setSourceFile(contacts.empty() ? std::nullopt : std::optional<std::string>(contacts));
}

std::shared_ptr<TKAppDelegate> TKClientProgram::start() {
    readOutsideSettings();
    return TKAppDelegate::launch();
}

int TKClientProgram::runUntilClosed() {
    if (!closeRequested()) plat::RunLoop::main().run();
    return shutDown();
}

int TKClientProgram::shutDown() {
    plat::Application::shared().terminate();
    // Queued housekeeping (log writes, maintenance) ends before the process does, as far as
    // it can while the client still ends within a second of being closed.
    plat::RunLoop::main().runUntil(plat::allQueuesIdle, 0.8);
    return 0;
}

namespace {

// Home's stack of order pages, once home has appeared.
std::shared_ptr<TKNavigationBar> homeStack(const TKAppDelegate& app) {
    auto reveal = app.revealController();
    auto nav = reveal ? std::dynamic_pointer_cast<plat::NavigationController>(reveal->contentViewController()) : nullptr;
    if (!nav || nav->viewControllers().empty()) return nullptr;
    auto home = std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front());
    return home ? home->navigationBarTK() : nullptr;
}

}  // namespace

bool TKClientProgram::settleLaunch(const TKAppDelegate& app, double timeoutSeconds) {
    // A page that home pushes (a reopened order) sends its first requests when its slide ends;
    // until then no request is under way although the launch's work is not done.
    return plat::RunLoop::main().runUntil(
        [&app] {
            if (closeRequested()) return true;
            if (!app.versionCheckDone() || plat::HttpClient::shared().operationCount() != 0) return false;
            const auto stack = homeStack(app);
            return stack && !stack->isSliding();
        },
        timeoutSeconds);
}

bool TKClientProgram::writeScreens(const TKAppDelegate& app, const std::string& dir) {
    if (!plat::file::makeDirectories(dir)) return false;
    auto reveal = app.revealController();
    if (!reveal) return false;
    // A first launch covers home with the guide: leave it as its skip button would.
    if (auto nav = std::dynamic_pointer_cast<plat::NavigationController>(reveal->contentViewController())) {
        if (auto home = std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front())) {
            if (auto guide = home->lavc()) {
                guide->tapAction();
                plat::RunLoop::main().runUntil([&nav] { return !nav->presentedViewController(); }, 2);
            }
        }
    }
    drain();
    // One kept buffer for both screens.
    plat::PixelBuffer frame;
    plat::render::renderScreen(frame, 2);
    bool written = plat::render::writePng(frame, dir + "/" + kHomeScreenFile);
    reveal->toggleSidebar(true, GHRevealViewController::kDefaultDuration);
    plat::RunLoop::main().runUntil([] { return false; }, GHRevealViewController::kDefaultDuration + 0.1);
    plat::render::renderScreen(frame, 2);
    written = plat::render::writePng(frame, dir + "/" + kMenuScreenFile) && written;
    return written;
}

bool TKClientProgram::closeRequested() {
    return closeFlag().load();
}

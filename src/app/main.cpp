// The passenger's client. `tuka` opens it in a desktop window when a display exists (headless
// otherwise) and runs until it is closed; `tuka --screens DIR` launches it the same way without
// a window, lets the launch settle, writes pictures of home and of the open side menu into DIR
// and ends, in a throwaway sandbox unless TUKA_HOME names one (so it never uses up the
// first-launch guide of the person's own client). TUKA_HEADLESS=1 keeps the window closed even
// with a display. One client per sandbox: a second one on a sandbox in use says which process
// holds it and ends. Exit status: 0, 1 a failure (or a sandbox that could not be written, or a
// stored file the system refused to read), 2 a wrong use or setting, 3 the sandbox in use;
// 128 + the signal when a second closing signal ended it at once.
#include <csignal>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "app/TKAppDelegate.h"
#include "app/TKClientProgram.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "app/installServices.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "platform/device/LocationSimulator.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SandboxLock.h"
#include "platform/foundation/StoreRefusals.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WriteFailures.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/PageProcess.h"

namespace {

constexpr double kSettleTimeout = 45.0;  // past the version check and one request time-out
constexpr int kSandboxInUse = 3;

constexpr const char* kUsage = "usage: tuka [--screens DIR]\n";

// A wrong use names what it refuses, then gives the usage.
int usage(int argc, char** argv) {
    const std::string first = argv[1];
    std::string why;
    if (first == "--screens")
        why = argc > 3 ? "unexpected argument \"" + std::string(argv[3]) + "\"" : "--screens needs a folder";
    else if (first == "--help" || first == "-h")
        why = "unexpected argument \"" + std::string(argv[2]) + "\"";
    else
        why = (first.size() > 1 && first[0] == '-' ? "unknown option \"" : "unexpected argument \"") + first + "\"";
    std::fprintf(stderr, "tuka: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs("Opens the client in a window (headless without a display) until it is closed.\n"
               "  --screens DIR  writes pictures of home and of the open side menu into DIR and ends\n"
               "Settings are environment variables (TUKA_HOME, TUKA_API_BASE, ...); the README lists them\n"
               "(installed as <prefix>/share/doc/tuka/README.md; README.md in the source tree).\n",
               stdout);
    return 0;
}

// Runs before any constructor of the program or of its libraries: a closing signal from the
// first moment waits for the closing thread instead of ending the client by its default. Only
// the dynamic loader's mapping of the libraries comes before it (a few milliseconds on a busy
// machine); a signal then ends the client by its default, before any code of its own has run,
// any file was opened or anything was set: nothing is lost.
void blockEarly(int, char**, char**) {
    TKClientProgram::blockClosingSignals();
}
[[gnu::section(".preinit_array"), gnu::used]] void (*kBlockEarly)(int, char**, char**) = blockEarly;

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is said like a full
    // disk; the signal's default would end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    plat::DesktopWindow::startNoSessionBus();
    // Before anything is read or written: a SIGTERM from the first moment ends the client as
    // closing it does, with its saves, never by the signal's default.
    TKClientProgram::catchClosingSignals();
    std::string screensDir;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        return help();
    } else if (argc == 3 && std::string(argv[1]) == "--screens" && argv[2][0]) {
        screensDir = argv[2];
    } else if (argc != 1) {
        return usage(argc, argv);
    }

    plat::Settings::use(plat::Settings::fromEnvironment());
    if (const std::string wrong = TKClientProgram::checkAddressSettings(); !wrong.empty()) {
        std::fprintf(stderr, "tuka: %s\n", wrong.c_str());
        return 2;
    }
    for (const std::string& line : TKClientProgram::unreadableSettings())
        std::fprintf(stderr, "tuka: warning: %s\n", line.c_str());
    if (!screensDir.empty() && plat::Settings::current()->home.empty()) {
        if (!plat::Sandbox::useThrowaway("tuka-screens")) {
            std::fprintf(stderr, "tuka: no temporary folder for the screens' sandbox\n");
            return 1;
        }
    }
    // Held until the process ends, past the last writes of the services' exit.
    const std::string sandbox = plat::Sandbox::root();
    static const auto lock = plat::SandboxLock::take(sandbox);
    if (lock.state() == plat::SandboxLock::State::InUse) {
        std::fprintf(stderr, "tuka: the sandbox %s is in use by %s; end that one first, or set TUKA_HOME to another folder\n",
                     sandbox.c_str(),
                     lock.holder() > 0 ? ("process " + std::to_string(lock.holder())).c_str() : "another process");
        return kSandboxInUse;
    }
    if (!lock.note().empty()) std::fprintf(stderr, "tuka: %s\n", lock.note().c_str());
    const bool unwritable = lock.state() == plat::SandboxLock::State::Unwritable;
    if (unwritable) {
        std::fprintf(stderr, "tuka: the sandbox %s cannot be written (%s): nothing will be saved; set TUKA_HOME to a folder you can write\n",
                     sandbox.c_str(), lock.error().c_str());
        plat::WriteFailures::quiet();
    }
    // Said again at the end, where a person looks once the client is closed.
    auto finish = [&sandbox, unwritable](int status) {
        plat::UserDefaults::standard().sayUnsaved();
        // A store the system refused was not used: what it holds is not what the client ran with.
        if (const std::size_t refused = plat::file::refusedStores(); refused > 0 && status == 0) {
            std::fprintf(stderr, "tuka: %zu stored file%s could not be read (said above with the fix)\n", refused,
                         refused == 1 ? "" : "s");
            status = 1;
        }
        if (!unwritable) return status;
        std::fprintf(stderr, "tuka: nothing was saved: the sandbox %s cannot be written (%s)\n", sandbox.c_str(),
                     lock.error().c_str());
        return status == 0 ? 1 : status;
    };
    TKClientProgram::prepare();
    if (plat::Settings::current()->apiBase.empty())
        std::fprintf(stderr,
                     "tuka: using the operator's own servers; `make run` starts a dev server on 127.0.0.1 and points "
                     "tuka at it (or point TUKA_API_BASE, TUKA_PAY_BASE, TUKA_SMS_GATEWAY, TUKA_NAVTIME_BASE, "
                     "TUKA_LOCATION_URL, TUKA_GEOCODER_URL and TUKA_CHATAPP_NOTICE_URL at a running devserver, as "
                     "README.md shows)\n");
    std::string refusal;
    const std::string pageProgram = plat::PageProcess::program(&refusal);
    if (const std::string line = TKClientProgram::pageProgramLine(pageProgram, plat::file::executableDir(), refusal);
        !line.empty())
        std::fprintf(stderr, "tuka: %s\n", line.c_str());
    if (const std::string line = TKClientProgram::artworkLine(plat::Bundle::main().artworkPath(),
                                                              plat::file::executableDir(),
                                                              plat::Settings::current()->artwork);
        !line.empty())
        std::fprintf(stderr, "tuka: %s\n", line.c_str());
    installServices();
    // The log in the sandbox has every failure; the terminal learns once that the server is gone.
    TKApiAccess::setServerReachSink([](const std::string& line) { std::fprintf(stderr, "tuka: %s\n", line.c_str()); });
    // The console lines a phone keeps in its device log go into the client's log in its sandbox
    // (Library/Caches/Logs); the terminal keeps what a person running tuka needs.
    // Made before the launch sets the trace level, the tool keeps the level in force meanwhile.
    const std::uint32_t level = OVLogTool::logLevel();
    auto log = OVLogTool::sharedInstance();
    log->setLogLevel(level);
    log->addDefaultFileLog();
    log->setConsoleLinesToFileLog(true);
    const auto options = plat::DesktopOptions::fromEnvironment();
    const bool headless = plat::Settings::current()->headless == "1";
    const char* why = headless ? "TUKA_HEADLESS=1" : "DISPLAY is not set";
    if (screensDir.empty() && plat::DesktopWindow::displayAvailable() && !headless) {
        if (auto window = plat::DesktopWindow::create(options)) {
            plat::DesktopWindow::installServices(options);
            TKClientProgram::start();
            window->run();
            return finish(TKClientProgram::shutDown());
        }
        why = "no window could open on DISPLAY";
    }
    if (screensDir.empty())
        std::fprintf(stderr, "tuka: running headless, without a window (%s); Ctrl+C or `kill %ld` stops it\n", why,
                     static_cast<long>(::getpid()));
    plat::LocationSimulator::shared().setPosition(options.position);
    auto app = TKClientProgram::start();
    if (screensDir.empty()) return finish(TKClientProgram::runUntilClosed());

    if (!TKClientProgram::settleLaunch(*app, kSettleTimeout))
        std::fprintf(stderr, "tuka: the launch's requests did not all finish; drawing the screens as they are\n");
    if (!TKClientProgram::writeScreens(*app, screensDir)) {
        std::fprintf(stderr, "tuka: could not write the screens into %s\n", screensDir.c_str());
        return finish(1);
    }
    std::printf("%s/%s\n%s/%s\n", screensDir.c_str(), TKClientProgram::kHomeScreenFile, screensDir.c_str(),
                TKClientProgram::kMenuScreenFile);
    return finish(0);
}

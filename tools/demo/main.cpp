// tuka_demo: the client orders a taxi by voice on a script, through its real screens, and
// shows each step (a picture and one line). With TUKA_API_BASE unset it starts a dev server in
// this process and runs on the virtual clock, so the whole order takes seconds; with
// TUKA_API_BASE set it talks to that server on the real clock, the SMS code coming from --code
// or TUKA_DEMO_CODE, each step waiting for the server's answer up to --step-limit seconds.
// --window plays it in the desktop window at real pace.
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ContactSheet.h"
#include "DemoPace.h"
#include "DevServer.h"
#include "OrderDemo.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "app/TKClientProgram.h"
#include "app/installServices.h"
#include "platform/device/LocationSimulator.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SandboxLock.h"
#include "platform/foundation/WriteFailures.h"
#include "platform/foundation/Settings.h"

namespace {

constexpr const char* kDefaultPhone = "13800138000";
constexpr double kDefaultStepLimit = 60;
constexpr double kMaxStepLimit = 3600;

constexpr const char* kUsage =
    "usage: tuka_demo [--out DIR] [--sheet FILE] [--scenario FILE] [--window] [--verbose]\n"
    "                 [--phone PHONE] [--code CODE] [--step-limit SECONDS] [--clock-start SECONDS]\n";

// A wrong use names what it refuses, then gives the usage.
int usage(const std::string& why) {
    std::fprintf(stderr, "tuka_demo: %s\n%s", why.c_str(), kUsage);
    return 2;
}

struct Arguments {
    std::string out, sheet, scenario, phone = kDefaultPhone, code;
    double stepLimit = kDefaultStepLimit;
    std::optional<double> clockStart;  // the virtual clock's start, seconds since 1970 (make docs)
    bool window = false, verbose = false, help = false;
};

// What is wrong with the arguments, empty when they read.
std::string parse(int argc, char** argv, Arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "--window") {
            a.window = true;
        } else if (arg == "--verbose") {
            a.verbose = true;
        } else if (arg == "--out" && hasValue) {
            a.out = argv[++i];
        } else if (arg == "--sheet" && hasValue) {
            a.sheet = argv[++i];
        } else if (arg == "--scenario" && hasValue) {
            a.scenario = argv[++i];
        } else if (arg == "--phone" && hasValue) {
            a.phone = argv[++i];
        } else if (arg == "--code" && hasValue) {
            a.code = argv[++i];
        } else if (arg == "--clock-start" && hasValue) {
            char* end = nullptr;
            const double start = std::strtod(argv[++i], &end);
            if (!end || *end || !(start > 0) || start > 4e9) return "--clock-start takes seconds since 1970";
            a.clockStart = start;
        } else if (arg == "--step-limit" && hasValue) {
            char* end = nullptr;
            a.stepLimit = std::strtod(argv[++i], &end);
            if (!end || *end || !(a.stepLimit > 0) || a.stepLimit > kMaxStepLimit)
                return "--step-limit takes seconds, up to " + std::to_string(static_cast<int>(kMaxStepLimit));
        } else if (arg.rfind("--", 0) == 0 && !hasValue &&
                   (arg == "--out" || arg == "--sheet" || arg == "--scenario" || arg == "--phone" || arg == "--code" ||
                    arg == "--clock-start" || arg == "--step-limit")) {
            return arg + " needs a value";
        } else {
            return (arg.size() > 1 && arg[0] == '-' ? "unknown option \"" : "unexpected argument \"") + arg + "\"";
        }
    }
    return {};
}

std::string besideProgram(const std::string& name) {
    const std::string dir = plat::file::executableDir();
    return (dir.empty() ? std::filesystem::current_path().string() : dir) + "/" + name;
}

// Step pictures of an earlier run in the folder go, so the folder shows this run only.
void clearOldPictures(const std::string& dir) {
    for (const auto& name : plat::file::list(dir))
        if (name.size() > 7 && std::isdigit(static_cast<unsigned char>(name[0])) &&
            std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == '-' && name.ends_with(".png"))
            plat::file::remove(plat::file::join(dir, name));
}

// The program's own stderr once the client's console lines are sent elsewhere.
FILE*& messages() {
    static FILE* stream = stderr;
    return stream;
}

void quietConsole(const std::string& logPath) {
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int saved = log >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
    FILE* stream = saved >= 0 ? ::fdopen(saved, "w") : nullptr;
    if (!stream || ::dup2(log, 2) < 0) {
        if (stream) std::fclose(stream);
        if (log >= 0) ::close(log);
        return;
    }
    ::close(log);
    messages() = stream;
}

// Request lines of the dev server, handed out once each (the verbose run's details).
struct RequestLines {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is said like a full
    // disk; the signal's default would end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    Arguments args;
    if (const std::string wrong = parse(argc, argv, args); !wrong.empty()) return usage(wrong);
    if (args.help) {
        std::fputs(kUsage, stdout);
        std::fputs("Orders a taxi through the client's own screens, one picture and one line per step.\n", stdout);
        return 0;
    }
    if (args.window) plat::DesktopWindow::startNoSessionBus();

    plat::Settings::use(plat::Settings::fromEnvironment());
    auto settings = plat::Settings::current();
    for (const std::string& line : TKClientProgram::unreadableSettings())
        std::fprintf(stderr, "tuka_demo: warning: %s\n", line.c_str());
    const bool external = !settings->apiBase.empty();
    const bool verbose = args.verbose || settings->demoVerbose == "1";
    if (external && args.code.empty()) args.code = settings->demoCode;
    // Without a code the person at the terminal types the one the phone receives.
    const bool askCode = external && args.code.empty() && ::isatty(0);
    if (external && args.code.empty() && !askCode) {
        std::fprintf(stderr, "tuka_demo: TUKA_API_BASE names another server: give its SMS code with --code or TUKA_DEMO_CODE\n");
        return 2;
    }
    if (external && !args.scenario.empty()) {
        std::fprintf(stderr, "tuka_demo: --scenario is for the dev server this program starts (TUKA_API_BASE unset)\n");
        return 2;
    }

    // A throwaway sandbox unless TUKA_HOME names one: the person's own client keeps its state.
    if (settings->home.empty()) {
        if (!plat::Sandbox::useThrowaway("tuka-demo")) {
            std::fprintf(stderr, "tuka_demo: no temporary folder for the sandbox\n");
            return 1;
        }
    }
    // One client per sandbox, held until the process ends: a `tuka` on the same TUKA_HOME would
    // write the same stores.
    const std::string sandbox = plat::Sandbox::root();
    static const auto lock = plat::SandboxLock::take(sandbox);
    if (lock.state() == plat::SandboxLock::State::InUse) {
        std::fprintf(stderr, "tuka_demo: the sandbox %s is in use by %s; end that one first, or set TUKA_HOME to another folder\n",
                     sandbox.c_str(),
                     lock.holder() > 0 ? ("process " + std::to_string(lock.holder())).c_str() : "another process");
        return 3;
    }
    if (lock.state() == plat::SandboxLock::State::Unwritable) {
        std::fprintf(stderr, "tuka_demo: the sandbox %s cannot be written (%s); set TUKA_HOME to a folder you can write\n",
                     sandbox.c_str(), lock.error().c_str());
        return 1;
    }
    if (!lock.note().empty()) std::fprintf(stderr, "tuka_demo: %s\n", lock.note().c_str());
    const std::string out = args.out.empty() ? besideProgram("demo-steps") : args.out;
    if (!plat::file::makeDirectories(out)) {
        std::fprintf(stderr, "tuka_demo: cannot make the pictures folder %s\n", out.c_str());
        return 1;
    }
    clearOldPictures(out);
    const std::string sheetPath = args.sheet.empty() ? plat::file::join(out, "order-flow.png") : args.sheet;

    // The client's console lines go into a log beside the pictures unless the run is verbose;
    // the demo's own messages keep the terminal.
    if (!verbose) quietConsole(plat::file::join(out, "client.log"));

    TKClientProgram::prepare();

    std::unique_ptr<tuka::dev::DevServer> server;
    auto requestLines = std::make_shared<RequestLines>();
    if (!external) {
        server = std::make_unique<tuka::dev::DevServer>();
        if (!args.scenario.empty()) {
            std::string error;
            auto scenario = tuka::dev::Scenario::load(args.scenario, error);
            if (!scenario) {
                std::fprintf(messages(), "tuka_demo: %s\n", error.c_str());
                return 2;
            }
            server->setScenario(*scenario);
        } else {
            server->setScenario(tuka::dev::Scenario::demo());
        }
        server->setRequestLine([requestLines](const std::string& line) {
            std::lock_guard lock(requestLines->mutex);
            if (requestLines->lines.size() < 1000) requestLines->lines.push_back(line);
        });
        if (server->start(0) < 0) {
            std::fprintf(messages(), "tuka_demo: the dev server could not listen on 127.0.0.1\n");
            return 1;
        }
        plat::Settings::update([&](plat::Settings& s) {
            s.apiBase = server->apiBase();
            s.payBase = server->payBase();
            s.navTimeBase = server->navTimeBase();
            s.locationUrl = server->locationUrl();
            s.geocoderUrl = server->geocoderUrl();
            s.smsGateway = server->smsUrl();
            s.chatAppNoticeUrl = server->chatAppNoticeUrl();
        });
        server->withWorld([&](tuka::dev::World& world) { args.code = world.smsCode; });
    }

    auto desktop = plat::DesktopOptions::fromEnvironment();
    // The script's voice comes through the sound stand-in's microphone, not the desk's.
    desktop.audio = false;
    std::shared_ptr<DemoPace> pace;
    if (args.window) {
        if (!plat::DesktopWindow::displayAvailable()) {
            std::fprintf(messages(), "tuka_demo: --window needs an X display (DISPLAY)\n");
            return 1;
        }
        std::string whyNot;
        auto window = plat::DesktopWindow::create(desktop, &whyNot);
        if (!window) {
            std::fprintf(messages(), "tuka_demo: no window: %s\n", whyNot.c_str());
            return 1;
        }
        plat::DesktopWindow::installServices(desktop);
        pace = DemoPace::createReal(window);
    } else if (external) {
        pace = DemoPace::createReal(nullptr);
    } else {
        tuka::dev::DevServer* world = server.get();
        pace = DemoPace::createVirtual([world](double now) {
            world->withWorld([now](tuka::dev::World& w) { w.frozenNow = now; });
        }, args.clockStart);
    }
    installServices();
    // A save that fails is said on the terminal too, in the client's own words, not only in
    // client.log (when the console could be sent there: otherwise it is said once already).
    if (messages() != stderr)
        plat::WriteFailures::setEcho([](const std::string& line) {
            std::fprintf(messages(), "%s\n", line.c_str());
            std::fflush(messages());
        });
    // A server that cannot be reached or lacks the operations is said on the terminal when the
    // client finds it, long before a step has waited out its time.
    TKApiAccess::setServerReachSink([](const std::string& line) {
        std::fprintf(messages(), "tuka_demo: %s\n", line.c_str());
        std::fflush(messages());
    });
    if (!args.window) plat::LocationSimulator::shared().setPosition(desktop.position);

    std::printf("%s\n", external ? "对接服务器 (TUKA_API_BASE)" : "本机开发服务器已启动");
    std::printf("步骤画面保存在 %s\n", out.c_str());
    std::fflush(stdout);

    auto app = TKClientProgram::start();
    OrderDemo::Options options;
    options.picturesDir = out;
    options.phone = args.phone;
    options.code = args.code;
    options.stepLimit = args.stepLimit;
    if (askCode)
        options.askCode = [] {
            std::printf("请输入手机收到的短信验证码: ");
            std::fflush(stdout);
            char line[64] = {};
            if (!std::fgets(line, sizeof line, stdin)) return std::string();
            std::string code(line);
            while (!code.empty() && (code.back() == '\n' || code.back() == '\r' || code.back() == ' ')) code.pop_back();
            return code;
        };
    options.verbose = verbose;
    auto demo = OrderDemo::create(options, pace, app);
    if (server) demo->setDetailSource([requestLines] { return requestLines->take(); });
    const bool done = demo->run();
    if (done && args.window) pace->pass(3.0);

    auto sheet = ContactSheet::create(5);
    for (const auto& p : demo->pictures()) sheet->add(p);
    std::string why;
    bool sheetWritten = sheet->size() > 0 && sheet->write(sheetPath, &why);
    if (sheet->size() > 0 && !sheetWritten) std::fprintf(messages(), "tuka_demo: the contact sheet: %s\n", why.c_str());
    if (sheetWritten) std::printf("全程一览: %s\n", sheetPath.c_str());

    TKClientProgram::shutDown();
    if (server) server->stop();
    if (!done) {
        std::fprintf(messages(), "tuka_demo: stopped at %s\n", demo->failure().c_str());
        return 1;
    }
    std::printf("演示完成\n");
    return sheetWritten ? 0 : 1;
}
